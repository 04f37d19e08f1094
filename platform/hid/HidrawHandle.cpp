#include "platform/hid/HidrawHandle.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <system_error>

namespace qm::platform {

namespace {

using Clock = std::chrono::steady_clock;  // CLOCK_MONOTONIC

// Write slots made with the handle: the one a timed-out write may leave inside
// the kernel, and the next write's.
constexpr size_t kInitialWriteSlots = 2;

bool isGone(int error) {
    return error == ENODEV || error == EIO || error == ESHUTDOWN || error == EPIPE ||
           error == ECONNRESET;
}

// Milliseconds left to the deadline, rounded up so a wait never ends early.
int msLeft(Clock::time_point deadline) {
    auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) {
        return 0;
    }
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return static_cast<int>(std::min<decltype(ms)>(ms, 1 << 30));
}

}  // namespace

struct HidrawHandle::WriteSlot {
    enum class State {
        Free,
        Queued,   // waits for the worker
        Sending,  // inside the kernel's write
        Done,     // sent or failed; the caller takes the result
    };
    explicit WriteSlot(size_t length) : report(length, 0) {}

    std::vector<uint8_t> report;  // the worker's own padded copy
    State state = State::Free;
    bool abandoned = false;  // the caller gave up while the kernel held the report
    uint64_t ticket = 0;
    ssize_t written = -1;
    int error = 0;
};

std::unique_ptr<HidrawHandle> HidrawHandle::create(Setup setup) {
    HidDescriptorParseResult parsed =
        parseReportDescriptor(setup.descriptor.data(), setup.descriptor.size());
    int error = 0;
    if (!parsed.ok) {
        error = EBADMSG;
    } else if (setup.collectionIndex < 0 ||
               static_cast<size_t>(setup.collectionIndex) >= parsed.collections.size()) {
        error = ENODEV;
    }
    int cancelFd = -1;
    int stopFd = -1;
    if (error == 0) {
        cancelFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        stopFd = cancelFd < 0 ? -1 : ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (stopFd < 0) {
            error = errno;
        }
    }
    if (error != 0) {
        if (cancelFd >= 0) {
            ::close(cancelFd);
        }
        if (setup.fd >= 0) {
            ::close(setup.fd);
        }
        errno = error;
        return nullptr;
    }
    parsed.reportIdsUsed = parsed.reportIdsUsed || setup.numberedReports;
    setup.numberedReports = parsed.reportIdsUsed;
    HidCollection collection = parsed.collections[static_cast<size_t>(setup.collectionIndex)];
    return std::unique_ptr<HidrawHandle>(
        new HidrawHandle(std::move(setup), std::move(collection), cancelFd, stopFd));
}

HidrawHandle::HidrawHandle(Setup setup, HidCollection collection, int cancelFd, int stopFd)
    : setup_(std::move(setup)),
      collection_(std::move(collection)),
      inputLength_(collection_.caps().inputReportByteLength),
      outputLength_(collection_.caps().outputReportByteLength),
      cancelFd_(cancelFd),
      stopFd_(stopFd) {
    if (setup_.canWrite && outputLength_ > 0) {
        for (size_t i = 0; i < kInitialWriteSlots; ++i) {
            slots_.push_back(std::make_unique<WriteSlot>(outputLength_));
        }
    }
}

HidrawHandle::~HidrawHandle() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    queued_.notify_all();
    cancel();
    uint64_t one = 1;
    (void)!::write(stopFd_, &one, sizeof one);
    if (worker_.joinable()) {
        worker_.join();  // a write inside the kernel ends on its own (about 5 s at most)
    }
    if (setup_.fd >= 0) {
        ::close(setup_.fd);
    }
    ::close(cancelFd_);
    ::close(stopFd_);
}

int HidrawHandle::lastError() const {
    std::lock_guard lock(mutex_);
    return lastError_;
}

HidIoResult HidrawHandle::fail(HidIoResult result, int error) {
    std::lock_guard lock(mutex_);
    lastError_ = error;
    return result;
}

void HidrawHandle::cancel() {
    {
        std::lock_guard lock(mutex_);
        ++cancelGeneration_;
        staleReaders_ += currentReaders_;
        currentReaders_ = 0;
    }
    done_.notify_all();
    uint64_t one = 1;
    (void)!::write(cancelFd_, &one, sizeof one);
}

// The eventfd stays signalled until every read that started before the latest
// cancel has seen it; after that it is only a leftover that must not wake later
// reads.
void HidrawHandle::drainStaleCancelLocked() {
    if (staleReaders_ == 0) {
        uint64_t value;
        (void)!::read(cancelFd_, &value, sizeof value);
    }
}

