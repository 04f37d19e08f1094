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
//
// Nothing is allocated per transfer: a read goes straight into the caller's
// buffer, and a write copies the report into one of the handle's write slots,
// made once and reused. A slot whose caller gave up while the kernel still holds
// its bytes stays with the worker until the call ends; only then does a new slot
// get made, so the slots number at most the writes in flight at one time.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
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
    struct WriteSlot;

    HidrawHandle(Setup setup, HidCollection collection, int cancelFd, int stopFd);

    HidIoResult fail(HidIoResult result, int error);
    bool wantsReport(const uint8_t* data, size_t length) const;
    void drainStaleCancelLocked();
    WriteSlot* freeSlotLocked();
    WriteSlot* nextQueuedLocked();
    void workerLoop();
    void sendReport(WriteSlot& slot);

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
    // Waiting reads that started before the latest cancel: while there are any,
    // the cancel eventfd stays signalled for them.
    size_t staleReaders_ = 0;
    size_t currentReaders_ = 0;  // started in the current cancel generation
    std::vector<std::unique_ptr<WriteSlot>> slots_;
    uint64_t nextTicket_ = 0;  // the worker sends queued slots in ticket order
    bool stopping_ = false;
    std::thread worker_;
    int lastError_ = 0;
};

}  // namespace qm::platform
