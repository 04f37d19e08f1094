#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "platform/ProcessPaths.h"
#include "platform/RegularFile.h"

namespace qm::platform {

namespace {

// A note is one short line; anything longer is not ours.
constexpr uint64_t kNoteLimit = 512;

}  // namespace

FileLock::~FileLock() {
    release();
}

std::string FileLock::noteForThisProcess() {
    std::string name = fileNameOf(executablePath());
    if (name.empty()) {
        name = "a program";
    }
    return name + ", pid " + std::to_string(::getpid());
}

FileLock::State FileLock::acquire(const std::string& path, std::chrono::milliseconds wait,
                                  const std::string& note) {
    release();
    holderNote_.clear();
    // Never through a link: a planted one must not make us create or lock another file.
    const int fd =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        error_ = errno;
        return State::Failed;
    }
    // flock cannot wait with a time-out: try, and try again after a short
    // pause that grows to 20 ms, until the deadline.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            break;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK) {
            error_ = errno;
            ::close(fd);
            return State::Failed;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            std::string text;
            if (readRegularFile(path, kNoteLimit, &text).ok()) {
                holderNote_ = text.substr(0, text.find('\n'));
            }
            ::close(fd);
            error_ = EWOULDBLOCK;
            return State::TimedOut;
        }
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
    if (!note.empty() && ::ftruncate(fd, 0) == 0) {
        const std::string line = note + "\n";
        [[maybe_unused]] const ssize_t written = ::pwrite(fd, line.data(), line.size(), 0);
    }
    fd_ = fd;
    error_ = 0;
    return State::Acquired;
}

void FileLock::release() {
    if (fd_ >= 0) {
        // Closing the last descriptor of the open file drops the lock.
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace qm::platform
