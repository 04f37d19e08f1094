// The main window on the emulated keyboard, for widget tests: every folder it
// writes to is a temporary one, the device threads sleep a twentieth of their
// real time, message boxes are recorded (on the thread that would show them)
// instead of shown, and the window uses the skins and language file the build
// generated.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/AppPaths.h"
#include "app/Language.h"
#include "config/ConfigDocument.h"
#include "platform/SettingsStore.h"
#include "protocol/KeyboardLink.h"
#include "sim/SimBackend.h"
#include "sim/SimKeyboard.h"
#include "ui/AttachDialogs.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowIds.h"
#include "ui/SkinButton.h"

namespace qm::ui::testing {

// Turns the event loop until pred holds or timeoutMs passed; returns pred().
inline bool waitFor(const std::function<bool()>& pred, int timeoutMs = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!pred() && timer.elapsed() < timeoutMs) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return pred();
}

// The control of parent that the skin places by skinKey (its object name).
template <class T = SkinButton>
T* named(const QWidget* parent, const std::string& skinKey) {
    T* control = parent->findChild<T*>(QString::fromStdString(skinKey), Qt::FindDirectChildrenOnly);
    EXPECT_NE(control, nullptr) << skinKey;
    return control;
}

// The skin key of the main window's button for profile 0..2.
inline std::string profileButtonKey(int profile) {
    return "FUNC_PROFILE" + std::to_string(profile + 1);
}

class MainWindowFixture : public ::testing::Test {
  protected:
    // Creates the window; with keyboardPlugged the emulated keyboard is on the bus.
    void startWindow(bool keyboardPlugged = true, sim::Variant variant = sim::Variant::A) {
        ASSERT_TRUE(dir_.isValid());
        const std::string root = dir_.path().toStdString();
        keyboard_ = backend_.addKeyboard(variant);
        keyboard_->setReportDelay(std::chrono::microseconds(0));
        if (!keyboardPlugged) {
            keyboard_->unplug();
        }
        if (prepareKeyboard_) {
            prepareKeyboard_(*keyboard_);
        }
        app::AppPaths paths = app::computeAppPaths(QUILLMAP_BINARY_DIR "/bin/quillmap");
        app::UserPaths user = app::computeUserPaths(root + "/data");
        settings_ = std::make_unique<platform::SettingsStore>(root + "/config");
        settings_->openRegistryKey();
        language_ = std::make_unique<app::Language>(paths.dataFolder, *settings_,
                                                    [] { return uint16_t(0x0409); });
        context_ = std::make_unique<app::MainContext>(app::MainContext{
            paths, user, *settings_, *language_, backend_, link_, document_, startHidden_});
        context_->threadTimeDivisor = 20;
        context_->eventPrefix = "QmTest" + std::to_string(::getpid()) + "_";
        window_ = std::make_unique<MainWindow>(*context_);
        if (!realPrompts_) {
            window_->prompt().setOverride({[this](const std::string& text) {
                                               promptThreads_.push_back(std::this_thread::get_id());
                                               messages_.push_back(text);
                                           },
                                           [this](const std::string& text) {
                                               promptThreads_.push_back(std::this_thread::get_id());
                                               questions_.push_back(text);
                                               return answerYes_;
                                           },
                                           [this](const std::string& text) {
                                               promptThreads_.push_back(std::this_thread::get_id());
                                               questions_.push_back(text);
                                               return pendingEditsAnswer_;
                                           }});
        }
        attachDialogs(*window_);
        ASSERT_TRUE(window_->initDialog()) << window_->skinError().toStdString();
    }

    // The window on the emulated keyboard, started and open: it shows itself
    // once the keyboard is found.
    void startShownWindow() {
        ASSERT_NO_FATAL_FAILURE(startWindow(true));
        ASSERT_TRUE(waitFor([&] { return window_->isVisible(); }));
    }

    void TearDown() override {
        if (window_) {
            window_->controller().requestExit();  // stops the threads
        }
        window_.reset();
    }

    std::string text(const char* key) const { return language_->text(key); }

    QTemporaryDir dir_;
    sim::SimBackend backend_;
    std::shared_ptr<sim::SimKeyboard> keyboard_;
    protocol::KeyboardLink link_{backend_};
    config::ConfigDocument document_;
    std::atomic<bool> startHidden_{false};
    std::unique_ptr<platform::SettingsStore> settings_;
    std::unique_ptr<app::Language> language_;
    std::unique_ptr<app::MainContext> context_;
    std::unique_ptr<MainWindow> window_;
    std::vector<std::string> messages_;
    std::vector<std::string> questions_;
    // The thread each recorded message or question was shown on.
    std::vector<std::thread::id> promptThreads_;
    bool answerYes_ = false;
    platform::PendingEditsChoice pendingEditsAnswer_ = platform::PendingEditsChoice::Cancel;
    // Set before startWindow: real message boxes instead of the recorder.
    bool realPrompts_ = false;
    // Set before startWindow: runs on the keyboard before the window starts.
    std::function<void(sim::SimKeyboard&)> prepareKeyboard_;
};

}  // namespace qm::ui::testing
