/*
 * Connects a HID handle to a port: read() takes reports off the port's queue, and write() goes to
 * the keyboard or, without one, is checked and dropped. cancel() raises a generation number that
 * each read compares with the value it took on entry, so it ends the reads in progress and leaves
 * later ones alone. The port's mutex guards queue, generation, disconnection and waiter count.
 */
#include "sim/SimHandle.h"

#include <cerrno>
#include <chrono>
#include <cstring>

#include "sim/SimKeyboard.h"
#include "sim/SimPort.h"

namespace qm::sim {

using platform::HidIoResult;

// The attributes come from the member, since the parameter has been moved from by then; keyboard_
// must therefore stay declared before attributes_.
SimHandle::SimHandle(std::shared_ptr<SimKeyboard> keyboard, std::shared_ptr<SimPort> port)
    : keyboard_(std::move(keyboard)),
      port_(std::move(port)),
      attributes_(keyboard_->attributes()) {}

SimHandle::SimHandle(platform::HidAttributes attributes, std::shared_ptr<SimPort> port)
    : port_(std::move(port)), attributes_(attributes) {}

SimHandle::~SimHandle() {
    cancel();
    if (keyboard_) {
        keyboard_->detach(port_);
    }
}

const std::vector<uint8_t>& SimHandle::reportDescriptor() const {
    return simInterface(port_->kind).descriptor;
}

HidIoResult SimHandle::read(uint8_t* buffer, size_t length, size_t* transferred, int timeoutMs) {
    *transferred = 0;
    SimPort& port = *port_;
    if (!port.readable) {
        port.lastError = EBADF;
        return HidIoResult::Failed;
    }
    // Fixed once, so repeated wake-ups do not stretch the time-out. A negative time-out leaves it
    // empty and the read waits without limit.
    std::optional<std::chrono::steady_clock::time_point> deadline;
    if (timeoutMs >= 0) {
        deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    }
    std::unique_lock<std::mutex> lock(port.mutex);
    const uint64_t generation = port.cancelGeneration;
    for (;;) {
        // A cancel wins over a report that arrived at the same time; the report
        // stays queued for the next read.
        if (port.cancelGeneration != generation) {
            port.lastError = ECANCELED;
            return HidIoResult::Cancelled;
        }
        // Tested before the disconnection, so reports queued before an unplug are still delivered.
        if (!port.queue.empty()) {
            const std::vector<uint8_t>& report = port.queue.front();
            // The report stays queued, and a retry with a larger buffer can still get it.
            if (buffer == nullptr || length < report.size()) {
                port.lastError = EINVAL;
                return HidIoResult::Failed;
            }
            std::memcpy(buffer, report.data(), report.size());
            *transferred = report.size();
            port.queue.pop_front();
            port.lastError = 0;
            return HidIoResult::Ok;
        }
        if (port.disconnected) {
            port.lastError = ENODEV;
            return HidIoResult::Disconnected;
        }
        // Must name the same three conditions as the checks above; otherwise a wake-up would find
        // nothing to do, or an event would not end the wait.
        auto ready = [&] {
            return port.cancelGeneration != generation || !port.queue.empty() || port.disconnected;
        };
        if (deadline) {
            // A timed wait sleeps for at least the timer slack even when its time
            // has passed; a poll (time-out 0) must answer at once, as hidraw's does.
            if (std::chrono::steady_clock::now() >= *deadline) {
                port.lastError = ETIMEDOUT;
                return HidIoResult::TimedOut;
            }
            // Raised under the mutex that the wait releases, so a caller that sees it in
            // blockedCalls() knows the read has reached its wait.
            ++port.waiters;
            const bool woken = port.cv.wait_until(lock, *deadline, ready);
            --port.waiters;
            if (!woken) {
                port.lastError = ETIMEDOUT;
                return HidIoResult::TimedOut;
            }
        } else {
            ++port.waiters;
            port.cv.wait(lock, ready);
            --port.waiters;
        }
    }
}

HidIoResult SimHandle::write(const uint8_t* buffer, size_t length, size_t* transferred,
                             int timeoutMs) {
    if (keyboard_) {
        return keyboard_->write(*port_, buffer, length, transferred, timeoutMs);
    }
    // The decoy takes any well-formed report and does nothing with it.
    *transferred = 0;
    const SimInterfaceInfo& info = simInterface(port_->kind);
    if (!port_->writable) {
        port_->lastError = EBADF;
        return HidIoResult::Failed;
    }
    // A shorter report is accepted and counted below as a full one.
    if (buffer == nullptr || length == 0 || length > info.outputReportLength ||
        buffer[0] != info.outputReportId) {
        port_->lastError = EINVAL;
        return HidIoResult::Failed;
    }
    *transferred = info.outputReportLength;
    port_->lastError = 0;
    return HidIoResult::Ok;
}

void SimHandle::cancel() {
    {
        std::lock_guard<std::mutex> lock(port_->mutex);
        // Changed under the mutex so that a reader cannot miss it between testing its condition
        // and going to sleep.
        ++port_->cancelGeneration;
    }
    port_->cv.notify_all();
}

int SimHandle::lastError() const {
    return port_->lastError;
}

int SimHandle::blockedCalls() const {
    std::lock_guard<std::mutex> lock(port_->mutex);
    return port_->waiters;
}

}  // namespace qm::sim
