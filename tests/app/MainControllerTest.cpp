// The main window's controller without widgets, on the emulated keyboard with
// its real device threads: what it tells the view on arrival, removal and a
// keyboard reset, where its writes go afterwards (byte for byte), when another
// copy's open request is acted on, when an automatic switch may run, and the
// exit path.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "tests/app/MainControllerFixture.h"

namespace qm::app {
namespace {

using testing::ManualTimers;
using testing::QueuePoster;
using testing::RecordingPrompt;
using testing::RecordingView;

using testing::kResetTimer;
using testing::MainControllerTest;

TEST_F(MainControllerTest, ArrivalShowsTheKeyboardsProfileThenOpensTheWindow) {
    startWithKeyboard();
    EXPECT_TRUE(controller_->initComplete());
    const auto at = [&](const std::string& call) {
        return std::find(view_.calls.begin(), view_.calls.end(), call) - view_.calls.begin();
    };
    // Hidden at the end of the initialisation, then the arrival's profile, then shown.
    EXPECT_LT(at("hide"), at("profile 0"));
    EXPECT_LT(at("profile 0"), at("show"));
    EXPECT_TRUE(view_.has("tray 141"));
    EXPECT_TRUE(prompt_.seen().empty());

    view_.calls.clear();
    keyboard_->unplug();
    ASSERT_TRUE(poster_.runUntil([&] { return !controller_->keyboardPresent(); }));
    const auto closed = std::find(view_.calls.begin(), view_.calls.end(), "close dialogs");
    ASSERT_NE(closed, view_.calls.end());
    ASSERT_NE(closed + 1, view_.calls.end());
    EXPECT_EQ(*(closed + 1), "hide");
}

// The keyboard goes back to its first profile on a reset: the buttons, the
// lighting and every later write follow it, whichever profile was chosen.
TEST_F(MainControllerTest, KeyboardResetMakesTheKeyboardsProfileTheCurrentOne) {
    startWithKeyboard();
    for (const int chosen : {2, 1, 0}) {
        SCOPED_TRACE("chosen profile " + std::to_string(chosen));
        controller_->requestProfileSwitch(chosen);
        ASSERT_EQ(keyboardsProfile(), chosen);
        ASSERT_EQ(view_.selectedProfile, chosen);

        view_.selectedProfile = -1;
        keyboard_->factoryResetOnKeyboard();
        ASSERT_TRUE(poster_.runUntil([&] { return timers_.at(kResetTimer).active(); }));
        ASSERT_TRUE(timers_.at(kResetTimer).fire());
        EXPECT_FALSE(timers_.at(kResetTimer).active());

        EXPECT_EQ(keyboardsProfile(), 0);
        EXPECT_EQ(view_.selectedProfile, 0);
        EXPECT_EQ(controller_->currentProfile(), 0);
        EXPECT_EQ(link_.activeProfileCache(), 0);
        EXPECT_EQ(controller_->lightingParams().state().currentProfile, 0);
        EXPECT_FALSE(controller_->lightingPanel().state().panelActive);

        // Report rate "report3": field 15 of profile 0, not of the profile chosen before.
        keyboard_->clearLog();
        controller_->lightingPanel().reportClicked(2);
        EXPECT_EQ(keyboard_->framesReceived(),
                  lighting::testing::bracket({lighting::testing::writeParams(15, {2})}));
    }
}

// A second start that comes before the monitor's first look waits for it: the
// keyboard that is there is shown, never called missing; without one, the
// no-keyboard box comes after that look.
class OpenBeforeFirstCheck : public MainControllerTest,
                             public ::testing::WithParamInterface<bool> {};

TEST_P(OpenBeforeFirstCheck, IsActedOnAfterIt) {
    const bool plugged = GetParam();
    start(plugged, /*hidden=*/true);
    controller_->copyRequest(CopyCommand::Open);
    EXPECT_FALSE(view_.has("show"));
    EXPECT_TRUE(prompt_.seen().empty());
    ASSERT_TRUE(poster_.runUntil([&] { return view_.has("show") || !prompt_.seen().empty(); }));
    if (plugged) {
        EXPECT_TRUE(view_.has("show"));
        EXPECT_TRUE(prompt_.seen().empty());
    } else {
        EXPECT_FALSE(view_.has("show"));
        EXPECT_EQ(prompt_.seen(),
                  (std::vector<std::string>{"message " + text("MAIN_NO_DEVICE_PROMPT")}));
    }
}

INSTANTIATE_TEST_SUITE_P(KeyboardThereOrNot, OpenBeforeFirstCheck, ::testing::Bool());

TEST_F(MainControllerTest, AutomaticSwitchingOnlyWhenNothingWouldBeAskedOrLost) {
    start();
    EXPECT_FALSE(controller_->canSwitchAutomatically());  // no keyboard yet
    ASSERT_TRUE(poster_.runUntil([&] { return controller_->keyboardPresent(); }));
    EXPECT_TRUE(controller_->canSwitchAutomatically());

    struct Case {
        const char* what;
        std::function<void(bool)> set;
    };
    const Case cases[] = {
        {"unapplied edits", [&](bool on) { controller_->setApplyEnabled(on); }},
        {"profile manager edits", [&](bool on) { view_.managerPending = on; }},
        {"a dialog open", [&](bool on) { view_.dialogShown = on; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.set(true);
        EXPECT_FALSE(controller_->canSwitchAutomatically());
        c.set(false);
        EXPECT_TRUE(controller_->canSwitchAutomatically());
    }
    // What it then does is what a profile button does.
    controller_->requestProfileSwitch(1);
    EXPECT_EQ(keyboardsProfile(), 1);
    EXPECT_EQ(view_.selectedProfile, 1);
    EXPECT_TRUE(prompt_.seen().empty());

    controller_->requestExit();
    EXPECT_FALSE(controller_->canSwitchAutomatically());
}

// The arrows beside the profile buttons step from the profile shown pressed
// and stop at the ends; each step sends the keyboard what that profile's
// button sends, and the bar under the new profile lights (the view is told).
TEST_F(MainControllerTest, ArrowsStepThroughTheProfilesAsTheirButtonsDo) {
    start();
    controller_->stepProfile(+1);  // nothing shown pressed yet: nothing to step from
    EXPECT_EQ(controller_->shownProfile(), -1);
    ASSERT_TRUE(poster_.runUntil([&] { return view_.has("show"); }));
    ASSERT_EQ(controller_->shownProfile(), 0);

    const struct {
        int step;
        int expected;
    } steps[] = {{+1, 1}, {+1, 2}, {+1, 2}, {-1, 1}, {-1, 0}, {-1, 0}};
    for (const auto& s : steps) {
        const int before = controller_->shownProfile();
        SCOPED_TRACE(std::to_string(before) + (s.step > 0 ? " next" : " previous"));
        decltype(keyboard_->framesReceived()) byButton;
        if (s.expected != before) {
            // What the profile button sends from the same place, to compare with.
            keyboard_->clearLog();
            controller_->requestProfileSwitch(s.expected);
            byButton = keyboard_->framesReceived();
            controller_->requestProfileSwitch(before);
            ASSERT_EQ(keyboardsProfile(), before);
        }
        view_.calls.clear();
        keyboard_->clearLog();
        controller_->stepProfile(s.step);
        EXPECT_EQ(keyboard_->framesReceived(), byButton);
        EXPECT_EQ(keyboardsProfile(), s.expected);
        EXPECT_EQ(controller_->shownProfile(), s.expected);
        EXPECT_EQ(view_.has("profile " + std::to_string(s.expected)), s.expected != before);
    }
    EXPECT_TRUE(prompt_.seen().empty());
}

// The exit path, as a signal handler's posted event would run it: once, in
// order, every timer stopped.
TEST_F(MainControllerTest, ExitFromAPostedEventRunsOnceAndStopsEverything) {
    startWithKeyboard();
    view_.calls.clear();
    poster_.post([&] { controller_->requestExit(); });
    poster_.post([&] { controller_->requestExit(); });
    poster_.runAll();
    EXPECT_TRUE(controller_->exited());
    EXPECT_EQ(view_.calls, (std::vector<std::string>{"hide", "close dialogs", "tray removed",
                                                     "apply off", "close prompts", "exit 0"}));
    for (size_t t = 0; t < 4; ++t) {
        EXPECT_FALSE(timers_.at(t).active()) << "timer " << t;
    }
    // Late keyboard events are dropped.
    keyboard_->changeLightingOnKeyboard(1, 3);
    keyboard_->unplug();
    poster_.runAll();
    EXPECT_EQ(view_.calls.back(), "exit 0");
}

// The window's header names the keyboard, its variant and firmware while one
// is there, and says there is none otherwise.
TEST_F(MainControllerTest, TheHeaderFollowsTheKeyboard) {
    start(false);
    EXPECT_TRUE(view_.has("header " + text("HEADER_NO_KEYBOARD")));
    keyboard_->plug();
    ASSERT_TRUE(poster_.runUntil([&] { return controller_->keyboardPresent(); }));
    EXPECT_TRUE(view_.has("header M88-RGB Keyboard, variant A \u00b7 firmware 1.07"));
    view_.calls.clear();
    keyboard_->unplug();
    ASSERT_TRUE(poster_.runUntil([&] { return !controller_->keyboardPresent(); }));
    EXPECT_TRUE(view_.has("header " + text("HEADER_NO_KEYBOARD")));
}

}  // namespace
}  // namespace qm::app
