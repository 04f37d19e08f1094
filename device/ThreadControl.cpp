#include "device/ThreadControl.h"

namespace qm::device {

bool ThreadControl::sleepFor(std::chrono::milliseconds duration) {
    auto scaled = std::chrono::microseconds(duration) / divisor_;
    std::unique_lock lock(mutex_);
    return !wake_.wait_for(lock, scaled, [this] { return stop_.load(); });
}

void ThreadControl::requestStop() {
    {
        std::lock_guard lock(mutex_);
        stop_.store(true);
    }
    wake_.notify_all();
}

}  // namespace qm::device
