// Unapplied edits meet every road that rebuilds the document: each asks a
// question worded for what happens on that road, and only a real profile
// switch asks about switching. Through the controller on the emulated keyboard.
#include <functional>
#include <string>
#include <vector>

#include "profiles/ProfileManager.h"
#include "tests/app/MainControllerFixture.h"

namespace qm::app {
namespace {

using testing::kDisabledOnWire;
using testing::kResetTimer;
using testing::MainControllerTest;

TEST_F(MainControllerTest, PendingEditsAreAskedAboutInTheWordsOfWhatHappens) {
    startWithKeyboard();
    ASSERT_EQ(keyboardsProfile(), 0);
    profiles::ProfileManager manager(controller_->session(), *settings_);
    manager.setReload([&] { controller_->reloadActiveProfile(); });  // as the window does
    const auto applyManagerRow = [&](int row) {
        manager.open();
        manager.check(row, true);
        manager.ok();
    };

    struct Case {
        const char* road;
        std::function<void()> act;
        const char* question;  // nullptr: nothing is asked
        int profileAfter;
    };
    const Case cases[] = {
        {"profile button", [&] { controller_->requestProfileSwitch(1); }, "PROFILE_SELECT_PROMPT",
         1},
        {"profile manager, another row", [&] { applyManagerRow(2); }, "PROFILE_SELECT_PROMPT", 2},
        {"profile manager, the active row", [&] { applyManagerRow(2); },
         "PROFILE_RELOAD_PENDING_PROMPT", 2},
        {"lighting switch on", [&] { controller_->lightingPanel().switchClicked(); },
         "LIGHTING_ON_PENDING_PROMPT", 2},
        {"lighting switch off", [&] { controller_->lightingPanel().switchClicked(); }, nullptr, 2},
        {"keyboard reset",
         [&] {
             keyboard_->factoryResetOnKeyboard();
             ASSERT_TRUE(poster_.runUntil([&] { return timers_.at(kResetTimer).active(); }));
             ASSERT_TRUE(timers_.at(kResetTimer).fire());
         },
         "KEYBOARD_RESET_PENDING_PROMPT", 0},
    };
    prompt_.answer = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road);
        controller_->setApplyEnabled(true);
        const size_t before = prompt_.seen().size();
        c.act();
        const std::vector<std::string> all = prompt_.seen();
        const std::vector<std::string> asked(all.begin() + static_cast<long>(before), all.end());
        if (c.question) {
            EXPECT_EQ(asked, std::vector<std::string>{"ask " + text(c.question)});
            EXPECT_FALSE(controller_->applyEnabled());  // No dropped them, as each says
        } else {
            EXPECT_TRUE(asked.empty());
            controller_->setApplyEnabled(false);
        }
        EXPECT_EQ(keyboardsProfile(), c.profileAfter);
    }
}

// The keyboard went back to its factory assignments; No to the question brings
// back the ones saved before, which the keyboard no longer holds, so Apply
// stays on and sends them back. With nothing assigned, nothing is left to send.
TEST_F(MainControllerTest, NoAfterAKeyboardResetLeavesTheSavedAssignmentsReadyToSendBack) {
    startWithKeyboard();
    const keys::KeyMatrixEntry factoryA = aOnKeyboard();
    disableA();
    controller_->apply();
    ASSERT_EQ(aOnKeyboard(), kDisabledOnWire);
    ASSERT_FALSE(controller_->applyEnabled());

    prompt_.answer = false;
    keyboard_->factoryResetOnKeyboard();
    ASSERT_TRUE(poster_.runUntil([&] { return timers_.at(kResetTimer).active(); }));
    ASSERT_TRUE(timers_.at(kResetTimer).fire());
    EXPECT_EQ(prompt_.seen().back(), "ask " + text("KEYBOARD_RESET_PENDING_PROMPT"));
    EXPECT_EQ(aOnKeyboard(), factoryA);
    EXPECT_EQ(typeOfA(), keys::kTypeDisabled);
    EXPECT_TRUE(controller_->applyEnabled());

    controller_->apply();
    EXPECT_EQ(aOnKeyboard(), kDisabledOnWire);
    EXPECT_FALSE(controller_->applyEnabled());
}

}  // namespace
}  // namespace qm::app
