/*
 * Carries frames to the keyboard and back while keeping other programs and other threads out of
 * the way. Every exchange first claims the keyboard, which takes a file lock on the first claim
 * and merely counts further ones, and then holds the device lock for each write-and-read. Brackets
 * are one long claim plus two flags, all guarded by claimMutex_. Since answers carry no usable
 * identity, leftover ones are drained around each exchange.
 */
#include "protocol/KeyboardLink.h"

#include <algorithm>
#include <cstring>
#include <iostream>

#include "protocol/ResultCode.h"

namespace qm::protocol {

KeyboardLink::KeyboardLink(platform::HidBackend& backend)
    : backend_(backend), commandDevice_(backend) {}

std::array<uint8_t, kDefaultKeyMatrixSize> KeyboardLink::defaultKeyMatrixImage() const {
    // Returns a copy made under the lock, so a reader cannot see a half-replaced image.
    std::lock_guard lock(imageLock_);
    return defaultImage_;
}

void KeyboardLink::setDefaultKeyMatrixImage(
    const std::array<uint8_t, kDefaultKeyMatrixSize>& image) {
    std::lock_guard lock(imageLock_);
    defaultImage_ = image;
}

namespace {
void padFrame(const uint8_t* request, size_t requestLength, uint8_t* frame) {
    // Requests longer than a frame are cut off, shorter ones are filled up with zeros.
    size_t n = std::min(requestLength, wire::kFrameSize);
    std::memcpy(frame, request, n);
    std::memset(frame + n, 0, wire::kFrameSize - n);
}
}  // namespace

// A file name for the keyboard: its command interface's node (the part of the
// path before '#'), in characters a file name may hold.
static std::string lockFileName(const std::string& devicePath) {
    // "/dev/hidraw3" becomes "keyboard-_dev_hidraw3.lock". A path without '#' is used whole, since
    // find then returns npos.
    std::string name = "keyboard-";
    for (char c : devicePath.substr(0, devicePath.find('#'))) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.';
        name += plain ? c : '_';
    }
    return name + ".lock";
}

void KeyboardLink::setTransferLockFolder(const std::string& folder) {
    std::lock_guard lock(claimMutex_);
    lockFolder_ = folder;
    if (!lockFolder_.empty() && lockFolder_.back() != '/') {
        lockFolder_ += '/';
    }
    lockNote_ = platform::FileLock::noteForThisProcess();
    // Forgetting the device path makes the next claim rebuild the lock file's path with the new
    // folder.
    lockedDevicePath_.clear();
}

void KeyboardLink::tellBusy(const std::string& text) {
    if (busyNotice_) {
        busyNotice_(text);
    } else {
        std::cerr << "warning: " << text << '\n';
    }
}

int KeyboardLink::claim() {
    // The mutex stays held while waiting for the file lock, so other threads of this process queue
    // here until the first claim is decided.
    std::lock_guard lock(claimMutex_);
    if (bracketRefused_) {
        return kResultBusy;  // the rest of a bracket that never began
    }
    // Only the first claim touches the file; nested ones are counted. Without a folder there is
    // counting but no lock.
    if (claims_ > 0 || lockFolder_.empty()) {
        ++claims_;
        return kResultOk;
    }
    const std::string& device = commandDevice_.devicePath();
    if (device != lockedDevicePath_) {
        lockedDevicePath_ = device;
        lockFilePath_ = lockFolder_ + lockFileName(device);
    }
    switch (fileLock_.acquire(lockFilePath_, waitLimit_, lockNote_)) {
        case platform::FileLock::State::Acquired:
            break;
        case platform::FileLock::State::TimedOut: {
            const std::string& holder = fileLock_.holderNote();
            tellBusy("the keyboard is in use by " +
                     (holder.empty() ? std::string("another program") : holder) +
                     " and stayed so for " + std::to_string(waitLimit_.count() / 1000) +
                     " s; nothing was sent to it");
            return kResultBusy;
        }
        case platform::FileLock::State::Failed:
            // No lock to be had (the runtime folder went away): go on as a
            // program without one would, and say so once.
            tellBusy(lockFilePath_ + ": cannot lock: " + std::strerror(fileLock_.lastError()) +
                     "; another program could interleave its commands with ours");
            // With the folder empty, later claims take the counting branch above, which is why the
            // warning is not repeated.
            lockFolder_.clear();
            break;
    }
    ++claims_;
    return kResultOk;
}

