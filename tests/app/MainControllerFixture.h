// The main window's controller started as the window starts it, on the
// emulated keyboard with its real device threads, with a view and a prompt
// that record and timers the test fires.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>

#include "app/MainController.h"
#include "config/ConfigDocument.h"
#include "platform/SettingsStore.h"
#include "protocol/KeyboardLink.h"
#include "sim/SimBackend.h"
#include "tests/app/ControllerTestSupport.h"
#include "tests/lighting/LightingSimSupport.h"
#include "wire/FrameLayout.h"

namespace qm::app::testing {

// The controller creates its timers in this order.
constexpr size_t kResetTimer = 3;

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
