#include "platform/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <vector>

namespace qm::platform {

namespace {

// As many links as the kernel follows in one path (MAXSYMLINKS).
constexpr int kMaxLinkHops = 40;
// mkstemp's six characters.
constexpr size_t kTempSuffixLength = 6;

std::mutex& hookMutex() {
    static std::mutex m;
    return m;
}

AtomicWriteFaultHook& hookSlot() {
    static AtomicWriteFaultHook hook;
    return hook;
}

int injectedFault(AtomicWriteStep step) {
    std::lock_guard<std::mutex> lock(hookMutex());
    const AtomicWriteFaultHook& hook = hookSlot();
    return hook ? hook(step) : 0;
}

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    if (slash == 0) {
        return "/";
    }
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string joinPath(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

void pushComponents(std::deque<std::string>& into, const std::string& path) {
    std::deque<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const size_t end = slash == std::string::npos ? path.size() : slash;
        if (end > start) {
            parts.push_back(path.substr(start, end - start));
        }
        if (slash == std::string::npos) {
            break;
        }
        start = slash + 1;
    }
    into.insert(into.begin(), parts.begin(), parts.end());
}

// The kernel's protected_symlinks test for following `link` found in `folder`.
bool mayFollow(const struct stat& link, const std::string& folder, std::string* why,
               const std::string& linkPath) {
    if (link.st_uid == ::geteuid()) {
        return true;
    }
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) != 0) {
        return true;  // the save itself will fail in a folder that is not there
    }
    const bool shared = (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & S_IWOTH) != 0;
    if (!shared || dir.st_uid == link.st_uid) {
        return true;
    }
    if (why != nullptr) {
        *why = linkPath + " is a symbolic link that belongs to another user (uid " +
               std::to_string(link.st_uid) + ") in the shared folder " + folder +
               "; it is not followed, so that it cannot redirect the save onto another file. "
               "Remove the link or choose another name";
    }
    return false;
}

// Walks the path a component at a time as the kernel would, applying the
// protected-symlink rule at every link.
std::string resolveProtected(const std::string& path, std::string* refusal) {
    std::string start = path;
    if (start.front() != '/') {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd) == nullptr) {
            return path;  // let the save fail or succeed on the path as given
        }
        start = std::string(cwd) + "/" + start;
    }
    std::deque<std::string> pending;
    pushComponents(pending, start);
    std::string resolved = "/";
    int hops = 0;
    while (!pending.empty()) {
        const std::string part = pending.front();
        pending.pop_front();
        if (part == ".") {
            continue;
        }
        if (part == "..") {
            resolved = folderOf(resolved);
            continue;
        }
        const std::string candidate = joinPath(resolved, part);
        struct stat st {};
        if (::lstat(candidate.c_str(), &st) != 0) {
            // Not there: the rest cannot hold links; the save creates the last part.
            std::string rest = candidate;
            for (const std::string& p : pending) {
                rest = joinPath(rest, p);
            }
            return rest;
        }
        if (!S_ISLNK(st.st_mode)) {
            resolved = candidate;
            continue;
        }
        if (++hops > kMaxLinkHops) {
            if (refusal != nullptr) {
                *refusal = path + ": too many levels of symbolic links";
            }
            return {};
        }
        if (!mayFollow(st, resolved, refusal, candidate)) {
            return {};
        }
        std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        const ssize_t n = ::readlink(candidate.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<size_t>(n) >= target.size()) {
            resolved = candidate;  // changed under us: replace what is there now
            continue;
        }
        const std::string destination(target.data(), static_cast<size_t>(n));
        if (!destination.empty() && destination.front() == '/') {
            resolved = "/";
        }
        pushComponents(pending, destination);
    }
    return resolved;
}

bool writeAll(int fd, std::string_view bytes, int* err) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            *err = errno;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Read from /proc: calling umask() to read it would briefly change it for
// every other thread of the process.
mode_t currentUmask() {
    FILE* status = std::fopen("/proc/self/status", "re");
    mode_t mask = 022;
    if (status == nullptr) {
        return mask;
    }
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr) {
        unsigned value = 0;
        if (std::sscanf(line, "Umask: %o", &value) == 1) {
            mask = static_cast<mode_t>(value & 0777);
            break;
        }
    }
    std::fclose(status);
    return mask;
}

bool isTempSuffix(std::string_view s) {
    if (s.size() != kTempSuffixLength) {
        return false;
    }
    for (char c : s) {
        const bool alnum =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum) {
            return false;
        }
    }
    return true;
}

