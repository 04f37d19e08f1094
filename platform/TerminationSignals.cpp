/*
 * Carries signals from handler context to the event loop through a non-blocking pipe. The
 * constructor makes the pipe and then installs onSignal, which writes to the descriptor in
 * gWriteFd; take() drains the other end. That descriptor is global because a signal handler
 * receives no object pointer, which is why two live objects would clash.
 */
#include "platform/TerminationSignals.h"

#include <fcntl.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>

namespace qm::platform {

namespace {

std::atomic<int> gWriteFd{-1};

void onSignal(int number) {
    // write may change errno under the code that the signal interrupted, so the old value is put
    // back at the end.
    const int saved = errno;
    const int fd = gWriteFd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(number);
        // A full pipe already holds a signal for the loop: losing this byte loses nothing.
        [[maybe_unused]] ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals() {
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
        return;
    }
    readFd_ = fds[0];
    // Stored before any handler is installed, so that the first signal already finds the pipe.
    gWriteFd.store(fds[1]);
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction current {};
        ::sigaction(kSignals[i], nullptr, &current);
        previous_[i] = current;
        if (current.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        if (::sigaction(kSignals[i], &action, nullptr) == 0) {
            handled_.push_back(kSignals[i]);
        }
    }
}

TerminationSignals::~TerminationSignals() {
    // Earlier actions return before the write end is closed, so that new signals stop reaching
    // onSignal first.
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        for (int number : handled_) {
            if (number == kSignals[i]) {
                ::sigaction(number, &previous_[i], nullptr);
            }
        }
    }
    const int writeFd = gWriteFd.exchange(-1);
    if (writeFd >= 0) {
        ::close(writeFd);
    }
    if (readFd_ >= 0) {
        ::close(readFd_);
    }
}

std::vector<int> TerminationSignals::take() {
    std::vector<int> numbers;
    if (readFd_ < 0) {
        return numbers;
    }
    unsigned char buffer[16];
    for (;;) {
        const ssize_t n = ::read(readFd_, buffer, sizeof buffer);
        if (n > 0) {
            numbers.insert(numbers.end(), buffer, buffer + n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Reached when the pipe is empty: read then fails with EAGAIN instead of blocking, thanks
        // to O_NONBLOCK.
        break;
    }
    return numbers;
}

void TerminationSignals::restoreDefaults() {
    // handled_ stays filled, so the destructor still restores the earlier actions afterwards.
    for (int number : handled_) {
        ::signal(number, SIG_DFL);
    }
}

}  // namespace qm::platform
