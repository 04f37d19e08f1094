/*
 * Takes output reports written to an emulated keyboard, runs command frames through its firmware
 * model and queues the answers on the open ports. A write waits out its delay, then
 * receiveLocked() hands the frame to the firmware; if stored memories may have changed, the
 * transfer goes back to write(), which saves it and only then lets the answer out. Delayed work
 * runs from a timer queue and is dropped once the keyboard has joined or left the bus. mutex_
 * guards the shared state, functions ending in Locked need it held, and file saves run without it.
 */
#include "sim/SimKeyboard.h"

#include <cerrno>
#include <filesystem>

#include "platform/FileLock.h"
#include "platform/FileProblems.h"
#include "sim/FirmwareStateFile.h"
#include "sim/SimPort.h"

namespace qm::sim {

using platform::HidIoResult;

namespace {

// Another process holds the state file's lock only while it reads and writes
// the file: a few milliseconds.
constexpr auto kStateLockWait = std::chrono::seconds(5);

// A negative time-out means no deadline at all, and 0 gives a deadline that has already been
// reached.
std::optional<std::chrono::steady_clock::time_point> deadlineFor(int timeoutMs) {
    if (timeoutMs < 0) {
        return std::nullopt;
    }
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
}

// Turns the reason a wait ended into a result and leaves the matching errno value in the port.
// Elapsed falls out of the switch and counts as a time-out, so a caller whose wait ended on
// purpose must not come here.
HidIoResult ioResultOf(SimPort::Wake wake, SimPort& port) {
    switch (wake) {
        case SimPort::Wake::Cancelled:
            port.lastError = ECANCELED;
            return HidIoResult::Cancelled;
        case SimPort::Wake::Disconnected:
            port.lastError = ENODEV;
            return HidIoResult::Disconnected;
        case SimPort::Wake::Elapsed:
            break;
    }
    port.lastError = ETIMEDOUT;
    return HidIoResult::TimedOut;
}

}  // namespace

SimKeyboard::SimKeyboard(Variant variant, std::string name)
    : variant_(variant), name_(std::move(name)), firmware_(variant) {}

SimKeyboard::~SimKeyboard() {
    // Timer tasks lock mutex_ and use this object, so they are stopped before anything else is
    // taken down. A bracket whose save was still waiting in the queue is picked up by unplug(),
    // which saves even when the keyboard has already left the bus.
    timers_.stop();
    // Every change was saved when it was made; only a bracket cut short by
    // leaving the bus may still wait for its save.
    unplug();
    saveAbandonedBracket();
}

platform::HidAttributes SimKeyboard::attributes() const {
    const KeyboardVariant& v = keyboardVariant(variant_);
    return {v.vendorId, v.productId, v.version};
}

// With the name "a", ids 0c45 and 5004 and the command interface this gives
// "sim:a#vid_0c45&pid_5004&mi_01".
std::string SimKeyboard::path(SimInterface kind) const {
    const KeyboardVariant& v = keyboardVariant(variant_);
    return "sim:" + name_ + "#" + simInterfaceSuffix(v.vendorId, v.productId, kind);
}

// ---- the bus

void SimKeyboard::plug() {
    std::lock_guard<std::mutex> lock(mutex_);
    plugLocked();
}

void SimKeyboard::unplug() {
    {
        // The lock ends with this block because saveAbandonedBracket() takes mutex_ itself, and
        // the mutex is not recursive.
        std::lock_guard<std::mutex> lock(mutex_);
        unplugLocked();
    }
    saveAbandonedBracket();
}

bool SimKeyboard::plugged() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return plugged_;
}

// The callback runs with mutex_ held, so it must not call a method of this keyboard that locks;
// that would deadlock.
void SimKeyboard::setBusChangeAnnouncer(std::function<void()> announce) {
    std::lock_guard<std::mutex> lock(mutex_);
    announceBusChange_ = std::move(announce);
}

void SimKeyboard::plugLocked() {
    if (plugged_) {
        return;
    }
    plugged_ = true;
    // Tasks scheduled earlier compare this number when they fall due, so an answer from before a
    // replug cannot turn up after it.
    ++generation_;
    if (announceBusChange_) {
        announceBusChange_();
    }
}

