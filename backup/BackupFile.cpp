#include "backup/BackupFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "backup/BackupFormat.h"
#include "platform/AtomicFile.h"

namespace qm::backup {

bool readBackupFile(const std::string& path, std::string* text, std::string* problem) {
    text->clear();
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        *problem = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        *problem = "not a regular file";
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *problem = std::strerror(errno);
        return false;
    }
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!ok) {
        *problem = "not a regular file";
    } else if (static_cast<uint64_t>(st.st_size) > kMaxBackupBytes) {
        *problem =
            "larger than " + std::to_string(kMaxBackupBytes) + " bytes; a backup is far smaller";
        ok = false;
    }
    char buffer[65536];
    while (ok) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            *problem = std::strerror(errno);
            ok = false;
        } else if (got == 0) {
            break;
        } else if (text->size() + static_cast<size_t>(got) > kMaxBackupBytes) {
            // It grew while being read.
            *problem = "larger than " + std::to_string(kMaxBackupBytes) +
                       " bytes; a backup is far smaller";
            ok = false;
        } else {
            text->append(buffer, static_cast<size_t>(got));
        }
    }
    ::close(fd);
    if (!ok) {
        text->clear();
    }
    return ok;
}

bool writeBackupFile(const std::string& path, std::string_view text, std::string* problem) {
    int error = 0;
    if (!platform::writeFileAtomically(path, text, &error)) {
        *problem = std::strerror(error);
        return false;
    }
    return true;
}

}  // namespace qm::backup
