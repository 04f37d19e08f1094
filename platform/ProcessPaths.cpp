/*
 * Works out from the environment, the password database and /proc where the program, its data, its
 * settings and its sockets belong. HOME and the XDG variables pass through one filter that turns
 * anything but an absolute path into an empty string, and an empty string leads on to the next
 * choice. The run-time folder is instead picked by its owner and mode, with a folder under /tmp as
 * the second choice. No result is kept, so each call sees the environment and the file system as
 * they are then.
 */
#include "platform/ProcessPaths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace qm::platform {

namespace {

// Adds a slash only where the last character is not one, so applying it twice does no harm. An
// empty path becomes "/", the root, and not the current folder.
std::string withSlash(std::string path) {
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    return path;
}

// An XDG variable counts only when set to an absolute path.
std::string absoluteEnv(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') {
        return {};
    }
    return value;
}

bool isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string executablePath() {
    std::vector<char> buffer(4096);
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) {
            return {};
        }
        // readlink neither ends the text with a zero nor reports that it cut it off. A result that
        // fills the buffer may therefore be incomplete: 4096 bytes in the first buffer lead to
        // another try with 8192.
        if (static_cast<size_t>(n) < buffer.size()) {
            return std::string(buffer.data(), static_cast<size_t>(n));
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return "./";
    }
    // The slash is kept, so a file directly under the root, such as "/quillmap", gives "/" and not
    // an empty string.
    return path.substr(0, slash + 1);
}

std::string fileNameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string dataFolderFor(const std::string& executableFolder) {
    std::string folder = withSlash(executableFolder);
    if (isFolder(folder + "Skins")) {
        return folder;
    }
    // For "/usr/bin/" this yields "/usr/share/quillmap". The ".." is resolved on the text alone,
    // so links are not followed and the folder need not exist.
    std::filesystem::path installed =
        (std::filesystem::path(folder) / ".." / "share" / "quillmap").lexically_normal();
    return withSlash(installed.string());
}

std::string homeFolder() {
    std::string home = absoluteEnv("HOME");
    if (!home.empty()) {
        return home;
    }
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    // getpwuid_r also returns 0 when the user has no entry, which only the null in found reveals.
    // The strings of the entry lie in buffer, so the folder has to be copied into the returned
    // string before buffer goes.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return found->pw_dir;
    }
    return "/";
}

std::string xdgDataHome() {
    std::string value = absoluteEnv("XDG_DATA_HOME");
    if (value.empty()) {
        value = withSlash(homeFolder()) + ".local/share";
    }
    return withSlash(value);
}

std::string xdgConfigHome() {
    std::string value = absoluteEnv("XDG_CONFIG_HOME");
    if (value.empty()) {
        value = withSlash(homeFolder()) + ".config";
    }
    return withSlash(value);
}

bool isPrivateFolder(const std::string& path, uid_t uid) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return false;
    }
    // The mask picks the permission bits of group and others: 0750 leaves 050 and fails, 0700
    // leaves 0 and passes.
    return S_ISDIR(st.st_mode) && st.st_uid == uid && (st.st_mode & 077) == 0;
}

RuntimeFolder privateFolderIn(const std::string& base, uid_t uid) {
    RuntimeFolder result;
    std::string path = withSlash(base) + "quillmap-" + std::to_string(uid);
    if (::mkdir(path.c_str(), 0700) == 0) {
        // The umask may have taken more than we asked for; the owner needs all three.
        if (::chmod(path.c_str(), 0700) != 0) {
            result.message = path + ": cannot set mode 0700: " + std::strerror(errno);
            return result;
        }
    } else if (errno != EEXIST) {
        result.message = path + ": cannot create: " + std::strerror(errno);
        return result;
    }
    // A folder just made and one that was already there (EEXIST) both come through this check, so
    // mkdir's answer alone is never enough to accept the path.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        result.message = path + ": " + std::strerror(errno);
        return result;
    }
    // The mask 07777 takes in the set-id and sticky bits as well, so a mode of 01700 is refused
    // here although isPrivateFolder would accept it.
    if (!S_ISDIR(st.st_mode) || st.st_uid != uid || (st.st_mode & 07777) != 0700) {
        result.message = path +
                         " exists but is not a folder of this user with mode 0700; "
                         "refusing to use it";
        return result;
    }
    result.ok = true;
    result.path = withSlash(path);
    return result;
}

RuntimeFolder runtimeFolder() {
    uid_t uid = ::getuid();
    std::string xdg = absoluteEnv("XDG_RUNTIME_DIR");
    if (!xdg.empty() && isPrivateFolder(xdg, uid)) {
        RuntimeFolder result;
        result.ok = true;
        result.path = withSlash(xdg);
        return result;
    }
    RuntimeFolder fallback = privateFolderIn("/tmp", uid);
    // A message together with ok is a warning, not a failure. It appears only when an absolute
    // XDG_RUNTIME_DIR was turned down; an unset or relative one leads to the fallback silently,
    // and a failed fallback keeps its own message.
    if (!xdg.empty() && fallback.ok) {
        fallback.message =
            "XDG_RUNTIME_DIR is not a private folder of this user; using " + fallback.path;
    }
    return fallback;
}

}  // namespace qm::platform