bool before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Removes temporaries of `name` that a killed save left in the folder. A save
// still running holds a lock on its temporary, so it is never taken from under it.
void removeStaleTemporaries(const std::string& folder, const std::string& name,
                            const timespec& saveStart) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    const int dirFd = ::dirfd(dir);
    const std::string prefix = "." + name + ".";
    const uid_t me = ::geteuid();
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view entryName(entry->d_name);
        if (entryName.size() != prefix.size() + kTempSuffixLength ||
            entryName.substr(0, prefix.size()) != prefix ||
            !isTempSuffix(entryName.substr(prefix.size()))) {
            continue;
        }
        struct stat st {};
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) || st.st_uid != me || !before(st.st_mtim, saveStart)) {
            continue;
        }
        const int fd =
            ::openat(dirFd, entry->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) {
            continue;
        }
        struct stat opened {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
            opened.st_ino == st.st_ino && opened.st_dev == st.st_dev) {
            ::unlinkat(dirFd, entry->d_name, 0);
        }
        ::close(fd);
    }
    ::closedir(dir);
}

}  // namespace

std::string AtomicWriteResult::describe(const std::string& path) const {
    if (!refusal.empty()) {
        return refusal;
    }
    if (ok) {
        return path + ": saved";
    }
    return path + ": " + std::strerror(error != 0 ? error : EIO);
}

void setAtomicWriteFaultHook(AtomicWriteFaultHook hook) {
    std::lock_guard<std::mutex> lock(hookMutex());
    hookSlot() = std::move(hook);
}

std::string saveTargetOf(const std::string& path, LinkRule links, std::string* refusal) {
    if (path.empty() || links == LinkRule::NeverFollow) {
        return path;
    }
    return resolveProtected(path, refusal);
}

AtomicWriteResult replaceFileAtomically(const std::string& path, std::string_view bytes,
                                        LinkRule links) {
    AtomicWriteResult result;
    auto fail = [&](int e) {
        result.ok = false;
        result.error = e;
        return result;
    };
    if (path.empty()) {
        return fail(ENOENT);
    }
    timespec saveStart{};
    ::clock_gettime(CLOCK_REALTIME, &saveStart);

    const std::string target = saveTargetOf(path, links, &result.refusal);
    if (target.empty()) {
        return fail(EACCES);
    }
    const std::string folder = folderOf(target);
    const std::string name = nameOf(target);
    removeStaleTemporaries(folder, name, saveStart);

    // Hidden temporary name in the same folder, so the rename stays on one file system.
    std::string tempName = folder + "/." + name + ".XXXXXX";
    std::vector<char> temp(tempName.begin(), tempName.end());
    temp.push_back('\0');

    int err = 0;
    if ((err = injectedFault(AtomicWriteStep::CreateTemp)) != 0) {
        return fail(err);
    }
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        return fail(errno);
    }
    const std::string tempPath(temp.data());
    // The lock marks the temporary as in use until the rename; a second
    // descriptor of the same open file keeps it after the first is closed.
    ::flock(fd, LOCK_EX);
    int lockFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    auto abandon = [&](int e) {
        if (fd >= 0) {
            ::close(fd);
        }
        ::unlink(tempPath.c_str());
        if (lockFd >= 0) {
            ::close(lockFd);
        }
        return fail(e);
    };

    // mkostemp creates 0600; keep the mode of the file we replace, or give a
    // new file the usual mode under the umask. A link that is not followed is
    // replaced, so its mode does not count.
    struct stat old {};
    const bool replacesFile = ::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    const mode_t mode = replacesFile ? (old.st_mode & 07777) : (0666 & ~currentUmask());
    if (::fchmod(fd, mode) != 0) {
        return abandon(errno);
    }

    if ((err = injectedFault(AtomicWriteStep::Write)) != 0 || !writeAll(fd, bytes, &err)) {
        return abandon(err);
    }
    if ((err = injectedFault(AtomicWriteStep::Sync)) != 0) {
        return abandon(err);
    }
    if (::fsync(fd) != 0) {
        return abandon(errno);
    }
    if ((err = injectedFault(AtomicWriteStep::Close)) != 0) {
        return abandon(err);
    }
    const int closeResult = ::close(fd);
    fd = -1;
    if (closeResult != 0 && errno != EINTR) {
        return abandon(errno);
    }
    if ((err = injectedFault(AtomicWriteStep::Rename)) != 0) {
        return abandon(err);
    }
    if (::rename(tempPath.c_str(), target.c_str()) != 0) {
        return abandon(errno);
    }
    if (lockFd >= 0) {
        ::close(lockFd);
    }

    // Best effort from here on: the new content is in place.
    if (injectedFault(AtomicWriteStep::SyncFolder) == 0) {
        const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd >= 0) {
            ::fsync(dirFd);
            ::close(dirFd);
        }
    }
    result.ok = true;
    result.error = 0;
    return result;
}

bool writeFileAtomically(const std::string& path, std::string_view bytes, int* error,
                         LinkRule links) {
    const AtomicWriteResult result = replaceFileAtomically(path, bytes, links);
    if (error != nullptr) {
        *error = result.ok ? 0 : result.error;
    }
    return result.ok;
}

}  // namespace qm::platform