void KeyboardLink::unclaim() {
    std::lock_guard lock(claimMutex_);
    // The file lock goes with the last claim, so an inner exchange ending cannot free the keyboard
    // under an outer transfer.
    if (claims_ > 0 && --claims_ == 0) {
        fileLock_.release();
    }
}

int KeyboardLink::openBracket() {
    {
        std::lock_guard lock(claimMutex_);
        if (bracketOpen_) {
            // No second claim is taken, so a single releaseBracket is enough however many begins
            // there were.
            return kResultOk;  // a second begin: the keyboard is held already
        }
    }
    // The mutex has been let go by now because claim() locks it itself and it is not recursive.
    const int r = claim();
    std::lock_guard lock(claimMutex_);
    // Marked open even when refused, because releaseBracket returns early on a bracket that is not
    // open and would then never clear the refusal.
    bracketOpen_ = true;
    bracketRefused_ = r != kResultOk;
    return r;
}

bool KeyboardLink::closeBracket() {
    std::lock_guard lock(claimMutex_);
    // Without any bracket this is also true, so a lone end is still sent.
    return !bracketRefused_;
}

void KeyboardLink::releaseBracket() {
    bool held = false;
    {
        std::lock_guard lock(claimMutex_);
        if (!bracketOpen_) {
            return;
        }
        // A refused bracket never got a claim, so there is none to give back. The flags are reset
        // first, and unclaim runs outside this block since it locks the same mutex.
        held = !bracketRefused_;
        bracketOpen_ = false;
        bracketRefused_ = false;
    }
    if (held) {
        unclaim();
    }
}

int KeyboardLink::exchange(const uint8_t* request, size_t requestLength, uint8_t* answer,
                           size_t answerLength, size_t* bytesRead) {
    if (bytesRead) {
        *bytesRead = 0;
    }
    // Checked before claiming, so an absent keyboard does not cost a wait for another program.
    if (!devicePresent()) {
        return kResultNoAnswer;
    }
    Transfer transfer(*this);
    if (!transfer.held()) {
        return kResultBusy;
    }
    uint8_t frame[wire::kFrameSize];
    padFrame(request, requestLength, frame);

    // The attempt index equals the number of earlier writes still unanswered. An answer on the
    // first attempt therefore waits for no late ones, while one at index 2 drains up to two, at
    // most 600 ms.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // Locked per attempt, so the device monitor can get in between two tries to reopen the
        // device.
        std::lock_guard lock(deviceLock_);
        // Only answers arrive on the command interface: whatever waits there now
        // answers an earlier frame, and read as this frame's answer it would shift
        // every later answer by one.
        dropPendingAnswers(0, kQueuedReportLimit);
        if (!commandDevice_.writeReport(frame, sizeof frame, nullptr, kWriteTimeoutMs)) {
            return kResultWriteFailed;
        }
        if (tap_) {
            tap_(true, frame, sizeof frame);
        }
        size_t got = 0;
        if (commandDevice_.readReport(answer, answerLength, &got, kReadTimeoutMs)) {
            if (tap_) {
                tap_(false, answer, got);
            }
            if (bytesRead) {
                *bytesRead = got;
            }
            // The earlier writes of this frame may still be answered late; their
            // answers are let in and dropped before the next command is written.
            dropPendingAnswers(kReadTimeoutMs, attempt);
            return kResultOk;
        }
    }
    return kResultNoAnswer;
}

void KeyboardLink::dropPendingAnswers(int timeoutMs, int atMost) {
    uint8_t stale[wire::kFrameSize];
    for (int i = 0; i < atMost; ++i) {
        size_t got = 0;
        // A timeout of 0 takes only what is already queued; the first empty read ends the draining
        // early.
        if (!commandDevice_.readReport(stale, sizeof stale, &got, timeoutMs)) {
            return;
        }
        if (droppedTap_) {
            droppedTap_(stale, got);
        }
    }
}

int KeyboardLink::sendOnly(const uint8_t* request, size_t requestLength) {
    if (!devicePresent()) {
        return kResultNoAnswer;
    }
    Transfer transfer(*this);
    if (!transfer.held()) {
        return kResultBusy;
    }
    uint8_t frame[wire::kFrameSize];
    padFrame(request, requestLength, frame);
    std::lock_guard lock(deviceLock_);
    if (!commandDevice_.writeReport(frame, sizeof frame, nullptr, kWriteTimeoutMs)) {
        // Unlike in exchange, a failed write is reported as no answer here, so callers cannot tell
        // it from an absent keyboard.
        return kResultNoAnswer;
    }
    if (tap_) {
        tap_(true, frame, sizeof frame);
    }
    return kResultOk;
}

}  // namespace qm::protocol
