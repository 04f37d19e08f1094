// Stop flag and sleeps of the device threads. The threads run for the life of the
// process; tests and a clean exit stop them, and a stop ends any sleep at once.
// Tests divide every sleep by timeDivisor so the 1000 ms polls take milliseconds.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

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

  private:
    int divisor_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
};

}  // namespace qm::device
