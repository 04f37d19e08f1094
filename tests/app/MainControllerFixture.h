// The main window's controller started as the window starts it, on the
// emulated keyboard with its real device threads, with a view and a prompt
// that record and timers the test fires.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "app/MainController.h"
#include "config/ConfigDocument.h"
#include "keys/KeyEntry.h"
#include "keys/KeyMatrixImage.h"
#include "platform/SettingsStore.h"
#include "protocol/KeyboardLink.h"
#include "sim/SimBackend.h"
#include "tests/app/ControllerTestSupport.h"
#include "tests/lighting/LightingSimSupport.h"
#include "wire/FrameLayout.h"

namespace qm::app::testing {

// The controller creates its timers in this order.
constexpr size_t kResetTimer = 3;

inline constexpr int kSlotA = 0x1E;  // the A key, profile 0
// A key matrix entry of a disabled key, as the keyboard stores it.
inline constexpr keys::KeyMatrixEntry kDisabledOnWire{0x00, 0x00, 0x00};

class MainControllerTest : public ::testing::Test {
  protected:
    // Starts the controller as the window does; with keyboardPlugged the
    // emulated keyboard is on the bus. Does not run the queue.
    void start(bool keyboardPlugged = true, bool hidden = false) {
        keyboard_ = bus_.addKeyboard(sim::Variant::A);
        keyboard_->setReportDelay(std::chrono::microseconds(0));
        if (!keyboardPlugged) {
            keyboard_->unplug();
        }
        startHidden_ = hidden;
        const std::string root = folder_.path();
        settings_ = std::make_unique<platform::SettingsStore>(root + "/config");
        settings_->openRegistryKey();
        const AppPaths paths = computeAppPaths(QUILLMAP_BINARY_DIR "/bin/quillmap");
        language_ = std::make_unique<Language>(paths.dataFolder, *settings_,
                                               [] { return uint16_t(0x0409); });
        context_ = std::make_unique<MainContext>(
            MainContext{paths, computeUserPaths(root + "/data"), *settings_, *language_, bus_,
                        link_, document_, startHidden_});
        context_->threadTimeDivisor = 20;
        context_->eventPrefix = "QmCtl" + std::to_string(::getpid()) + "_";
        controller_ = std::make_unique<MainController>(*context_, view_, prompt_, poster_, timers_);
        controller_->beginInitialisation();
        controller_->prepareModels();
        controller_->startDevices();
    }
    // Started, the keyboard's arrival handled.
    void startWithKeyboard() {
        start();
        ASSERT_TRUE(poster_.runUntil([&] { return view_.has("show"); }));
        ASSERT_TRUE(controller_->keyboardPresent());
    }
    void TearDown() override {
        if (controller_) {
            controller_->requestExit();
        }
    }
    int keyboardsProfile() const {
        return keyboard_->firmware().memory(sim::Memory::Info)[wire::kInfoActiveProfile];
    }
    std::string text(const char* key) const { return language_->text(key); }

    // An edit the keyboard has not received: A on profile 0 set to the type.
    void editA(uint16_t type) {
        {
            std::lock_guard lock(document_.masterLock());
            keys::KeyEntry entry;
            entry.type = type;
            document_.master().keyBlock->setEntry(0, kSlotA, entry);
        }
        controller_->setApplyEnabled(true);
    }
    void disableA() { editA(keys::kTypeDisabled); }
    uint16_t typeOfA() {
        std::lock_guard lock(document_.masterLock());
        return document_.master().keyBlock->entry(0, kSlotA).type;
    }
    // A's three bytes in profile 0's key matrix on the keyboard.
    keys::KeyMatrixEntry aOnKeyboard() const {
        const auto defaults = link_.defaultKeyMatrixImage();
        int position = -1;
        for (int i = 0; position < 0 && i < 126; ++i) {
            if (keys::keyCodeFromImageEntry(keys::imageEntryAt(defaults.data(), i)) == 0x1E) {
                position = i;
            }
        }
        EXPECT_GE(position, 0);
        return keys::imageEntryAt(keyboard_->firmware().memory(sim::Memory::Keymaps).data(),
                                  position);
    }

    lighting::testing::TempFolder folder_;
    sim::SimBackend bus_;
    std::shared_ptr<sim::SimKeyboard> keyboard_;
    protocol::KeyboardLink link_{bus_};
    config::ConfigDocument document_;
    std::atomic<bool> startHidden_{false};
    std::unique_ptr<platform::SettingsStore> settings_;
    std::unique_ptr<Language> language_;
    std::unique_ptr<MainContext> context_;
    RecordingView view_;
    RecordingPrompt prompt_;
    QueuePoster poster_;
    ManualTimers timers_;
    std::unique_ptr<MainController> controller_;
};

}  // namespace qm::app::testing