void SimKeyboard::unplugLocked() {
    if (!plugged_) {
        return;
    }
    plugged_ = false;
    ++generation_;
    // What the bracket wrote stays in the memories: it is saved like a finished one.
    if (bracketBase_) {
        // The copy of the firmware has to be taken before powerCycle() below. `then` stays empty,
        // since no answer follows a bracket that was cut short.
        abandoned_ = FinishedTransfer{std::move(*bracketBase_), firmware_, {}};
        bracketBase_.reset();
    }
    firmware_.powerCycle();
    for (auto& [kind, ports] : ports_) {
        for (auto& port : ports) {
            // The handles share ownership of their ports, so a transfer still blocked on one keeps
            // a valid object after the map is emptied.
            port->disconnect();
        }
    }
    ports_.clear();
    // detach() returns early for a handle whose port list went with an unplug, so exclusivity must
    // be dropped here or the next open after a replug would get EBUSY.
    exclusive_.clear();
    if (announceBusChange_) {
        announceBusChange_();
    }
}

// Returns null with *error set to ENODEV or EBUSY; on success *error is left as it was.
// Exclusivity works both ways: an exclusive port keeps out later opens of that interface, and an
// exclusive open fails while another port is there.
std::shared_ptr<SimPort> SimKeyboard::attach(SimInterface kind, const platform::HidOpenFlags& flags,
                                             int* error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!plugged_) {
        *error = ENODEV;
        return nullptr;
    }
    auto& ports = ports_[kind];
    if (exclusive_[kind] || (flags.exclusive && !ports.empty())) {
        *error = EBUSY;
        return nullptr;
    }
    auto port = std::make_shared<SimPort>(kind, flags.read, flags.write);
    ports.push_back(port);
    // This cannot clear another handle's claim: the check above has already turned the caller away
    // if one existed.
    exclusive_[kind] = flags.exclusive;
    return port;
}

void SimKeyboard::detach(const std::shared_ptr<SimPort>& port) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = ports_.find(port->kind);
    if (it == ports_.end()) {
        return;  // already gone with an unplug
    }
    std::erase(it->second, port);
    // An exclusive port is the only one in its list, so an empty list also means that the claim
    // has ended. A port from before a replug is not found in the new list, and erasing it changes
    // nothing.
    if (it->second.empty()) {
        exclusive_[port->kind] = false;
    }
}

// ---- timing and faults

void SimKeyboard::setReportDelay(std::chrono::microseconds delay) {
    std::lock_guard<std::mutex> lock(mutex_);
    reportDelay_ = delay < std::chrono::microseconds::zero() ? Clock::duration::zero() : delay;
}

void SimKeyboard::setBootReturnDelay(std::chrono::milliseconds delay) {
    std::lock_guard<std::mutex> lock(mutex_);
    bootReturnDelay_ = delay;
}

void SimKeyboard::dropAnswers(int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    dropAnswers_ = count;
}

// Uses the same counter as dropAnswers() and replaces its value: k = 3 loses two answers and lets
// the third through, while k = 1 or less loses none.
void SimKeyboard::answerOnlyWrite(int k) {
    std::lock_guard<std::mutex> lock(mutex_);
    dropAnswers_ = k > 0 ? k - 1 : 0;
}

void SimKeyboard::answerLate(std::chrono::milliseconds by, int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    lateBy_ = by;
    lateCount_ = count;
}

void SimKeyboard::failWrites(int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    failWrites_ = count;
}

void SimKeyboard::stallWrites(int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    stallWrites_ = count;
}

void SimKeyboard::rejectNext(int count, uint8_t status) {
    std::lock_guard<std::mutex> lock(mutex_);
    rejectCount_ = count;
    rejectStatus_ = status;
}

void SimKeyboard::rejectCommand(uint8_t command, uint8_t status) {
    std::lock_guard<std::mutex> lock(mutex_);
    rejectCommands_[command] = status;
}

// With a count of 2 the first frame lowers the counter to 1, and the second brings it to 0 and
// makes the keyboard leave. A count of 0 or less never triggers.
void SimKeyboard::unplugAfterFrames(int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    unplugAfter_ = count;
}

