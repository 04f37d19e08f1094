// The process-wide state of the keyboard link in one object: the command device,
// the device lock, the device-present flag, the keyboard model values (`KeyCount`,
// `ImageSize`, `MacroCapacity`, `DefaultKeyMatrixImage`), the active-profile cache
// and the current profile, plus the exchange that every command goes through.
//
// The GUI and the CLI create exactly one KeyboardLink for the life of the process
// and hand it by reference to whatever sends commands; tests create one per test.
// Scalar values are atomics so the device monitor, the UI thread and the workers may
// read them freely; the factory image is copied under its own lock.
//
// Exchange: at most 4 attempts of one write (1000 ms) and one read (300 ms), each
// under the device lock; a failed write returns -1 at once and is never retried.
// Answers are not told apart by their contents, so stale ones are dropped: any
// waiting before a write, and after a retried frame was answered, the answers
// its earlier writes may still get (300 ms each at most).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

#include "device/HidDevice.h"
#include "platform/hid/HidBackend.h"
#include "wire/FrameLayout.h"

namespace qm::protocol {

inline constexpr size_t kDefaultKeyMatrixSize = 512;

// Sees every frame: written = true for a frame the exchange wrote ('>'), false for
// an answer it read ('<'). Called on the exchanging thread, under the device lock.
using FrameTap = std::function<void(bool written, const uint8_t* frame, size_t length)>;

class KeyboardLink {
  public:
    static constexpr int kAttempts = 4;
    static constexpr int kWriteTimeoutMs = 1000;
    static constexpr int kReadTimeoutMs = 300;

    explicit KeyboardLink(platform::HidBackend& backend);
    KeyboardLink(const KeyboardLink&) = delete;
    KeyboardLink& operator=(const KeyboardLink&) = delete;

    platform::HidBackend& backend() { return backend_; }
    device::HidDevice& commandDevice() { return commandDevice_; }
    // Held around each write-and-read; the device monitor holds it while it
    // (re)opens the command device.
    std::mutex& deviceLock() { return deviceLock_; }

    bool devicePresent() const { return devicePresent_.load(); }
    void setDevicePresent(bool present) { devicePresent_.store(present); }

    // Model values; until the first arrival they hold variant B's values.
    int keyCount() const { return keyCount_.load(); }
    int imageSize() const { return imageSize_.load(); }
    void setModel(int keyCount, int imageSize) {
        keyCount_.store(keyCount);
        imageSize_.store(imageSize);
    }
    int macroCapacity() const { return macroCapacity_.load(); }
    void setMacroCapacity(int bytes) { macroCapacity_.store(bytes); }
    std::array<uint8_t, kDefaultKeyMatrixSize> defaultKeyMatrixImage() const;
    void setDefaultKeyMatrixImage(const std::array<uint8_t, kDefaultKeyMatrixSize>& image);

    // -1 while not read; else the active onboard profile last read or written.
    int activeProfileCache() const { return activeProfileCache_.load(); }
    void setActiveProfileCache(int p) { activeProfileCache_.store(p); }
    // The profile (0..2) shown in the main window.
    int currentProfile() const { return currentProfile_.load(); }
    void setCurrentProfile(int p) { currentProfile_.store(p); }

    // Set before any exchange runs (e.g. by --trace); not changed while they run.
    void setFrameTap(FrameTap tap) { tap_ = std::move(tap); }

    // Returns 1, 0 (absent or no answer after 4 attempts) or -1 (write failed).
    // Shorter requests are zero-padded to 64 bytes. Allocates nothing.
    int exchange(const uint8_t* request, size_t requestLength, uint8_t* answer, size_t answerLength,
                 size_t* bytesRead);
    // Writes one frame and reads nothing: 1 when the write succeeded, else 0.
    int sendOnly(const uint8_t* request, size_t requestLength);

  private:
    // Input reports a host queues per handle (hidraw keeps 64).
    static constexpr int kQueuedReportLimit = 64;
    // Reads and drops up to atMost answers that arrive within timeoutMs each;
    // stops at the first read that gets nothing. Caller holds the device lock.
    void dropPendingAnswers(int timeoutMs, int atMost);

    platform::HidBackend& backend_;
    device::HidDevice commandDevice_;
    std::mutex deviceLock_;
    std::atomic<bool> devicePresent_{false};
    std::atomic<int> keyCount_{wire::kKeyCountB};
    std::atomic<int> imageSize_{static_cast<int>(wire::kImageSizeB)};
    std::atomic<int> macroCapacity_{0};
    mutable std::mutex imageLock_;
    std::array<uint8_t, kDefaultKeyMatrixSize> defaultImage_{};
    std::atomic<int> activeProfileCache_{-1};
    std::atomic<int> currentProfile_{0};
    FrameTap tap_;
};

}  // namespace qm::protocol
