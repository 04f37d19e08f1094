/*
 * Passes a backup's text between memory and a named file through the platform's file functions,
 * and turns their failures into a reason without the path.
 */
#include "backup/BackupFile.h"

#include <algorithm>
#include <cstring>

#include "backup/BackupFormat.h"
#include "platform/AtomicFile.h"
#include "platform/RegularFile.h"

namespace qm::backup {

bool readBackupFile(const std::string& path, std::string* text, std::string* problem) {
    const platform::FileReadResult read = platform::readRegularFile(path, kMaxBackupBytes, text);
    if (!read.ok()) {
        // "PATH: not a regular file" without the path, which the caller names.
        const std::string said = read.describe(path);
        *problem = said.substr(std::min(said.size(), path.size() + 2));
        return false;
    }
    return true;
}

bool writeBackupFile(const std::string& path, std::string_view text, std::string* problem) {
    const platform::AtomicWriteResult written =
        platform::replaceFileAtomically(path, text, platform::LinkRule::Protected);
    if (!written) {
        // Cuts "PATH: " off the front, as in readBackupFile(); the minimum keeps substr() from
        // throwing when the description is shorter than that.
        const std::string said = written.describe(path);
        *problem = said.substr(std::min(said.size(), path.size() + 2));
        return false;
    }
    return true;
}

}  // namespace qm::backup