// The report delay and the boot return delay are settings rather than faults and stay as they are.
// The reject status may stay too, as it is read only while rejectCount_ is above 0.
void SimKeyboard::clearFaults() {
    std::lock_guard<std::mutex> lock(mutex_);
    dropAnswers_ = 0;
    lateCount_ = 0;
    lateBy_ = {};
    failWrites_ = 0;
    stallWrites_ = 0;
    rejectCount_ = 0;
    rejectCommands_.clear();
    unplugAfter_ = 0;
}

// ---- the log

std::vector<SimLogEntry> SimKeyboard::log() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
}

// Frames are logged on arrival, so rejected ones and those whose answer gets lost are included.
// Writes ended by failWrites() or stallWrites() never arrive and are absent.
std::vector<Frame> SimKeyboard::framesReceived() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Frame> frames;
    for (const SimLogEntry& e : log_) {
        if (e.direction == SimLogEntry::Direction::ToKeyboard) {
            frames.push_back(e.bytes);
        }
    }
    return frames;
}

void SimKeyboard::clearLog() {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.clear();
}

// ---- transfers

HidIoResult SimKeyboard::write(SimPort& port, const uint8_t* buffer, size_t length,
                               size_t* transferred, int timeoutMs) {
    *transferred = 0;
    // The write goes through checks, faults, the delay and then the firmware. *transferred stays 0
    // unless the report is taken, and then it counts the padded report, not the caller's length.
    const SimInterfaceInfo& info = simInterface(port.kind);
    if (!port.writable) {
        port.lastError = EBADF;
        return HidIoResult::Failed;
    }
    // The first byte must be the report id, which is 0 for an unnumbered report. An interface
    // without an output report refuses every write here.
    if (buffer == nullptr || length == 0 || info.outputReportLength == 0 ||
        length > info.outputReportLength || buffer[0] != info.outputReportId) {
        port.lastError = EINVAL;
        return HidIoResult::Failed;
    }
    // Short reports are zero-padded to the report length, as the hidraw backend does.
    std::vector<uint8_t> report(info.outputReportLength, 0);
    std::copy_n(buffer, length, report.begin());
    const auto deadline = deadlineFor(timeoutMs);

    uint64_t cancelGeneration = 0;
    {
        std::lock_guard<std::mutex> portLock(port.mutex);
        // Noted before the faults are looked at, so that a cancel arriving between here and the
        // wait differs from the number handed to waitUntil().
        cancelGeneration = port.cancelGeneration;
    }
    bool stall = false;
    Clock::duration delay{};
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!plugged_ || port.disconnected) {
            port.lastError = ENODEV;
            return HidIoResult::Disconnected;
        }
        // Failing comes before stalling, so a failed write does not use up a stall. Positive
        // counts go down by one per write; negative ones stay until clearFaults().
        if (failWrites_ != 0) {
            failWrites_ = failWrites_ > 0 ? failWrites_ - 1 : failWrites_;
            port.lastError = EIO;
            return HidIoResult::Failed;
        }
        if (stallWrites_ != 0) {
            stallWrites_ = stallWrites_ > 0 ? stallWrites_ - 1 : stallWrites_;
            stall = true;
        }
        delay = reportDelay_;
    }
    {
        // Only the port's lock is held while waiting. Keeping mutex_ would block the timers and
        // every other call on the keyboard for as long as the wait lasts.
        std::unique_lock<std::mutex> portLock(port.mutex);
        if (stall) {
            // The endpoint never takes the report; only the time-out ends the wait.
            return ioResultOf(port.waitUntil(portLock, deadline, cancelGeneration), port);
        }
        if (delay > Clock::duration::zero()) {
            const auto done = Clock::now() + delay;
            // Elapsed alone does not tell whether the report went through or the caller's time ran
            // out, so this flag decides. With a 1 ms delay, a time-out of 0 ends as TimedOut and
            // the firmware never sees the frame; a time-out of 20 ms lets it pass after 1 ms.
            const bool timesOutFirst = deadline && *deadline < done;
            const SimPort::Wake wake = port.waitUntil(
                portLock, timesOutFirst ? deadline : std::optional(done), cancelGeneration);
            if (wake != SimPort::Wake::Elapsed || timesOutFirst) {
                return ioResultOf(wake, port);
            }
        }
    }
    std::unique_lock<std::mutex> lock(mutex_);
    // Checked again because mutex_ was free during the wait and the keyboard may have left the
    // bus.
    if (!plugged_ || port.disconnected) {
        port.lastError = ENODEV;
        return HidIoResult::Disconnected;
    }
    *transferred = report.size();
    port.lastError = 0;
    // Reports to other interfaces are accepted and have no further effect.
    if (port.kind == SimInterface::Command) {
        Frame frame{};
        std::copy(report.begin(), report.end(), frame.begin());
        std::optional<FinishedTransfer> finished = receiveLocked(frame);
        if (finished) {
            // Saved before the answer goes out: once the host has its answer,
            // every other process sees what the transfer changed.
            lock.unlock();
            saveTransfer(*finished);
            lock.lock();
            // `then` is empty when the frame sent the keyboard into its boot loader, which gives
            // no answer.
            if (finished->then) {
                finished->then();
            }
        }
    }
    return HidIoResult::Ok;
}

