// The state behind one open handle: its own queue of input reports (64 at
// most, newer ones are dropped when it is full, as hidraw does), its cancel
// generation and whether its device has left the bus. Shared between the
// handle and the keyboard that delivers reports into it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "sim/SimInterfaces.h"

namespace qm::sim {

struct SimPort {
    static constexpr size_t kQueueLimit = 64;

    enum class Wake { Elapsed, Cancelled, Disconnected };

    SimPort(SimInterface iface, bool canRead, bool canWrite)
        : kind(iface), readable(canRead), writable(canWrite) {}

    // Waits until `until` (none: for ever) unless a cancel newer than
    // `generation` or a disconnect comes first. Caller holds `lock` on mutex.
    Wake waitUntil(std::unique_lock<std::mutex>& lock,
                   std::optional<std::chrono::steady_clock::time_point> until,
                   uint64_t generation) {
        auto interrupted = [&] { return cancelGeneration != generation || disconnected; };
        ++waiters;
        if (until) {
            cv.wait_until(lock, *until, interrupted);
        } else {
            cv.wait(lock, interrupted);
        }
        --waiters;
        if (cancelGeneration != generation) {
            return Wake::Cancelled;
        }
        return disconnected ? Wake::Disconnected : Wake::Elapsed;
    }

    // Queues an input report; false when the queue was full.
    bool push(std::vector<uint8_t> report) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (disconnected || queue.size() >= kQueueLimit) {
                return false;
            }
            queue.push_back(std::move(report));
        }
        cv.notify_all();
        return true;
    }

    void disconnect() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            disconnected = true;
        }
        cv.notify_all();
    }

    const SimInterface kind;
    const bool readable;
    const bool writable;

    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::vector<uint8_t>> queue;
    uint64_t cancelGeneration = 0;
    bool disconnected = false;
    // Reads and writes blocked on this handle now, so that a test can cancel or
    // unplug once the call it means to interrupt is really waiting.
    int waiters = 0;
    std::atomic<int> lastError{0};
};

}  // namespace qm::sim
