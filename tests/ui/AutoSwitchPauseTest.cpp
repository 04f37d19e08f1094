// Automatic switching on the real main window and the emulated keyboard, with
// a scripted sway compositor reporting the window in front: while the program
// cannot switch the tray says so and the decision waits; the moment the pause
// ends (a dialog closed, the changes applied) the application in front
// decides. Nothing asks again on a timer: only the events that the pause's end
// posts are handled before the keyboard is checked.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include "autoswitch/AutoSwitchSettings.h"
#include "tests/autoswitch/ScriptedCompositor.h"
#include "tests/ui/MainWindowFixture.h"
#include "ui/AutoSwitchHookup.h"
#include "ui/AutoSwitchService.h"
#include "ui/ControllerSwitchTarget.h"
#include "ui/TrayIcon.h"

using namespace qm;
using namespace qm::ui;
using namespace qm::ui::testing;

namespace {

class AutoSwitchPauseTest : public MainWindowFixture {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(startShownWindow());
        ASSERT_EQ(autoswitch::addRule(*settings_, "editor", 3), autoswitch::EditResult::Ok);
        const std::string socket = dir_.path().toStdString() + "/sway.sock";
        compositor_ = std::make_unique<qm::test::ScriptedCompositor>(socket);
        compositor_->serveHandshake(
            R"({"nodes":[{"app_id":"start","pid":5,"focused":true,"nodes":[]}]})");
        target_ = std::make_unique<ControllerSwitchTarget>(window_->controller());
        autoswitch::BackendChoice sway;
        sway.kind = autoswitch::BackendKind::Sway;
        sway.address = socket;
        service_ =
            std::make_unique<AutoSwitchService>(*settings_, *target_, sway, dir_.path() + "/kwin");
        QObject::connect(service_.get(), &AutoSwitchService::decisionHeld, [this] { ++held_; });
        service_->start();
        compositor_->handshake();
        ASSERT_TRUE(service_->backendOpen());
        hookup_ = std::make_unique<AutoSwitchHookup>(*window_, *service_);
        ASSERT_TRUE(waitFor([&] { return window_->controller().canSwitchAutomatically(); }));
        ASSERT_EQ(keyboard_->firmware().activeProfile(), 0);
    }
    void TearDown() override {
        hookup_.reset();
        MainWindowFixture::TearDown();
        service_.reset();
    }
    void focus(const char* appId, int pid) {
        compositor_->send(autoswitch::i3ipc::frame(
            0x80000003, std::string(R"({"change":"focus","container":{"app_id":")") + appId +
                            R"(","pid":)" + std::to_string(pid) + "}}"));
    }
    bool noteShown() const {
        return window_->tray().shownToolTip().contains(
            QString::fromStdString(text("AUTOSWITCH_PAUSED")));
    }

    std::unique_ptr<qm::test::ScriptedCompositor> compositor_;
    std::unique_ptr<ControllerSwitchTarget> target_;
    std::unique_ptr<AutoSwitchService> service_;
    std::unique_ptr<AutoSwitchHookup> hookup_;
    int held_ = 0;
};

TEST_F(AutoSwitchPauseTest, TheApplicationInFrontDecidesTheMomentThePauseEnds) {
    struct Pause {
        const char* what;
        std::function<void()> begin;
        std::function<void()> end;
    };
    const Pause pauses[] = {
        {"a dialog of ours open", [&] { window_->command(ids::kCmdAbout); },
         [&] { window_->about()->hide(); }},
        {"changes not applied", [&] { window_->controller().setApplyEnabled(true); },
         [&] { window_->controller().setApplyEnabled(false); }},
    };
    int pid = 6;
    for (const Pause& pause : pauses) {
        SCOPED_TRACE(pause.what);
        window_->controller().requestProfileSwitch(0);
        ASSERT_EQ(keyboard_->firmware().activeProfile(), 0);
        EXPECT_FALSE(noteShown());
        pause.begin();
        ASSERT_TRUE(waitFor([&] { return service_->paused(); }));
        EXPECT_TRUE(noteShown());

        const int heldBefore = held_;
        focus("editor", pid++);  // a new window each round
        ASSERT_TRUE(waitFor([&] { return held_ > heldBefore; }));
        EXPECT_EQ(keyboard_->firmware().activeProfile(), 0);

        pause.end();
        // Only what the end of the pause posted, no timer.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents();
        EXPECT_FALSE(service_->paused());
        EXPECT_FALSE(noteShown());
        EXPECT_EQ(keyboard_->firmware().activeProfile(), 2);
    }
}

}  // namespace
