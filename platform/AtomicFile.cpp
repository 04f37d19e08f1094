#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace qm::platform {

namespace {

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

// The file the caller means: a symbolic link is replaced by what it points to.
std::string resolveTarget(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
        return path;
    }
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) {
        return path;  // dangling link: replace the link itself
    }
    std::string resolved(real);
    free(real);
    return resolved;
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

}  // namespace

void setAtomicWriteFaultHook(AtomicWriteFaultHook hook) {
    std::lock_guard<std::mutex> lock(hookMutex());
    hookSlot() = std::move(hook);
}

bool writeFileAtomically(const std::string& path, std::string_view bytes, int* error) {
    int err = 0;
    auto fail = [&](int e) {
        if (error != nullptr) {
            *error = e;
        }
        return false;
    };
    if (path.empty()) {
        return fail(ENOENT);
    }
    const std::string target = resolveTarget(path);
    const std::string folder = folderOf(target);

    // Hidden temporary name in the same folder, so the rename stays on one file system.
    std::string tempName = folder + "/." + nameOf(target) + ".XXXXXX";
    std::vector<char> temp(tempName.begin(), tempName.end());
    temp.push_back('\0');

    if ((err = injectedFault(AtomicWriteStep::CreateTemp)) != 0) {
        return fail(err);
    }
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        return fail(errno);
    }
    const std::string tempPath(temp.data());
    auto abandon = [&](int e) {
        if (fd >= 0) {
            ::close(fd);
        }
        ::unlink(tempPath.c_str());
        return fail(e);
    };

    // mkostemp creates 0600; keep the mode of the file we replace, or give a
    // new file the usual mode under the umask.
    struct stat old {};
    const mode_t mode =
        ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : (0666 & ~currentUmask());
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

    // Best effort from here on: the new content is in place.
    if (injectedFault(AtomicWriteStep::SyncFolder) == 0) {
        const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd >= 0) {
            ::fsync(dirFd);
            ::close(dirFd);
        }
    }
    if (error != nullptr) {
        *error = 0;
    }
    return true;
}

}  // namespace qm::platform
