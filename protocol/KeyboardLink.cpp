#include "protocol/KeyboardLink.h"

#include <algorithm>
#include <cstring>

#include "protocol/ResultCode.h"

namespace qm::protocol {

KeyboardLink::KeyboardLink(platform::HidBackend& backend)
    : backend_(backend), commandDevice_(backend) {}

std::array<uint8_t, kDefaultKeyMatrixSize> KeyboardLink::defaultKeyMatrixImage() const {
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
    size_t n = std::min(requestLength, wire::kFrameSize);
    std::memcpy(frame, request, n);
    std::memset(frame + n, 0, wire::kFrameSize - n);
}
}  // namespace

int KeyboardLink::exchange(const uint8_t* request, size_t requestLength, uint8_t* answer,
                           size_t answerLength, size_t* bytesRead) {
    if (bytesRead) {
        *bytesRead = 0;
    }
    if (!devicePresent()) {
        return kResultNoAnswer;
    }
    uint8_t frame[wire::kFrameSize];
    padFrame(request, requestLength, frame);

    for (int attempt = 0; attempt < kAttempts; ++attempt) {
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
        if (!commandDevice_.readReport(stale, sizeof stale, nullptr, timeoutMs)) {
            return;
        }
    }
}

int KeyboardLink::sendOnly(const uint8_t* request, size_t requestLength) {
    if (!devicePresent()) {
        return kResultNoAnswer;
    }
    uint8_t frame[wire::kFrameSize];
    padFrame(request, requestLength, frame);
    std::lock_guard lock(deviceLock_);
    if (!commandDevice_.writeReport(frame, sizeof frame, nullptr, kWriteTimeoutMs)) {
        return kResultNoAnswer;
    }
    if (tap_) {
        tap_(true, frame, sizeof frame);
    }
    return kResultOk;
}

}  // namespace qm::protocol
