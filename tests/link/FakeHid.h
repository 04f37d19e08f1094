// A HID backend whose interfaces are described by the test: paths, attributes,
// report descriptors, open errors and input reports to deliver. Reads honour the
// time-out and cancel() like a real handle.
#pragma once

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/hid/HidBackend.h"
#include "platform/hid/HidHotplugListeners.h"

namespace qm::testing {

// A handle takes its own copy on open, so changing the entry in the map afterwards affects later
// opens only.
struct FakeInterface {
    platform::HidAttributes attributes;
    std::vector<uint8_t> descriptor;
    int collection = 0;
    int openError = 0;  // non-zero: open fails with it
};

// All handles of one backend draw from a single report queue, whichever path they were opened
// with, so a report goes to the first read that takes it. Only the contents of Shared are guarded
// by its mutex; the other fields have no lock.
class FakeHidBackend : public platform::HidBackend {
  public:
    // Held through shared_ptr by the backend and by each handle, so a handle can still read and
    // cancel after the backend is gone.
    struct Shared {
        std::mutex mutex;
        std::condition_variable cv;
        std::deque<std::vector<uint8_t>> reports;
        // A counter instead of a flag: each read compares it with the value it saw at its start,
        // so one cancel() ends all reads then waiting and needs no reset before the next read.
        uint64_t cancels = 0;
        int failReads = 0;  // that many reads fail at once (Failed), the interface staying
    };

    std::map<std::string, FakeInterface> interfaces;
    // Kept apart from the map because the map sorts by path, while this keeps the order of the
    // add() calls.
    std::vector<std::string> order;  // enumeration order
    bool enumerateFails = false;
    bool announcesHotplug = false;  // else watchHotplug gives null
    std::shared_ptr<platform::HidHotplugListeners> hotplug =
        platform::HidHotplugListeners::create();
    std::vector<platform::HidOpenFlags> opens;  // every open request
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();

    // Adding a path again replaces its interface but lists the path a second time in the
    // enumeration.
    void add(const std::string& path, FakeInterface iface) {
        interfaces[path] = std::move(iface);
        order.push_back(path);
    }
    // A report stays queued until a read takes it, so it may be delivered before the read starts.
    void deliver(std::vector<uint8_t> report) {
        {
            std::lock_guard lock(shared->mutex);
            shared->reports.push_back(std::move(report));
        }
        shared->cv.notify_all();
    }

    bool enumerate(std::vector<std::string>& paths) override {
        paths.clear();
        if (enumerateFails) {
            return false;
        }
        paths = order;
        return true;
    }
    std::unique_ptr<platform::HidHandle> open(const std::string& path,
                                              const platform::HidOpenFlags& flags,
                                              int* error = nullptr) override {
        // Recorded before the outcome is known, so refused opens are listed too.
        opens.push_back(flags);
        auto it = interfaces.find(path);
        // An unknown path fails with ENOENT, a known one with its own openError; 0 lets the open
        // go ahead, and then *error is left untouched.
        int e = it == interfaces.end() ? ENOENT : it->second.openError;
        if (e != 0) {
            if (error) {
                *error = e;
            }
            return nullptr;
        }
        return std::make_unique<Handle>(it->second, shared);
    }
    // Looks only at whether the path is known: an interface with an openError set still probes
    // true while open() refuses it.
    bool probe(const std::string& path) override { return interfaces.count(path) != 0; }
    std::unique_ptr<platform::HidHotplugWatch> watchHotplug(
        std::function<void()> onChange) override {
        return announcesHotplug ? hotplug->add(std::move(onChange)) : nullptr;
    }