// The task runs with mutex_ held, so it may call Locked functions but nothing that locks by
// itself. It is silently dropped if the keyboard has joined or left the bus since it was
// scheduled.
void SimKeyboard::scheduleLocked(Clock::time_point due, std::function<void()> task) {
    const uint64_t generation = generation_;
    timers_.post(due, [this, generation, task = std::move(task)] {
        std::lock_guard<std::mutex> lock(mutex_);
        if (generation_ == generation) {
            task();
        }
    });
}

// Returns a transfer to be saved, with the answer packed in its `then`, or nothing when the answer
// has already been sent or scheduled here.
std::optional<SimKeyboard::FinishedTransfer> SimKeyboard::receiveLocked(const Frame& frame) {
    const auto now = Clock::now();
    log_.push_back({SimLogEntry::Direction::ToKeyboard, frame, now});

    // A frame outside a bracket starts a transfer: first the memories as the
    // other processes left them.
    const bool inBracketBefore = firmware_.inBracket();
    std::optional<KeyboardFirmware> before;
    // Inside a bracket the file is not read, since that would change the memories halfway through
    // the host's transfer. Without a state file `before` stays empty, no transfer is ever
    // returned, and answers go out directly.
    if (!stateFile_.empty() && !inBracketBefore) {
        syncFromFileLocked();
        before = firmware_;
    }

    FirmwareReply reply;
    const uint8_t command = frame[wire::kOffCommand];
    // A rejected frame never reaches the firmware, so neither the memories nor the bracket state
    // change. The counted rejection goes first and uses up its count even for a command that has a
    // rejection of its own.
    if (rejectCount_ > 0) {
        --rejectCount_;
        reply.answered = true;
        reply.answer = KeyboardFirmware::rejection(frame, rejectStatus_);
    } else if (auto it = rejectCommands_.find(command); it != rejectCommands_.end()) {
        reply.answered = true;
        reply.answer = KeyboardFirmware::rejection(frame, it->second);
    } else {
        reply = firmware_.handle(frame);
    }

    std::optional<FinishedTransfer> finished;
    // `before` exists only if no bracket was open when the frame came in, so an open one now means
    // that this frame opened it. The old memories are then kept until the close, when the whole
    // bracket becomes one transfer; a write outside a bracket is a transfer by itself.
    if (before && firmware_.inBracket()) {
        bracketBase_ = std::move(before);  // CMD_BEGIN
    } else if (reply.closedBracket && bracketBase_) {
        finished = FinishedTransfer{std::move(*bracketBase_), firmware_, {}};
        bracketBase_.reset();
    } else if (before && reply.wrote) {
        finished = FinishedTransfer{std::move(*before), firmware_, {}};
    }

    if (reply.enterBoot) {
        unplugLocked();
        if (bootReturnDelay_.count() >= 0) {
            // Must come after unplugLocked(), which changes the generation: scheduled earlier, the
            // return would be dropped. For the same reason a plug() by hand in the meantime
            // cancels it.
            scheduleLocked(now + bootReturnDelay_, [this] { plugLocked(); });
        }
        // An open bracket was set aside by unplugLocked(); handing it to write() gets it saved at
        // once. The reset is needed because a moved-from optional still holds a value.
        if (abandoned_) {
            finished = std::move(abandoned_);
            abandoned_.reset();
        }
        return finished;
    }

    bool answer = reply.answered;
    // Only frames that would be answered use up a drop, whereas the late and unplug counters below
    // go down with each frame that gets this far.
    if (answer && dropAnswers_ > 0) {
        --dropAnswers_;
        answer = false;
    }
    // Counted from the frame's arrival: a 1 ms delay with an answer made 50 ms late is due after
    // 51 ms.
    Clock::time_point due = now + reportDelay_;
    if (lateCount_ > 0) {
        --lateCount_;
        due += lateBy_;
    }
    const bool leaveAfter = unplugAfter_ > 0 && --unplugAfter_ == 0;

    // The answer and what follows it; after the save when there is one.
    auto respond = [this, answer, due, leaveAfter, answerFrame = reply.answer] {
        // Judged when respond runs, not when it is built, so a save that outlasts the delay makes
        // the answer due at once. Everything is captured by value because this may run after
        // receiveLocked() has returned.
        const bool immediate = due <= Clock::now();
        if (answer) {
            if (immediate) {
                deliverAnswerLocked(answerFrame);
            } else {
                scheduleLocked(due, [this, answerFrame] { deliverAnswerLocked(answerFrame); });
            }
        }
        if (leaveAfter) {
            if (immediate) {
                unplugLocked();
                // mutex_ is held here and saveAbandonedBracket() locks it, so the save goes to the
                // timer queue. It is posted directly because a task from scheduleLocked() would
                // hold the lock as well.
                timers_.post(Clock::now(), [this] { saveAbandonedBracket(); });
            } else {
                scheduleLocked(due, [this] {
                    unplugLocked();
                    timers_.post(Clock::now(), [this] { saveAbandonedBracket(); });
                });
            }
        }
    };
    if (finished) {
        finished->then = respond;
    } else {
        respond();
    }
    return finished;
}

