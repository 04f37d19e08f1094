// Exit with key edits the keyboard has not received: the user's Exit asks
// Apply / Discard / Cancel and does what the answer says; an end nobody is
// asked about (another copy's --kill, a signal, logout) writes nothing to the
// keyboard and keeps the edits, and the next start offers them again.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/app/MainControllerFixture.h"

namespace qm::app {
namespace {

using platform::PendingEditsChoice;
using testing::kDisabledOnWire;
using testing::MainControllerTest;

class ControllerExit : public MainControllerTest {
  protected:
    bool keptFileExists() const {
        return std::filesystem::exists(context_->userPaths.unappliedEditsFile);
    }
    // The program started again on the same folders and keyboard, the
    // keyboard's arrival handled.
    void restart() {
        controller_->requestExit();
        controller_.reset();
        view_.calls.clear();
        controller_ = std::make_unique<MainController>(*context_, view_, prompt_, poster_, timers_);
        controller_->beginInitialisation();
        controller_->prepareModels();
        controller_->startDevices();
        // The arrival's work (read, then the offer) runs in one piece.
        ASSERT_TRUE(poster_.runUntil([&] { return controller_->keyboardPresent(); }));
    }
    std::vector<std::string> questions() const {
        std::vector<std::string> asked;
        for (const std::string& s : prompt_.seen()) {
            if (s.rfind("ask ", 0) == 0 || s.rfind("choose ", 0) == 0) {
                asked.push_back(s);
            }
        }
        return asked;
    }
};

class ExitAnswer : public ControllerExit,
                   public ::testing::WithParamInterface<PendingEditsChoice> {};

TEST_P(ExitAnswer, TheUsersExitAsksAndDoesWhatTheAnswerSays) {
    startWithKeyboard();
    const keys::KeyMatrixEntry factoryA = aOnKeyboard();
    ASSERT_NE(factoryA, kDisabledOnWire);
    disableA();
    prompt_.choice = GetParam();
    controller_->requestExitByUser();

    EXPECT_EQ(questions(), std::vector<std::string>{"choose " + text("EXIT_UNAPPLIED_ASK")});
    const bool exits = GetParam() != PendingEditsChoice::Cancel;
    EXPECT_EQ(controller_->exited(), exits);
    EXPECT_EQ(aOnKeyboard(), GetParam() == PendingEditsChoice::Apply ? kDisabledOnWire : factoryA);
    // Cancel leaves the edit pending in the window; nothing is kept on disk for a
    // question the user answered.
    EXPECT_EQ(controller_->applyEnabled(), GetParam() == PendingEditsChoice::Cancel);
    EXPECT_FALSE(keptFileExists());
}

INSTANTIATE_TEST_SUITE_P(ApplyDiscardCancel, ExitAnswer,
                         ::testing::Values(PendingEditsChoice::Apply, PendingEditsChoice::Discard,
                                           PendingEditsChoice::Cancel));

TEST_F(ControllerExit, WithNothingPendingTheUsersExitAsksNothing) {
    startWithKeyboard();
    controller_->requestExitByUser();
    EXPECT_TRUE(controller_->exited());
    EXPECT_TRUE(questions().empty());
    EXPECT_FALSE(keptFileExists());
}

TEST_F(ControllerExit, AKillKeepsTheEditsAndTheNextStartOffersThem) {
    startWithKeyboard();
    const keys::KeyMatrixEntry factoryA = aOnKeyboard();
    disableA();
    controller_->copyRequest(CopyCommand::Kill);
    ASSERT_TRUE(controller_->exited());
    EXPECT_TRUE(questions().empty());
    EXPECT_EQ(aOnKeyboard(), factoryA);  // nothing applied
    EXPECT_TRUE(keptFileExists());

    // Kept by No, the default answer: the window shows the edit again, ready to apply.
    prompt_.answer = false;
    restart();
    EXPECT_EQ(questions(), std::vector<std::string>{"ask " + text("KEPT_EDITS_DELETE_ASK")});
    EXPECT_EQ(typeOfA(), keys::kTypeDisabled);
    EXPECT_TRUE(controller_->applyEnabled());
    EXPECT_EQ(aOnKeyboard(), factoryA);
    EXPECT_FALSE(keptFileExists());
    controller_->apply();
    EXPECT_EQ(aOnKeyboard(), kDisabledOnWire);

    // Deleted: the keyboard's own state (A disabled since that Apply), nothing
    // pending, the file gone.
    editA(keys::kTypeDefault);
    controller_->requestExit();  // as a signal or logout ends it
    ASSERT_TRUE(keptFileExists());
    prompt_.answer = true;
    restart();
    EXPECT_EQ(questions().size(), 2u);
    EXPECT_EQ(typeOfA(), keys::kTypeDisabled);
    EXPECT_FALSE(controller_->applyEnabled());
    EXPECT_FALSE(keptFileExists());
}

}  // namespace
}  // namespace qm::app
