/*
 * Sleeps and change waits block on one condition variable and test the stop flag and change
 * counter under one mutex, so one notify_all reaches every blocked thread.
 */
#include "device/ThreadControl.h"

namespace qm::device {

bool ThreadControl::sleepFor(std::chrono::milliseconds duration) {
    // Converting to microseconds before dividing keeps precision: 1000 ms with divisor 300 gives
    // 3333 us, not 3 ms.
    auto scaled = std::chrono::microseconds(duration) / divisor_;
    std::unique_lock lock(mutex_);
    return !wake_.wait_for(lock, scaled, [this] { return stop_.load(); });
}

void ThreadControl::requestStop() {
    {
        // stop_ is atomic, yet without the mutex a waiter could test its predicate, miss the store
        // and block after the notify.
        std::lock_guard lock(mutex_);
        stop_.store(true);
    }
    wake_.notify_all();
}

void ThreadControl::announceChange() {
    {
        std::lock_guard lock(mutex_);
        ++changes_;
    }
    wake_.notify_all();
}

uint64_t ThreadControl::changes() const {
    std::lock_guard lock(mutex_);
    return changes_;
}

bool ThreadControl::waitForChange(uint64_t& seen, std::optional<std::chrono::milliseconds> bound) {
    std::unique_lock lock(mutex_);
    auto woken = [&] { return stop_.load() || changes_ != seen; };
    if (bound) {
        if (!wake_.wait_for(lock, std::chrono::microseconds(*bound) / divisor_, woken)) {
            ++elapsedBounds_;
        }
    } else {
        wake_.wait(lock, woken);
    }
    seen = changes_;
    return !stop_.load();
}

}  // namespace qm::device