// Logged at delivery, so a dropped answer never shows up in the log and a late one carries its
// late time.
void SimKeyboard::deliverAnswerLocked(const Frame& answer) {
    log_.push_back({SimLogEntry::Direction::FromKeyboard, answer, Clock::now()});
    deliverLocked(SimInterface::Command, std::vector<uint8_t>(answer.begin(), answer.end()));
}

void SimKeyboard::deliverLocked(SimInterface kind, const std::vector<uint8_t>& report) {
    auto it = ports_.find(kind);
    if (it == ports_.end()) {
        return;  // nobody listens: nothing is queued, as with hidraw
    }
    for (auto& port : it->second) {
        if (port->readable) {
            port->push(report);
        }
    }
}

// ---- keyboard-side actions

void SimKeyboard::raiseEventLocked(uint16_t code) {
    // Code 0x0401 is sent as {0, 0x01, 0x04}. With a 1 ms delay the press arrives after 1 ms and
    // the release after 2 ms; with no delay both are queued before this returns.
    if (!plugged_) {
        return;
    }
    const std::vector<uint8_t> press{0, static_cast<uint8_t>(code & 0xFF),
                                     static_cast<uint8_t>(code >> 8)};
    const std::vector<uint8_t> release{0, 0, 0};
    const auto due = Clock::now() + reportDelay_;
    if (reportDelay_ <= Clock::duration::zero()) {
        deliverLocked(SimInterface::Event, press);
        deliverLocked(SimInterface::Event, release);
        return;
    }
    scheduleLocked(due, [this, press] { deliverLocked(SimInterface::Event, press); });
    scheduleLocked(due + reportDelay_,
                   [this, release] { deliverLocked(SimInterface::Event, release); });
}

void SimKeyboard::changeLightingOnKeyboard(size_t field, uint8_t value) {
    std::optional<FinishedTransfer> finished;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!plugged_) {
            return;
        }
        // Kept separately because an empty result from changeOnKeyboardLocked() can also mean an
        // open bracket or no state file, and in those cases the event must still be raised.
        bool changed = false;
        finished = changeOnKeyboardLocked([&](KeyboardFirmware& fw) {
            changed = fw.changeLighting(field, value);
            return changed;
        });
        if (!changed) {
            return;
        }
        raiseEventLocked(wire::event::LightingChanged);
    }
    if (finished) {
        saveTransfer(*finished);
    }
}