bool HidrawHandle::wantsReport(const uint8_t* data, size_t length) const {
    if (!setup_.numberedReports) {
        return true;
    }
    const std::vector<uint8_t>& ids = collection_.reportIds(HidReportKind::Input);
    return length > 0 && std::find(ids.begin(), ids.end(), data[0]) != ids.end();
}

HidIoResult HidrawHandle::read(uint8_t* buffer, size_t length, size_t* transferred, int timeoutMs) {
    if (transferred) {
        *transferred = 0;
    }
    if (setup_.fd < 0 || !setup_.canRead) {
        return fail(HidIoResult::Failed, EBADF);
    }
    if (!buffer || inputLength_ == 0 || length < inputLength_) {
        return fail(HidIoResult::Failed, EINVAL);
    }
    const bool infinite = timeoutMs < 0;
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(infinite ? 0 : timeoutMs);

    uint64_t generation;
    {
        std::lock_guard lock(mutex_);
        generation = cancelGeneration_;
        ++currentReaders_;
    }
    struct Leave {
        HidrawHandle* self;
        uint64_t generation;
        ~Leave() {
            std::lock_guard lock(self->mutex_);
            if (generation == self->cancelGeneration_) {
                --self->currentReaders_;
            } else {
                --self->staleReaders_;
            }
            self->drainStaleCancelLocked();
        }
    } leave{this, generation};

    // The report goes straight into the caller's buffer, cut to this
    // collection's length: a longer one belongs to another collection and is
    // dropped anyway. Unnumbered reports get the 0 id in front: read behind it.
    uint8_t* into = setup_.numberedReports ? buffer : buffer + 1;
    size_t room = setup_.numberedReports ? inputLength_ : inputLength_ - 1u;
    uint8_t nothing[1];  // a collection without input data still takes its reports
    if (room == 0) {
        into = nothing;
        room = sizeof nothing;
    }
    while (true) {
        {
            std::lock_guard lock(mutex_);
            if (cancelGeneration_ != generation) {
                lastError_ = ECANCELED;
                return HidIoResult::Cancelled;
            }
        }
        pollfd fds[2] = {{setup_.fd, POLLIN, 0}, {cancelFd_, POLLIN, 0}};
        int ready = ::poll(fds, 2, infinite ? -1 : msLeft(deadline));
        if (ready < 0) {
            if (errno == EINTR) {
                continue;  // the deadline is absolute, the wait is recomputed
            }
            return fail(HidIoResult::Failed, errno);
        }
        {
            std::lock_guard lock(mutex_);
            if (cancelGeneration_ != generation) {
                lastError_ = ECANCELED;
                return HidIoResult::Cancelled;  // wins over a report that is also ready
            }
            if (fds[1].revents & POLLIN) {
                drainStaleCancelLocked();
            }
        }
        if (fds[0].revents & POLLIN) {
            ssize_t n = ::read(setup_.fd, into, room);
            if (n < 0) {
                int error = errno;
                if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR) {
                    continue;
                }
                return fail(isGone(error) ? HidIoResult::Disconnected : HidIoResult::Failed, error);
            }
            if (n == 0) {
                return fail(HidIoResult::Disconnected, ENODEV);  // end of file: the node is gone
            }
            size_t size = into == nothing ? 0 : static_cast<size_t>(n);
            if (!setup_.numberedReports) {
                buffer[0] = 0;
                ++size;
            }
            if (!wantsReport(buffer, size)) {
                continue;  // a report of another collection of this node
            }
            std::memset(buffer + size, 0, inputLength_ - size);
            if (transferred) {
                *transferred = inputLength_;
            }
            return fail(HidIoResult::Ok, 0);
        }
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            return fail(HidIoResult::Disconnected, ENODEV);
        }
        if (!infinite && msLeft(deadline) == 0 && !(fds[1].revents & POLLIN)) {
            return fail(HidIoResult::TimedOut, ETIMEDOUT);
        }
    }
}

