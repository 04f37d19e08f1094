/*
 * Sleeps on one condition variable until the earliest entry of a time-ordered map is due, then
 * runs it with the mutex released, so a task may itself post more work. Posting and stopping
 * change the shared state under the mutex and wake the worker. After every wait the worker starts
 * again at the loop's top, so spurious wakeups do no harm.
 */
#include "sim/SimTimerQueue.h"

#include <pthread.h>

namespace qm::sim {

// worker_ is declared last, so the mutex and map exist before run() starts.
SimTimerQueue::SimTimerQueue() : worker_([this] { run(); }) {}

SimTimerQueue::~SimTimerQueue() {
    stop();
}

void SimTimerQueue::post(Clock::time_point due, std::function<void()> task) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) {
            return;
        }
        tasks_.emplace(due, std::move(task));
    }
    wake_.notify_one();
}

void SimTimerQueue::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        tasks_.clear();
    }
    wake_.notify_one();
    if (worker_.joinable()) {
        worker_.join();
    }
}

void SimTimerQueue::run() {
    pthread_setname_np(pthread_self(), "qm-sim-timers");
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        if (tasks_.empty()) {
            wake_.wait(lock);
            continue;
        }
        auto first = tasks_.begin();
        // A copy: stop() may clear the map while this thread waits.
        const Clock::time_point due = first->first;
        if (Clock::now() < due) {
            wake_.wait_until(lock, due);
            continue;
        }
        std::function<void()> task = std::move(first->second);
        tasks_.erase(first);
        lock.unlock();
        task();
        lock.lock();
    }
}

}  // namespace qm::sim
