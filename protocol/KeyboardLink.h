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
// One keyboard, one sender: every program of the user that talks to a keyboard
// holds a lock on a file named for it in the private runtime folder for each
// transfer: a single exchange, a chunked read or write, a read-modify-write, or
// a CMD_BEGIN ... CMD_END sequence from the begin to the end. So the sequences
// of two programs never interleave on the keyboard, which cannot tell them
// apart (and whose answers every open handle receives). Within the process the
// hold is counted: threads of the same program do not wait for each other here.
// A program that waits longer than a transfer can take gives up with
// kResultBusy and says whom it waited for.
//
// Exchange: at most 4 attempts of one write (1000 ms) and one read (300 ms), each
// under the device lock; a failed write returns -1 at once and is never retried.
// Answers are not told apart by their contents, so stale ones are dropped: any
// waiting before a write, and after a retried frame was answered, the answers
// its earlier writes may still get (300 ms each at most).
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "device/HidDevice.h"
#include "platform/FileLock.h"
#include "platform/hid/HidBackend.h"
#include "protocol/ResultCode.h"
#include "wire/FrameLayout.h"

namespace qm::protocol {

inline constexpr size_t kDefaultKeyMatrixSize = 512;

// Sees every frame: written = true for a frame the exchange wrote ('>'), false for
// an answer it read ('<'). Called on the exchanging thread, under the device lock.
using FrameTap = std::function<void(bool written, const uint8_t* frame, size_t length)>;
// Sees every stale answer the exchange reads and drops, so that a trace can
// show them apart from the answers it uses. Same thread and lock as FrameTap.
using DroppedAnswerTap = std::function<void(const uint8_t* frame, size_t length)>;

// Told when a transfer gave up waiting for another program, in words.
using BusyNotice = std::function<void(const std::string& text)>;

class KeyboardLink {
  public:
    static constexpr int kAttempts = 4;
    static constexpr int kWriteTimeoutMs = 1000;
    static constexpr int kReadTimeoutMs = 300;
    // The longest transfer, a full apply with the largest macro memory, takes
    // about 600 frames of a few milliseconds: ten seconds is far beyond it.
    static constexpr std::chrono::milliseconds kTransferWaitLimit{10000};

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
    void setDroppedAnswerTap(DroppedAnswerTap tap) { droppedTap_ = std::move(tap); }

    // The folder of the keyboard lock files (the private runtime folder); empty
    // (the default) takes no lock. Set before any exchange runs.
    void setTransferLockFolder(const std::string& folder);
    void setTransferWaitLimit(std::chrono::milliseconds limit) { waitLimit_ = limit; }

    // How long CMD_END waits before it goes out, so that the keyboard has
    // written what the bracket sent to its memory. Only an emulated keyboard,
    // which stores at once, may be given less (the fuzz targets, which would
    // otherwise spend their time asleep); set before any exchange runs.
    static constexpr std::chrono::milliseconds kEndPause{10};
    std::chrono::milliseconds endPause() const { return endPause_; }
    void setEndPause(std::chrono::milliseconds pause) { endPause_ = pause; }
    // Default: a warning on stderr.
    void setBusyNotice(BusyNotice notice) { busyNotice_ = std::move(notice); }

    // Holds the keyboard for a sequence of exchanges that must not be split:
    //   KeyboardLink::Transfer transfer(link);
    //   if (!transfer.held()) return kResultBusy;
    class Transfer {
      public:
        explicit Transfer(KeyboardLink& link) : link_(link), result_(link.claim()) {}
        ~Transfer() {
            if (result_ == 1) {
                link_.unclaim();
            }
        }
        Transfer(const Transfer&) = delete;
        Transfer& operator=(const Transfer&) = delete;
        bool held() const { return result_ == 1; }

      private:
        KeyboardLink& link_;
        int result_;
    };

    // The CMD_BEGIN ... CMD_END bracket holds the keyboard from before the
    // begin is sent until after the end was answered. A begin that gave up
    // waiting makes every exchange up to the end fail at once with kResultBusy.
    int openBracket();
    // True when the end of the bracket is to be sent.
    bool closeBracket();
    void releaseBracket();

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
    // 1, or kResultBusy after waiting the limit for another program.
    int claim();
    void unclaim();
    void tellBusy(const std::string& text);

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
    DroppedAnswerTap droppedTap_;

    std::string lockFolder_;
    std::string lockNote_;
    std::chrono::milliseconds waitLimit_ = kTransferWaitLimit;
    std::chrono::milliseconds endPause_ = kEndPause;
    BusyNotice busyNotice_;
    std::mutex claimMutex_;
    int claims_ = 0;               // holds of this process, all threads
    bool bracketOpen_ = false;     // between openBracket and releaseBracket
    bool bracketRefused_ = false;  // the bracket's begin gave up waiting
    std::string lockedDevicePath_;
    std::string lockFilePath_;
    platform::FileLock fileLock_;
};

}  // namespace qm::protocol