HidIoResult HidrawHandle::write(const uint8_t* buffer, size_t length, size_t* transferred,
                                int timeoutMs) {
    if (transferred) {
        *transferred = 0;
    }
    if (setup_.fd < 0 || !setup_.canWrite) {
        return fail(HidIoResult::Failed, EBADF);
    }
    // Windows takes only reports of the output length; shorter ones are padded.
    if (!buffer || length == 0 || outputLength_ == 0 || length > outputLength_) {
        return fail(HidIoResult::Failed, EINVAL);
    }
    const bool infinite = timeoutMs < 0;
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(infinite ? 0 : timeoutMs);

    std::unique_lock lock(mutex_);
    const uint64_t generation = cancelGeneration_;
    if (!worker_.joinable()) {
        try {
            worker_ = std::thread([this] { workerLoop(); });
        } catch (const std::system_error& e) {
            lastError_ = e.code().value();
            return HidIoResult::Failed;
        }
    }
    WriteSlot* slot = freeSlotLocked();
    if (!slot) {
        lastError_ = ENOMEM;
        return HidIoResult::Failed;
    }
    std::memcpy(slot->report.data(), buffer, length);
    std::memset(slot->report.data() + length, 0, outputLength_ - length);
    slot->state = WriteSlot::State::Queued;
    slot->ticket = nextTicket_++;
    slot->written = -1;
    slot->error = 0;
    queued_.notify_one();

    auto finished = [&] {
        return slot->state == WriteSlot::State::Done || cancelGeneration_ != generation;
    };
    if (infinite) {
        done_.wait(lock, finished);
    } else {
        done_.wait_until(lock, deadline, finished);
    }
    if (slot->state == WriteSlot::State::Done) {
        slot->state = WriteSlot::State::Free;
        if (slot->written < 0) {
            lastError_ = slot->error;
            return isGone(slot->error) ? HidIoResult::Disconnected : HidIoResult::Failed;
        }
        if (transferred) {
            *transferred = std::min(static_cast<size_t>(slot->written), length);
        }
        lastError_ = 0;
        return HidIoResult::Ok;
    }
    if (slot->state == WriteSlot::State::Queued) {
        slot->state = WriteSlot::State::Free;  // not sent yet: dropped
    } else {
        slot->abandoned = true;  // inside the kernel: the worker frees it afterwards
    }
    if (cancelGeneration_ != generation) {
        lastError_ = ECANCELED;
        return HidIoResult::Cancelled;
    }
    lastError_ = ETIMEDOUT;
    return HidIoResult::TimedOut;
}

HidrawHandle::WriteSlot* HidrawHandle::freeSlotLocked() {
    for (auto& slot : slots_) {
        if (slot->state == WriteSlot::State::Free) {
            return slot.get();
        }
    }
    // Every slot is in use (a write stuck in the kernel, or writes from several
    // threads at once): one more, kept for later writes.
    try {
        slots_.push_back(std::make_unique<WriteSlot>(outputLength_));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return slots_.back().get();
}

HidrawHandle::WriteSlot* HidrawHandle::nextQueuedLocked() {
    WriteSlot* next = nullptr;
    for (auto& slot : slots_) {
        if (slot->state == WriteSlot::State::Queued && (!next || slot->ticket < next->ticket)) {
            next = slot.get();
        }
    }
    return next;
}

void HidrawHandle::workerLoop() {
    // Signals belong to the application's threads; a write to a vanished peer
    // must come back as EPIPE, not raise SIGPIPE.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    pthread_setname_np(pthread_self(), "qm-hid-write");

    std::unique_lock lock(mutex_);
    while (true) {
        queued_.wait(lock, [this] { return stopping_ || nextQueuedLocked() != nullptr; });
        if (stopping_) {
            return;
        }
        WriteSlot* slot = nextQueuedLocked();
        slot->state = WriteSlot::State::Sending;
        lock.unlock();
        sendReport(*slot);
        lock.lock();
        if (slot->abandoned) {
            slot->abandoned = false;
            slot->state = WriteSlot::State::Free;
        } else {
            slot->state = WriteSlot::State::Done;
            done_.notify_all();
        }
    }
}

void HidrawHandle::sendReport(WriteSlot& slot) {
    while (true) {
        ssize_t n = ::write(setup_.fd, slot.report.data(), slot.report.size());
        if (n >= 0) {
            slot.written = n;
            return;
        }
        int error = errno;
        if (error == EINTR) {
            continue;
        }
        if (error != EAGAIN && error != EWOULDBLOCK) {
            slot.error = error;
            return;
        }
        // The node is non-blocking; wait until it takes the report or the handle closes.
        pollfd fds[2] = {{setup_.fd, POLLOUT, 0}, {stopFd_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) {
            slot.error = errno;
            return;
        }
        if (fds[1].revents & POLLIN) {
            slot.error = ECANCELED;
            return;
        }
    }
}

}  // namespace qm::platform
