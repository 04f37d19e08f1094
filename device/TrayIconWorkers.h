// The tray-icon changes the keyboard's events ask for, each made by a short-lived
// worker thread; a process-wide busy flag lets one worker at a time change the
// icon. The base icon (128 without keyboard, 141 with) is remembered here so the
// listener can go back to it after event 0x1810.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "device/KeyboardEvents.h"

namespace qm::device {

class TrayIconWorkers {
  public:
    explicit TrayIconWorkers(KeyboardEvents& events) : events_(events) {}
    ~TrayIconWorkers();  // waits for the workers still running
    TrayIconWorkers(const TrayIconWorkers&) = delete;
    TrayIconWorkers& operator=(const TrayIconWorkers&) = delete;

    void setBaseIcon(int resource) { base_.store(resource); }
    int baseIcon() const { return base_.load(); }

    // Starts a worker that shows resource.
    void showOnWorker(int resource);
    // Starts a worker that shows the base icon as it is when the worker runs.
    void showBaseOnWorker();
    // Waits until every worker started so far has ended.
    void waitForWorkers();

  private:
    void start(int resource, bool base);
    void work(int resource, bool base);

    KeyboardEvents& events_;
    std::atomic<int> base_{128};
    std::atomic<bool> busy_{false};
    std::mutex threadsLock_;
    std::vector<std::thread> threads_;
};

}  // namespace qm::device