void SimKeyboard::cycleModeOnKeyboard() {
    std::optional<FinishedTransfer> finished;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!plugged_) {
            return;
        }
        finished = changeOnKeyboardLocked([](KeyboardFirmware& fw) {
            fw.cycleMode();
            return true;
        });
        raiseEventLocked(wire::event::LightingChanged);
    }
    if (finished) {
        saveTransfer(*finished);
    }
}

void SimKeyboard::factoryResetOnKeyboard() {
    std::optional<FinishedTransfer> finished;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!plugged_) {
            return;
        }
        finished = changeOnKeyboardLocked([](KeyboardFirmware& fw) {
            fw.factoryReset();
            return true;
        });
        raiseEventLocked(wire::event::FactoryReset);
    }
    if (finished) {
        saveTransfer(*finished);
    }
}

void SimKeyboard::trayEvent(bool on) {
    sendEvent(on ? wire::event::TrayOn : wire::event::TrayOff);
}

// Sends the code without touching the memories; nothing is sent while the keyboard is off the bus.
void SimKeyboard::sendEvent(uint16_t code) {
    std::lock_guard<std::mutex> lock(mutex_);
    raiseEventLocked(code);
}

// ---- memories and persistence

KeyboardFirmware SimKeyboard::firmware() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return firmware_;
}

// Works while unplugged too and raises no event. `change` runs with mutex_ held, so it must not
// call locking methods of this keyboard.
void SimKeyboard::withFirmware(const std::function<void(KeyboardFirmware&)>& change) {
    std::optional<FinishedTransfer> finished;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finished = changeOnKeyboardLocked([&](KeyboardFirmware& fw) {
            change(fw);
            return true;
        });
    }
    if (finished) {
        saveTransfer(*finished);
    }
}

// Two missing files count as equal whatever the other fields hold. Device and inode tell a
// replaced file from the old one even if size and times match.
bool SimKeyboard::FileStamp::operator==(const FileStamp& o) const {
    if (exists != o.exists) {
        return false;
    }
    return !exists || (dev == o.dev && ino == o.ino && size == o.size &&
                       mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec &&
                       ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec);
}

// Any failure of stat(), not just a missing file, gives a stamp with exists = false.
SimKeyboard::FileStamp SimKeyboard::stampOf(const std::string& path) {
    FileStamp stamp;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        stamp = FileStamp{true, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    }
    return stamp;
}

void SimKeyboard::setStateFile(std::string path) {
    std::lock_guard<std::mutex> lock(mutex_);
    stateFile_ = std::move(path);
    // An empty stamp matches no existing file, so the next transfer reads the file even if
    // loadState() is never called.
    fileStamp_ = FileStamp{};
    saveFailed_ = false;
}

bool SimKeyboard::stateSaveFailed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return saveFailed_;
}

bool SimKeyboard::loadState() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stateFile_.empty()) {
        return false;
    }
    KeyboardFirmware loaded(variant_);
    const FirmwareStateRead read = readFirmwareState(loaded, stateFile_);
    firmware_ = loaded;  // factory state unless the file was read
    // Stamped even when the file could not be used, so the next transfer does not read and report
    // the same file again.
    fileStamp_ = stampOf(stateFile_);
    if (read.outcome == FirmwareStateRead::Outcome::Unreadable ||
        read.outcome == FirmwareStateRead::Outcome::Damaged) {
        platform::reportFileProblem(read.problem +
                                    "; the emulated keyboard starts from its factory state "
                                    "and does not write over the file");
    }
    return read.outcome == FirmwareStateRead::Outcome::Loaded;
}

void SimKeyboard::syncFromFileLocked() {
    // Taken before the read: if the file is replaced in between, the older stamp no longer matches
    // and the next sync reads again.
    const FileStamp now = stampOf(stateFile_);
    if (now == fileStamp_) {
        return;
    }
    // Saves replace the file whole, so a read never sees half of one.
    KeyboardFirmware loaded(variant_);
    const FirmwareStateRead read = readFirmwareState(loaded, stateFile_);
    fileStamp_ = now;
    switch (read.outcome) {
        case FirmwareStateRead::Outcome::Loaded:
            copyStoredMemories(loaded, firmware_);
            break;
        case FirmwareStateRead::Outcome::Missing:
            break;  // removed: what this process holds is the keyboard
        case FirmwareStateRead::Outcome::Unreadable:
        case FirmwareStateRead::Outcome::Damaged:
            platform::reportFileProblem(read.problem +
                                        "; the emulated keyboard keeps what it holds in "
                                        "memory and does not write over the file");
            break;
    }
}

