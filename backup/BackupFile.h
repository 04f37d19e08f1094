// Reading a backup file the user names through the platform's reader: a
// regular file only, opened without blocking, at most kMaxBackupBytes.
// Writing one: atomically, following a link only where the kernel would.
#pragma once

#include <string>
#include <string_view>

namespace qm::backup {

// The file's text, or false with *problem saying why ("not a regular file",
// "larger than 4194304 bytes", "no such file", the system's reason).
bool readBackupFile(const std::string& path, std::string* text, std::string* problem);

// Replaces the file atomically; false with *problem on failure (an old file is
// then whole).
bool writeBackupFile(const std::string& path, std::string_view text, std::string* problem);

}  // namespace qm::backup
