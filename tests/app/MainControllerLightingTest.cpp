// The main window's controller while the lighting panel is on: a key click
// that does nothing says why, and turning the panel on with unapplied key
// edits asks in words for what happens then (nothing is switched).
#include <gtest/gtest.h>

#include <string>

#include "keys/KeyButtonTable.h"
#include "lighting/LightingState.h"
#include "tests/app/MainControllerFixture.h"

namespace qm::app {
namespace {

using testing::MainControllerTest;

int controlIdOfA() {
    for (const keys::KeyButton& b : keys::keyButtons()) {
        if (b.code == 0x01E) {
            return b.controlId;
        }
    }
    return -1;
}

// The first mode list entry whose mode is (or is not) the user-defined one.
int entryWhere(const lighting::LightingState& state, bool userDefined) {
    for (size_t e = 0; e < state.modeTable.size(); ++e) {
        if ((state.modeTable[e].mode == lighting::kUserDefinedMode) == userDefined) {
            return static_cast<int>(e);
        }
    }
    return -1;
}

TEST_F(MainControllerTest, AKeyClickWithTheLightingPanelOnSaysWhyNothingHappens) {
    startWithKeyboard();
    lighting::LightingPanel& panel = controller_->lightingPanel();
    panel.switchClicked();
    ASSERT_TRUE(panel.state().panelActive);
    const int keyA = controlIdOfA();
    ASSERT_GE(keyA, 0);
    const std::string hint = "hint " + std::to_string(keyA) + " " + text("LIGHTING_KEYS_HINT");

    const int plain = entryWhere(panel.state(), false);
    ASSERT_GE(plain, 0);
    panel.modeEntryChosen(plain);
    view_.calls.clear();
    controller_->keyButtonClicked(keyA);
    EXPECT_EQ(view_.calls, std::vector<std::string>{hint});

    // In the user-defined mode the click paints the key: nothing to explain.
    const int user = entryWhere(panel.state(), true);
    ASSERT_GE(user, 0);
    panel.modeEntryChosen(user);
    view_.calls.clear();
    controller_->keyButtonClicked(keyA);
    EXPECT_FALSE(view_.has(hint));
    EXPECT_FALSE(view_.has("key dialog " + std::to_string(keyA)));

    // Off again: the click opens the key dialog as always.
    panel.switchClicked();
    controller_->keyButtonClicked(keyA);
    EXPECT_TRUE(view_.has("key dialog " + std::to_string(keyA)));
}

TEST_F(MainControllerTest, TurningTheLightingPanelOnWithUnappliedEditsAsksForThat) {
    startWithKeyboard();
    controller_->setApplyEnabled(true);
    prompt_.answer = false;
    controller_->lightingPanel().switchClicked();
    EXPECT_EQ(prompt_.seen(),
              std::vector<std::string>{"ask " + text("LIGHTING_ON_PENDING_PROMPT")});
    EXPECT_TRUE(controller_->lightingPanel().state().panelActive);
    EXPECT_FALSE(controller_->applyEnabled());  // No dropped them, as it says
}

}  // namespace
}  // namespace qm::app