  private:
    class Handle : public platform::HidHandle {
      public:
        Handle(FakeInterface iface, std::shared_ptr<Shared> shared)
            : iface_(std::move(iface)), shared_(std::move(shared)) {}
        platform::HidAttributes attributes() const override { return iface_.attributes; }
        const std::vector<uint8_t>& reportDescriptor() const override { return iface_.descriptor; }
        int collectionIndex() const override { return iface_.collection; }
        // The outcomes are tried in a fixed order: an injected failure, then the time-out, then
        // cancellation, then a report. The lock is held throughout except while waiting.
        platform::HidIoResult read(uint8_t* buffer, size_t length, size_t* transferred,
                                   int timeoutMs) override {
            *transferred = 0;
            std::unique_lock lock(shared_->mutex);
            // Checked before the queue, so the read fails even when a report is waiting, and that
            // report is kept for a later read.
            if (shared_->failReads > 0) {
                --shared_->failReads;
                return platform::HidIoResult::Failed;
            }
            // Taken under the lock at the start of the read, so a cancel() that came earlier does
            // not end this one.
            uint64_t cancels = shared_->cancels;
            // Tested again at each wake-up, so a spurious one, or a report already taken by
            // another reader, does not end the wait.
            auto ready = [&] { return !shared_->reports.empty() || shared_->cancels != cancels; };
            if (timeoutMs == platform::kHidInfinite) {
                shared_->cv.wait(lock, ready);
            } else if (!shared_->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) {
                return platform::HidIoResult::TimedOut;
            }
            // Cancellation wins over a report that is also ready; the report stays at the front of
            // the queue for the next read.
            if (shared_->cancels != cancels) {
                return platform::HidIoResult::Cancelled;
            }
            // The queue cannot be empty here: the wait ended with the condition true, and
            // cancellation has just been ruled out.
            auto report = std::move(shared_->reports.front());
            shared_->reports.pop_front();
            // What does not fit is dropped with the report: a 64-byte report read into 10 bytes
            // loses the other 54.
            size_t n = std::min(length, report.size());
            std::copy_n(report.begin(), n, buffer);
            *transferred = n;
            return platform::HidIoResult::Ok;
        }
        // Discards the bytes and reports the full length as written, so no write has an effect on
        // the reports to be read.
        platform::HidIoResult write(const uint8_t*, size_t length, size_t* transferred,
                                    int) override {
            *transferred = length;
            return platform::HidIoResult::Ok;
        }
        void cancel() override {
            {
                // Counting under the mutex keeps a reader from missing the change between testing
                // its condition and going to sleep.
                std::lock_guard lock(shared_->mutex);
                ++shared_->cancels;
            }
            shared_->cv.notify_all();
        }
        int lastError() const override { return 0; }

      private:
        FakeInterface iface_;
        std::shared_ptr<Shared> shared_;
    };
};

// Descriptors of the reference fixtures.
// C1: consumer control, no report id, one 16-bit array element 0x000..0x23C.
inline const std::vector<uint8_t> kConsumerDescriptor = {
    0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0x19, 0x00, 0x2A, 0x3C, 0x02, 0x15,
    0x00, 0x26, 0x3C, 0x02, 0x75, 0x10, 0x95, 0x01, 0x81, 0x00, 0xC0};
// C2: two top-level collections with report ids 2 (desktop) and 3 (consumer).
inline const std::vector<uint8_t> kTwoCollectionDescriptor = {
    0x05, 0x01, 0x09, 0x80, 0xA1, 0x01, 0x85, 0x02, 0x19, 0x01, 0x2A, 0xB7, 0x00,
    0x15, 0x01, 0x26, 0xB7, 0x00, 0x95, 0x01, 0x75, 0x10, 0x81, 0x00, 0xC0, 0x05,
    0x0C, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x03, 0x19, 0x01, 0x2A, 0xA0, 0x02, 0x15,
    0x01, 0x26, 0xA0, 0x02, 0x95, 0x01, 0x75, 0x10, 0x81, 0x00, 0xC0};
// V: vendor page 0xFF1C usage 0x92, report id 4, 63 bytes in and out.
inline const std::vector<uint8_t> kVendorDescriptor = {
    0x06, 0x1C, 0xFF, 0x09, 0x92, 0xA1, 0x01, 0x85, 0x04, 0x09, 0x01, 0x15, 0x00, 0x26, 0xFF,
    0x00, 0x75, 0x08, 0x95, 0x3F, 0x81, 0x02, 0x09, 0x02, 0x95, 0x3F, 0x91, 0x02, 0xC0};

}  // namespace qm::testing
