#include "sim/SimKeyboard.h"

#include <cerrno>

#include "sim/FirmwareStateFile.h"
#include "sim/SimPort.h"

namespace qm::sim {

using platform::HidIoResult;

namespace {

// Writes outside a bracket are saved once the host has been quiet this long.
constexpr auto kLooseWriteSaveDelay = std::chrono::milliseconds(250);

std::optional<std::chrono::steady_clock::time_point> deadlineFor(int timeoutMs) {
    if (timeoutMs < 0) {
        return std::nullopt;
    }
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
}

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
    timers_.stop();
    unplug();
    saveState();
}

platform::HidAttributes SimKeyboard::attributes() const {
    const KeyboardVariant& v = keyboardVariant(variant_);
    return {v.vendorId, v.productId, v.version};
}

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
    std::lock_guard<std::mutex> lock(mutex_);
    unplugLocked();
}

bool SimKeyboard::plugged() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return plugged_;
}

void SimKeyboard::setBusChangeAnnouncer(std::function<void()> announce) {
    std::lock_guard<std::mutex> lock(mutex_);
    announceBusChange_ = std::move(announce);
}

void SimKeyboard::plugLocked() {
    if (plugged_) {
        return;
    }
    plugged_ = true;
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
    firmware_.powerCycle();
    for (auto& [kind, ports] : ports_) {
        for (auto& port : ports) {
            port->disconnect();
        }
    }
    ports_.clear();
    exclusive_.clear();
    if (announceBusChange_) {
        announceBusChange_();
    }
}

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

void SimKeyboard::unplugAfterFrames(int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    unplugAfter_ = count;
}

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
    const SimInterfaceInfo& info = simInterface(port.kind);
    if (!port.writable) {
        port.lastError = EBADF;
        return HidIoResult::Failed;
    }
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
        std::unique_lock<std::mutex> portLock(port.mutex);
        if (stall) {
            // The endpoint never takes the report; only the time-out ends the wait.
            return ioResultOf(port.waitUntil(portLock, deadline, cancelGeneration), port);
        }
        if (delay > Clock::duration::zero()) {
            const auto done = Clock::now() + delay;
            const bool timesOutFirst = deadline && *deadline < done;
            const SimPort::Wake wake = port.waitUntil(
                portLock, timesOutFirst ? deadline : std::optional(done), cancelGeneration);
            if (wake != SimPort::Wake::Elapsed || timesOutFirst) {
                return ioResultOf(wake, port);
            }
        }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (!plugged_ || port.disconnected) {
        port.lastError = ENODEV;
        return HidIoResult::Disconnected;
    }
    *transferred = report.size();
    port.lastError = 0;
    if (port.kind == SimInterface::Command) {
        Frame frame{};
        std::copy(report.begin(), report.end(), frame.begin());
        receiveLocked(frame);
    }
    return HidIoResult::Ok;
}

void SimKeyboard::scheduleLocked(Clock::time_point due, std::function<void()> task) {
    const uint64_t generation = generation_;
    timers_.post(due, [this, generation, task = std::move(task)] {
        std::lock_guard<std::mutex> lock(mutex_);
        if (generation_ == generation) {
            task();
        }
    });
}

void SimKeyboard::receiveLocked(const Frame& frame) {
    const auto now = Clock::now();
    log_.push_back({SimLogEntry::Direction::ToKeyboard, frame, now});

    FirmwareReply reply;
    const uint8_t command = frame[wire::kOffCommand];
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

    if (reply.enterBoot) {
        unplugLocked();
        if (bootReturnDelay_.count() >= 0) {
            scheduleLocked(now + bootReturnDelay_, [this] { plugLocked(); });
        }
        scheduleSaveLocked(now);
        return;
    }

    bool answer = reply.answered;
    if (answer && dropAnswers_ > 0) {
        --dropAnswers_;
        answer = false;
    }
    Clock::time_point due = now + reportDelay_;
    if (lateCount_ > 0) {
        --lateCount_;
        due += lateBy_;
    }
    const bool leaveAfter = unplugAfter_ > 0 && --unplugAfter_ == 0;
    const bool immediate = due <= now;

    if (answer) {
        if (immediate) {
            deliverAnswerLocked(reply.answer);
        } else {
            scheduleLocked(due, [this, a = reply.answer] { deliverAnswerLocked(a); });
        }
    }
    if (reply.closedBracket) {
        scheduleSaveLocked(due);
    } else if (reply.wrote && !firmware_.inBracket()) {
        scheduleSaveLocked(now + kLooseWriteSaveDelay);
    }
    if (leaveAfter) {
        if (immediate) {
            unplugLocked();
        } else {
            scheduleLocked(due, [this] { unplugLocked(); });
        }
    }
}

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
    std::lock_guard<std::mutex> lock(mutex_);
    if (!plugged_ || !firmware_.changeLighting(field, value)) {
        return;
    }
    raiseEventLocked(wire::event::LightingChanged);
    scheduleSaveLocked(Clock::now());
}

void SimKeyboard::cycleModeOnKeyboard() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!plugged_) {
        return;
    }
    firmware_.cycleMode();
    raiseEventLocked(wire::event::LightingChanged);
    scheduleSaveLocked(Clock::now());
}

void SimKeyboard::factoryResetOnKeyboard() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!plugged_) {
        return;
    }
    firmware_.factoryReset();
    raiseEventLocked(wire::event::FactoryReset);
    scheduleSaveLocked(Clock::now());
}

void SimKeyboard::trayEvent(bool on) {
    sendEvent(on ? wire::event::TrayOn : wire::event::TrayOff);
}

void SimKeyboard::sendEvent(uint16_t code) {
    std::lock_guard<std::mutex> lock(mutex_);
    raiseEventLocked(code);
}

// ---- memories and persistence

KeyboardFirmware SimKeyboard::firmware() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return firmware_;
}

void SimKeyboard::withFirmware(const std::function<void(KeyboardFirmware&)>& change) {
    std::lock_guard<std::mutex> lock(mutex_);
    change(firmware_);
}

void SimKeyboard::setStateFile(std::string path) {
    std::lock_guard<std::mutex> lock(mutex_);
    stateFile_ = std::move(path);
}

void SimKeyboard::scheduleSaveLocked(Clock::time_point due) {
    if (stateFile_.empty() || savePending_) {
        return;
    }
    savePending_ = true;
    // Not tied to the plug generation: what was written must reach the file.
    timers_.post(due, [this] { saveState(); });
}

bool SimKeyboard::loadState() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stateFile_.empty()) {
        return false;
    }
    KeyboardFirmware loaded(variant_);
    const bool ok = loadFirmwareState(loaded, stateFile_);
    firmware_ = loaded;  // factory state when the file is missing or damaged
    return ok;
}

bool SimKeyboard::saveState() {
    std::lock_guard<std::mutex> saving(saveMutex_);
    std::string path;
    KeyboardFirmware snapshot(variant_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        savePending_ = false;
        if (stateFile_.empty()) {
            return false;
        }
        path = stateFile_;
        snapshot = firmware_;
    }
    return saveFirmwareState(snapshot, path);
}

}  // namespace qm::sim
