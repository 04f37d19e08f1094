// One opened top-level collection of a hidraw node.
//
// Reads poll the node together with an eventfd that cancel() signals, against a
// CLOCK_MONOTONIC deadline. Only reports of this collection are delivered (by
// report id), always with the id byte in front (0 for unnumbered reports) and
// zero-filled to the collection's input report length, as Windows delivers them.
// When a report and a cancel are both pending, the cancel wins and the report
// stays queued for the next read, as the Windows wait that lists the cancel
// event first behaves.
//
// A hidraw write cannot be interrupted (it may block about 5 s), so writes run
// on a per-handle worker thread that owns a zero-padded copy of the report: a
// time-out or cancel returns to the caller at once; a write still queued behind
// a stuck one is dropped, the one inside the kernel call finishes on its own.
// A write that completed is reported as done even if a cancel came with it: it
// cannot be taken back.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/hid/HidBackend.h"
#include "platform/hid/HidReportDescriptor.h"

namespace qm::platform {

class HidrawHandle : public HidHandle {
  public:
    struct Setup {
        int fd = -1;  // owned; -1 for a handle that can only be queried
        bool canRead = false;
        bool canWrite = false;
        HidAttributes attributes;
        std::vector<uint8_t> descriptor;
        int collectionIndex = 0;
        bool numberedReports = false;  // every report starts with its id
    };

    // Null with errno when the collection cannot be set up (the fd is closed then).
    static std::unique_ptr<HidrawHandle> create(Setup setup);

    ~HidrawHandle() override;
    HidrawHandle(const HidrawHandle&) = delete;
    HidrawHandle& operator=(const HidrawHandle&) = delete;

    HidAttributes attributes() const override { return setup_.attributes; }
    const std::vector<uint8_t>& reportDescriptor() const override { return setup_.descriptor; }
    int collectionIndex() const override { return setup_.collectionIndex; }

    HidIoResult read(uint8_t* buffer, size_t length, size_t* transferred, int timeoutMs) override;
    HidIoResult write(const uint8_t* buffer, size_t length, size_t* transferred,
                      int timeoutMs) override;
    void cancel() override;
    int lastError() const override;

  private:
    struct WriteJob;

    HidrawHandle(Setup setup, HidCollection collection, int cancelFd, int stopFd);

    HidIoResult fail(HidIoResult result, int error);
    bool wantsReport(const uint8_t* data, size_t length) const;
    void drainStaleCancelLocked();
    void workerLoop();
    void sendReport(WriteJob& job);

    Setup setup_;
    HidCollection collection_;
    uint16_t inputLength_ = 0;
    uint16_t outputLength_ = 0;
    int cancelFd_ = -1;
    int stopFd_ = -1;

    mutable std::mutex mutex_;
    std::condition_variable done_;    // a write finished, or cancel()
    std::condition_variable queued_;  // work for the worker, or stop
    uint64_t cancelGeneration_ = 0;
    std::multiset<uint64_t> readers_;  // generations the waiting reads started in
    std::deque<std::shared_ptr<WriteJob>> queue_;
    bool stopping_ = false;
    std::thread worker_;
    int lastError_ = 0;
};

}  // namespace qm::platform
