// Stop flag, sleeps and change waits of the device threads. The threads run for
// the life of the process; tests and a clean exit stop them, and a stop ends any
// sleep or wait at once.
//
// Changes: the backend's hotplug callback calls announceChange(); a thread that
// waits for one sleeps until then. Where the backend cannot announce changes the
// thread passes a bound and looks again when it has passed (polling). Each
// thread keeps the count of changes it has seen, so one control can serve
// several threads and a change announced while a thread was busy is not lost.
//
// Tests divide every sleep and bound by timeDivisor so the 1000 ms polls take
// milliseconds.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

namespace qm::device {

class ThreadControl {
  public:
    explicit ThreadControl(int timeDivisor = 1) : divisor_(timeDivisor < 1 ? 1 : timeDivisor) {}

    // Sleeps the (scaled) duration; false when a stop was requested before or during it.
    bool sleepFor(std::chrono::milliseconds duration);
    void requestStop();
    bool stopRequested() const { return stop_.load(); }
    // Allows the threads to be started again.
    void reset() { stop_.store(false); }

    // Something may have arrived or left; callable from any thread.
    void announceChange();
    // The number of changes announced so far: what a thread has seen before it looks.
    uint64_t changes() const;
    // Waits until a change beyond `seen` was announced (seen is brought up to date),
    // or, with a bound, until the (scaled) bound has passed. False on a stop.
    bool waitForChange(uint64_t& seen, std::optional<std::chrono::milliseconds> bound);
    // Waits that ended because their bound passed: how often the threads polled.
    uint64_t elapsedBounds() const { return elapsedBounds_.load(); }

  private:
    int divisor_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    uint64_t changes_ = 0;
    std::atomic<uint64_t> elapsedBounds_{0};
};

}  // namespace qm::device
