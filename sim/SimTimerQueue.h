// One worker thread that runs posted tasks at their due time, in due-time
// order (tasks due at the same time run in the order they were posted). The
// emulated keyboard uses it for everything that happens "later" on the bus:
// answers after the report delay, the return from the boot loader, saving.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace qm::sim {

class SimTimerQueue {
  public:
    using Clock = std::chrono::steady_clock;

    SimTimerQueue();
    // Stops the worker; tasks not yet due are dropped.
    ~SimTimerQueue();

    SimTimerQueue(const SimTimerQueue&) = delete;
    SimTimerQueue& operator=(const SimTimerQueue&) = delete;

    void post(Clock::time_point due, std::function<void()> task);
    // Drops pending tasks and joins the worker; a running task finishes first.
    void stop();

  private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::multimap<Clock::time_point, std::function<void()>> tasks_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace qm::sim