std::optional<SimKeyboard::FinishedTransfer> SimKeyboard::changeOnKeyboardLocked(
    const std::function<bool(KeyboardFirmware&)>& change) {
    // In an open bracket the memories from its beginning are already held, so this change becomes
    // part of the difference saved at the close.
    if (firmware_.inBracket() || stateFile_.empty()) {
        change(firmware_);  // part of the host's open transfer, saved at its end
        return std::nullopt;
    }
    // Has to come before the copy, or changes made by other processes would count as part of this
    // one.
    syncFromFileLocked();
    KeyboardFirmware before = firmware_;
    if (!change(firmware_)) {
        return std::nullopt;
    }
    return FinishedTransfer{std::move(before), firmware_, {}};
}

// Taking the bracket out under the lock lets several callers come here: the first one saves it and
// the others find nothing.
void SimKeyboard::saveAbandonedBracket() {
    std::optional<FinishedTransfer> abandoned;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        abandoned.swap(abandoned_);
    }
    if (abandoned) {
        saveTransfer(*abandoned);
    }
}

void SimKeyboard::saveTransfer(const FinishedTransfer& transfer) {
    if (!storedMemoriesDiffer(transfer.before, transfer.after)) {
        return;  // a transfer that only read: nothing to save
    }
    // Taken before mutex_, which is then held only for short stretches, so frames are still
    // handled while this waits up to five seconds for the file lock. The caller must not hold
    // mutex_.
    std::lock_guard<std::mutex> saving(saveMutex_);
    std::string path;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        path = stateFile_;
    }
    if (path.empty()) {
        return;
    }
    auto failed = [this](const std::string& text) {
        platform::reportFileProblem(text);
        std::lock_guard<std::mutex> lock(mutex_);
        saveFailed_ = true;
    };
    // The per-user folder may not be there yet on the first save.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    platform::FileLock fileLock;
    // The lock sits on a file of its own because each save replaces the state file, and a lock on
    // the replaced file would no longer keep anyone out.
    if (fileLock.acquire(path + ".lock", kStateLockWait,
                         platform::FileLock::noteForThisProcess()) !=
        platform::FileLock::State::Acquired) {
        failed(path + ".lock: cannot lock the emulated keyboard's memory" +
               (fileLock.holderNote().empty() ? std::string()
                                              : " (held by " + fileLock.holderNote() + ")") +
               "; a change was not saved");
        return;
    }
    // The file as it is now, with the bytes this transfer changed laid over it.
    KeyboardFirmware merged(variant_);
    const FirmwareStateRead read = readFirmwareState(merged, path);
    switch (read.outcome) {
        case FirmwareStateRead::Outcome::Loaded:
            // If this transfer changed one byte and another process has since saved a different
            // one, both survive. Where both changed the same byte, this transfer wins.
            applyStoredChanges(transfer.before, transfer.after, merged);
            break;
        case FirmwareStateRead::Outcome::Missing:
            merged = transfer.after;
            break;
        case FirmwareStateRead::Outcome::Unreadable:
        case FirmwareStateRead::Outcome::Damaged:
            failed(read.problem +
                   "; not written over: the emulated keyboard's changes are "
                   "kept in memory only");
            return;
    }
    const platform::AtomicWriteResult written = writeFirmwareState(merged, path);
    if (!written) {
        failed(written.describe(path) + " (the emulated keyboard's memory was not saved)");
        return;
    }
    // What other processes changed meanwhile is this keyboard's memory too.
    std::lock_guard<std::mutex> lock(mutex_);
    // The difference between `after` and the merged file is what others changed. It is laid over
    // the live memories rather than assigned, because further frames may have changed them while
    // mutex_ was free.
    applyStoredChanges(transfer.after, merged, firmware_);
    if (bracketBase_) {
        // An open bracket's starting point gets the same bytes; otherwise they would look like the
        // bracket's own changes when it closes.
        applyStoredChanges(transfer.after, merged, *bracketBase_);
    }
    // Remembering our own save keeps the next sync from reading it back as if another process had
    // written it.
    fileStamp_ = stampOf(path);
}

}  // namespace qm::sim
