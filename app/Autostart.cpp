/*
 * Switches the session autostart on and off through a single desktop entry file, and reads its
 * state back from that file. autostartFile gives the path the others share; setAutostart either
 * writes the text autostartEntry builds or unlinks the file. Nothing is cached, so
 * autostartEnabled sees changes made by other programs.
 */
#include "app/Autostart.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <sstream>

#include "platform/AtomicFile.h"
#include "platform/FileProblems.h"
#include "platform/RegularFile.h"

namespace qm::app {

namespace {

// A desktop entry is a few hundred bytes.
constexpr uint64_t kAutostartFileLimit = 64 * 1024;

// One argument of an Exec line: inside double quotes '"', '`', '$' and '\' take a
// backslash; then the whole value is a desktop entry string, where '\' itself is
// written "\\"; a literal '%' is "%%" (field codes).
std::string quotedExecArgument(const std::string& argument) {
    // The second pass must follow the first, because it also doubles the backslashes the first one
    // added. The path /a$b becomes "/a\$b" and then "/a\\$b"; a backslash in the path ends up as
    // four.
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    quoted += '"';
    std::string escaped;
    for (char c : quoted) {
        if (c == '\\') {
            escaped += "\\\\";
        } else if (c == '%') {
            escaped += "%%";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

// Makes one level only, so the parent must exist. error is set only on failure.
bool makeFolder(const std::string& path, int& error) {
    if (::mkdir(path.c_str(), 0700) == 0) {
        return true;
    }
    struct stat st {};
    if (errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        return true;
    }
    // EEXIST here means something other than a folder holds the name, which ENOTDIR tells the
    // caller more clearly.
    error = errno == EEXIST ? ENOTDIR : errno;
    return false;
}

// Text of blanks alone gives an empty string. '\r' is included so that lines ending in CRLF
// compare equal too.
std::string trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    size_t e = s.find_last_not_of(" \t\r");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// platform::xdgConfigHome() ends in '/'; the entry's path should not hold "//".
std::string withoutTrailingSlash(std::string folder) {
    // The size check keeps a lone "/" from becoming an empty path.
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

}  // namespace

std::string autostartFile(const std::string& configHome) {
    return withoutTrailingSlash(configHome) + "/autostart/" + kDesktopId + ".desktop";
}

std::string autostartEntry(const std::string& executable) {
    if (executable.empty() || executable[0] != '/') {
        return {};
    }
    // A newline in the path would end the Exec line and start another key. The bytes are read as
    // unsigned so that UTF-8 bytes from 0x80 up are not negative and refused as below 0x20.
    for (unsigned char c : executable) {
        if (c < 0x20 || c == 0x7f) {
            return {};
        }
    }
    // "/Start" stands outside the quotes, so it arrives as an argument of its own, which
    // parseCommandLine turns into startHidden.
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=quillmap\n"
           "Comment=Keyboard configuration in the tray\n"
           "Exec=" +
           quotedExecArgument(executable) +
           " /Start\n"
           "Icon=" +
           kDesktopId +
           "\n"
           "Terminal=false\n"
           "NoDisplay=true\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool autostartEnabled(const std::string& configHome) {
    std::string text;
    const std::string file = autostartFile(configHome);
    const platform::FileReadResult read =
        platform::readRegularFile(file, kAutostartFileLimit, &text);
    if (!read.ok()) {
        if (!read.missing()) {
            platform::reportFileProblem(read.describe(file) + "; it is taken as no autostart");
        }
        return false;
    }
    std::istringstream in(text);
    bool inMainGroup = false;
    for (std::string line; std::getline(in, line);) {
        line = trimmed(line);
        if (!line.empty() && line[0] == '[') {
            // Every group header sets the flag anew, so a Hidden key in another group has no
            // effect.
            inMainGroup = line == "[Desktop Entry]";
        } else if (inMainGroup) {
            // The line is split at its first '=' and both sides are trimmed, so "Hidden = true"
            // matches as well. A commented "#Hidden=true" has the key "#Hidden" and does not.
            size_t eq = line.find('=');
            if (eq != std::string::npos && trimmed(line.substr(0, eq)) == "Hidden" &&
                trimmed(line.substr(eq + 1)) == "true") {
                return false;
            }
        }
    }
    // A readable entry without Hidden=true counts as enabled, whatever else it holds.
    return true;
}

bool setAutostart(const std::string& configHome, const std::string& executable, bool enabled,
                  int* error) {
    int failure = 0;
    const std::string file = autostartFile(configHome);
    if (!enabled) {
        if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
            failure = errno;
        }
    } else {
        const std::string entry = autostartEntry(executable);
        // Checked before any folder is made, so a refused path leaves nothing behind on disk. The
        // configuration folder then comes before "autostart", since makeFolder makes no parents.
        if (configHome.empty() || entry.empty()) {
            failure = EINVAL;
        } else if (makeFolder(configHome, failure) &&
                   makeFolder(withoutTrailingSlash(configHome) + "/autostart", failure)) {
            // failure alone decides the result, so a write that fails without an errno needs a
            // value here or it would pass as success.
            if (!platform::writeFileAtomically(file, entry, &failure) && failure == 0) {
                failure = EIO;
            }
        }
    }
    if (error != nullptr) {
        *error = failure;
    }
    return failure == 0;
}

}  // namespace qm::app
