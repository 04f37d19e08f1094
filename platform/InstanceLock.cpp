#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>

namespace qm::platform {

InstanceLock::~InstanceLock() {
    release();
}

InstanceLock::State InstanceLock::acquire(const std::string& folder) {
    release();
    std::string path = folder;
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    path += kFileName;
    // No following links: the folder is private, but a planted link must never
    // make us create or lock some other file.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error_ = errno;
        return State::Failed;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        error_ = errno;
        ::close(fd);
        return error_ == EWOULDBLOCK ? State::HeldElsewhere : State::Failed;
    }
    fd_ = fd;
    error_ = 0;
    return State::Acquired;
}

void InstanceLock::release() {
    if (fd_ >= 0) {
        // Closing the last descriptor of the open file drops the lock.
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace qm::platform
