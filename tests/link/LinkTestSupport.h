// Shared set-up of the link tests: an emulated bus with one keyboard (no report
// delay), a KeyboardLink with the command device open on it, a recorder of
// every event the device threads report and a recorder of user messages.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "device/InterfaceRecognition.h"
#include "device/KeyboardArrival.h"
#include "device/KeyboardEvents.h"
#include "platform/UserPrompt.h"
#include "protocol/KeyboardLink.h"
#include "sim/SimBackend.h"
#include "tests/link/OpenOnSim.h"

namespace qm::testing {

// Every event the device threads report, in order, as text: "arrived" (with
// ", factory matrix unread" when that read failed), "removed", "open",
// "first check", "lighting", "reset", "tray 141".
class RecordingEvents : public device::KeyboardEvents {
  public:
    void keyboardArrived(const device::KeyboardArrival& arrival) override {
        {
            std::lock_guard lock(mutex_);
            arrivals_.push_back(arrival);
        }
        add(arrival.factoryKeyMatrixRead ? "arrived" : "arrived, factory matrix unread");
    }
    void keyboardRemoved() override { add("removed"); }
    void openWindowOnArrival() override { add("open"); }
    void firstDeviceCheckDone() override { add("first check"); }
    void lightingChangedOnKeyboard() override { add("lighting"); }
    void keyboardReset() override { add("reset"); }
    void trayIconChanged(int resource) override { add("tray " + std::to_string(resource)); }
    bool windowInitialised() const override {
        ++initQueries_;
        return initialised_;
    }
    // How often the threads asked whether the window finished its initialisation.
    int initQueries() const { return initQueries_; }

    void setWindowInitialised(bool done) { initialised_ = done; }
    std::vector<std::string> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::vector<device::KeyboardArrival> arrivals() const {
        std::lock_guard lock(mutex_);
        return arrivals_;
    }
    // Waits (at most 5 s) until the recorder holds n events.
    bool waitForCount(size_t n) const {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < until) {
            if (events().size() >= n) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

  private:
    void add(std::string e) {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(e));
    }
    mutable std::mutex mutex_;
    std::vector<std::string> events_;
    std::vector<device::KeyboardArrival> arrivals_;
    std::atomic<bool> initialised_{true};
    mutable std::atomic<int> initQueries_{0};
};

class RecordingPrompt : public platform::UserPrompt {
  public:
    void message(const std::string& text) override { add("message " + text); }
    void topmostMessage(const std::string& text) override { add("topmost " + text); }
    bool askYesNo(const std::string& text) override {
        add("ask " + text);
        return false;
    }
    std::vector<std::string> messages() const {
        std::lock_guard lock(mutex_);
        return messages_;
    }

  private:
    void add(std::string m) {
        std::lock_guard lock(mutex_);
        messages_.push_back(std::move(m));
    }
    mutable std::mutex mutex_;
    std::vector<std::string> messages_;
};

// Polls cond every millisecond for at most 5 s.
inline bool eventually(const std::function<bool()>& cond) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
        if (cond()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return cond();
}

// Passes everything to another backend and counts the write() calls of its handles,
// including writes that never reach the keyboard (stalled or failed ones).
class CountingBackend : public platform::HidBackend {
  public:
    explicit CountingBackend(platform::HidBackend& inner) : inner_(inner) {}
    bool enumerate(std::vector<std::string>& paths) override { return inner_.enumerate(paths); }
    std::unique_ptr<platform::HidHandle> open(const std::string& path,
                                              const platform::HidOpenFlags& flags,
                                              int* error = nullptr) override {
        auto handle = inner_.open(path, flags, error);
        if (!handle) {
            return nullptr;
        }
        return std::make_unique<Handle>(std::move(handle), writes_);
    }
    bool probe(const std::string& path) override { return inner_.probe(path); }
    std::unique_ptr<platform::HidHotplugWatch> watchHotplug(
        std::function<void()> onChange) override {
        return inner_.watchHotplug(std::move(onChange));
    }
    int writes() const { return writes_.load(); }

  private:
    class Handle : public platform::HidHandle {
      public:
        Handle(std::unique_ptr<platform::HidHandle> inner, std::atomic<int>& writes)
            : inner_(std::move(inner)), writes_(writes) {}
        platform::HidAttributes attributes() const override { return inner_->attributes(); }
        const std::vector<uint8_t>& reportDescriptor() const override {
            return inner_->reportDescriptor();
        }
        int collectionIndex() const override { return inner_->collectionIndex(); }
        platform::HidIoResult read(uint8_t* b, size_t n, size_t* t, int ms) override {
            return inner_->read(b, n, t, ms);
        }
        platform::HidIoResult write(const uint8_t* b, size_t n, size_t* t, int ms) override {
            ++writes_;
            return inner_->write(b, n, t, ms);
        }
        void cancel() override { inner_->cancel(); }
        int lastError() const override { return inner_->lastError(); }

      private:
        std::unique_ptr<platform::HidHandle> inner_;
        std::atomic<int>& writes_;
    };
    platform::HidBackend& inner_;
    std::atomic<int> writes_{0};
};

// A KeyboardLink whose command device is open on an emulated keyboard.
class LinkOnSim : public ::testing::Test {
  protected:
    void connect(sim::Variant variant) { plugInAndOpen(bus, link, variant, keyboard); }
    std::vector<sim::Frame> frames() const { return keyboard->framesReceived(); }

    sim::SimBackend bus;
    CountingBackend counting{bus};
    std::shared_ptr<sim::SimKeyboard> keyboard;
    protocol::KeyboardLink link{counting};
};

}  // namespace qm::testing
