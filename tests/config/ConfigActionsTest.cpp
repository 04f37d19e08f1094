// The main window's configuration actions on the emulated keyboard.
#include "config/ConfigActions.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "SimKeyboardFixture.h"
#include "config/ProfileFile.h"
#include "protocol/CommandSet.h"
#include "wire/FrameLayout.h"

namespace qm::config {
namespace {

using config_test::readFile;
using config_test::writeFile;

// Every test gets its own emulated keyboard, document, window and prompt from the fixture. A test
// sets the window's and prompt's fields, runs one or more actions on the session, and then reads
// what reached the keyboard, the file and the window.
class ActionsTest : public testing::Test {
  protected:
    config_test::SimKeyboardFixture kb{sim::Variant::A};

    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the tests may rely on the
        // connection and the file.
        ASSERT_TRUE(kb.connected);
        // The actions need this file to exist: an apply without it is not done, as a test below
        // shows.
        ASSERT_EQ(writeBlankProfileFile(kb.profilePath, 0), kDone);
    }
};

TEST_F(ActionsTest, ApplySavesAndSendsTheActiveProfileThenDisablesApply) {
    // Profile 1 is made active so that the edit, made in profile 1, lies in the profile that is
    // sent.
    protocol::setActiveProfile(kb.link, 1);
    kb.setMasterEntry(1, 0x1E, {keys::kTypeDisabled, 0, 0, 0, 0});
    kb.window.apply = true;
    EXPECT_EQ(applyAction(kb.session), kDone);
    EXPECT_FALSE(kb.window.apply);
    EXPECT_EQ(kb.window.busyShown, 1);
    EXPECT_EQ(kb.window.busyHidden, 1);
    // A disabled key reaches the keyboard as an entry of three zeros.
    EXPECT_EQ(keys::imageEntryAt(kb.keymap(1).data(), kb.positionOf(0x01E)),
              (keys::KeyMatrixEntry{0, 0, 0}));
    // Loading into a fresh document proves that the edit is in the file and not just in the
    // session's memory.
    ConfigDocument saved;
    ASSERT_EQ(loadProfileFile(saved, kb.profilePath), kDone);
    EXPECT_EQ(saved.master().keyBlock->entry(1, 0x1E).type, keys::kTypeDisabled);
}

TEST_F(ActionsTest, ApplyWithoutChangesSendsNothing) {
    // Drops the frames logged so far, so that only those of the action count.
    kb.keyboard->clearLog();
    EXPECT_EQ(applyAction(kb.session), kDone);
    EXPECT_TRUE(kb.keyboard->framesReceived().empty());
}

TEST_F(ActionsTest, ApplyThatCannotReachTheKeyboardStaysPending) {
    kb.window.apply = true;
    kb.keyboard->unplug();
    // The save does not depend on the keyboard, but the action is done only when both parts are,
    // so the Apply flag must stay set for another try.
    EXPECT_EQ(applyAction(kb.session), kNotDone);
    EXPECT_TRUE(kb.window.apply);
    // The save went through all the same.
    EXPECT_EQ(readFile(kb.profilePath).size(), keys::kKeyBlockSize);
}

TEST_F(ActionsTest, ApplyWithoutThePerUserFileStaysPending) {
    std::filesystem::remove(kb.profilePath);
    kb.window.apply = true;
    EXPECT_EQ(applyAction(kb.session), kNotDone);
    EXPECT_TRUE(kb.window.apply);
    // The apply does not create a missing per-user file by itself.
    EXPECT_FALSE(std::filesystem::exists(kb.profilePath));
}

TEST_F(ActionsTest, ClearProfileKeysResetsTheButtonsOfOneProfile) {
    // Master entries are addressed by key index and not by key code, hence the conversion.
    const int a = keys::keyIndexFromCode(0x01E), k56 = keys::keyIndexFromCode(0x073);
    for (int p = 0; p < 3; ++p) {
        kb.setMasterEntry(p, a, {keys::kTypeRunProgram, 0, 0, 1, 0});
        // All three profiles get the same entries, so that clearing too much shows in profiles 0
        // and 2, and entries without a button show that the reset goes by buttons and not over the
        // whole profile.
        kb.setMasterEntry(p, k56, {keys::kTypeDisabled, 0, 0, 0, 0});
        kb.setMasterEntry(p, 264, {keys::kTypeStopMacro, 0x0309, 0, 0, 0});  // G9
        kb.setMasterEntry(p, 265, {keys::kTypeStopMacro, 0x1301, 0, 0, 0});  // G10 has no button
        kb.setMasterEntry(p, 0x64, {keys::kTypeDisabled, 0, 0, 0, 0});       // F13 has no button
    }
    // The text belongs to an entry of profile 1 and has to go with it, which the count of text
    // bytes below checks.
    kb.doc.setEntryText(keys::globalEntryNumber(1, a), u"prog");
    clearProfileKeys(kb.session, 1);
    EXPECT_EQ(kb.masterEntry(1, a), keys::KeyEntry{});
    EXPECT_EQ(kb.masterEntry(1, k56), keys::KeyEntry{});
    EXPECT_EQ(kb.masterEntry(1, 264), keys::KeyEntry{});
    EXPECT_EQ(kb.masterEntry(1, 265).type, keys::kTypeStopMacro);
    EXPECT_EQ(kb.masterEntry(1, 0x64).type, keys::kTypeDisabled);
    EXPECT_EQ(kb.masterEntry(0, a).type, keys::kTypeRunProgram);
    EXPECT_EQ(kb.masterEntry(2, 264).type, keys::kTypeStopMacro);
    EXPECT_EQ(kb.doc.master().textBytes(), 0u);
    EXPECT_TRUE(kb.window.apply);
    EXPECT_EQ(kb.window.refreshed, std::vector<int>{1});
}

TEST_F(ActionsTest, RestoreDefaultsAsksFirst) {
    kb.setMasterEntry(0, 0x1E, {keys::kTypeDisabled, 0, 0, 0, 0});
    kb.keyboard->clearLog();
    // The prompt was given no answer, and that counts as a No: no frame is sent and the edit
    // stays.
    EXPECT_EQ(restoreDefaultsAction(kb.session), kNotDone);
    EXPECT_EQ(kb.prompt.questions, std::vector<std::string>{"<MAIN_PROMPT_DEFAULT>"});
    EXPECT_TRUE(kb.keyboard->framesReceived().empty());
    EXPECT_EQ(kb.masterEntry(0, 0x1E).type, keys::kTypeDisabled);
}

TEST_F(ActionsTest, RestoreDefaultsClearsWritesFactoryImagesAndApplies) {
    for (int p = 0; p < 3; ++p) {
        kb.setMasterEntry(p, 0x1E, {keys::kTypeDisabled, 0, 0, 0, 0});
    }
    kb.session.doc.RebuildAllProfiles = true;
    ASSERT_EQ(backupToFile(kb.session, kb.folder.file("before.qmp")), kDone);
    kb.prompt.answer = true;
    EXPECT_EQ(restoreDefaultsAction(kb.session), kDone);
    // This is a copy, so the change to position 99 below alters the expected image and not the
    // keyboard's memory.
    auto factory = kb.memory(sim::Memory::DefaultKeymap);
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(kb.masterEntry(p, 0x1E).type, keys::kTypeDefault);
        // Position 99 takes entry 106 (the apply's own step); everything else is factory.
        auto image = kb.keymap(p);
        // Repeating this for each profile does no harm, as entry 106 itself is never changed.
        keys::setImageEntry(factory.data(), 99, keys::imageEntryAt(factory.data(), 106));
        EXPECT_EQ(image, factory) << p;
    }
    EXPECT_EQ(kb.window.lightingReset, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(kb.window.firstProfileSelected, 1);
    EXPECT_FALSE(kb.window.apply);
}

TEST_F(ActionsTest, RestoreFromFileLoadsSavesAndSendsAllProfiles) {
    ConfigDocument other;
    // The entry is in profile 2 while profile 0 is active, so finding it on the keyboard shows
    // that more than the active profile was sent.
    other.master().keyBlock->setEntry(2, 0x30, {keys::kTypeMultimedia, 0, 7, 0, 0});
    const std::string backup = kb.folder.file("backup.qmp");
    ASSERT_EQ(exportProfileFile(other, true, backup), kDone);
    kb.window.apply = true;
    kb.prompt.answer = true;
    EXPECT_EQ(restoreFromFile(kb.session, backup), kDone);
    EXPECT_EQ(kb.prompt.questions, std::vector<std::string>{"<RESTORE_FILE_ASK>"});
    EXPECT_EQ(kb.window.statesKept, 1);
    EXPECT_EQ(kb.masterEntry(2, 0x30).type, keys::kTypeMultimedia);
    // The per-user file must equal the backup byte for byte.
    EXPECT_EQ(readFile(kb.profilePath), readFile(backup));
    EXPECT_EQ(keys::imageEntryAt(kb.keymap(2).data(), kb.positionOf(0x030)),
              (keys::KeyMatrixEntry{3, 0xE2, 0}));
    EXPECT_FALSE(kb.window.apply);
    EXPECT_EQ(kb.prompt.messages, std::vector<std::string>{"<RESTORE_DONE>"});
}

// Restoring replaces what the keyboard holds: only after a Yes, and only once
// the window has kept the current state.
TEST_F(ActionsTest, RestoresWriteNothingWithoutYesAndAKeptState) {
    ConfigDocument other;
    // The file and the session differ in two entries: restoring the defaults would reset 0x1E of
    // profile 0, and loading the file would also bring in 0x30 of profile 2. Either would show
    // below.
    other.master().keyBlock->setEntry(2, 0x30, {keys::kTypeMultimedia, 0, 7, 0, 0});
    const std::string file = kb.folder.file("other.qmp");
    ASSERT_EQ(exportProfileFile(other, true, file), kDone);
    kb.setMasterEntry(0, 0x1E, {keys::kTypeDisabled, 0, 0, 0, 0});
    struct Case {
        const char* what;
        bool answer;
        bool keepState;
        int statesKept;
    };
    // The last number fixes the order of steps: after a No the window is not asked to keep its
    // state (0), after a Yes it is asked once (1), and its refusal then stops the restore.
    const Case cases[] = {{"No", false, true, 0}, {"Yes, state not kept", true, false, 1}};
    for (const Case& c : cases) {
        for (const bool defaults : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (defaults ? ", defaults" : ", from file"));
            kb.prompt.answer = c.answer;
            kb.window.keepState = c.keepState;
            // The four passes share one fixture, so the counter and the log start afresh in each.
            kb.window.statesKept = 0;
            kb.keyboard->clearLog();
            EXPECT_EQ(
                defaults ? restoreDefaultsAction(kb.session) : restoreFromFile(kb.session, file),
                kNotDone);
            EXPECT_EQ(kb.window.statesKept, c.statesKept);
            EXPECT_TRUE(kb.keyboard->framesReceived().empty());
            EXPECT_EQ(kb.masterEntry(0, 0x1E).type, keys::kTypeDisabled);
            EXPECT_EQ(kb.masterEntry(2, 0x30).type, keys::kTypeDefault);
        }
    }
}

TEST_F(ActionsTest, RestoreFromABadFileChangesNothing) {
    kb.setMasterEntry(0, 0x1E, {keys::kTypeDisabled, 0, 0, 0, 0});
    const std::string bad = kb.folder.file("bad.qmp");
    // The file has the size of a saved profile file but holds only zeros, so it is its content
    // that gets it refused.
    writeFile(bad, config_test::Bytes(keys::kKeyBlockSize, 0));
    kb.keyboard->clearLog();
    EXPECT_EQ(restoreFromFile(kb.session, bad), kNotDone);
    // A file that was read but is bad is named first, then the general message follows; a missing
    // file below gives the general message alone.
    EXPECT_EQ(kb.prompt.messages,
              (std::vector<std::string>{"Bad profile file: " + bad, "<MAIN_PROMPT_INPORT>"}));
    EXPECT_EQ(kb.masterEntry(0, 0x1E).type, keys::kTypeDisabled);
    EXPECT_TRUE(kb.keyboard->framesReceived().empty());
    // Messages pile up over the calls, so the list is emptied before the second one.
    kb.prompt.messages.clear();
    EXPECT_EQ(restoreFromFile(kb.session, kb.folder.file("missing.qmp")), kNotDone);
    EXPECT_EQ(kb.prompt.messages, std::vector<std::string>{"<MAIN_PROMPT_INPORT>"});
}

TEST_F(ActionsTest, SwitchProfileOutOfRangeActsAsProfileZero) {
    // Starting from profile 2 makes the move to 0 visible, as 0 is where a fresh keyboard stands.
    protocol::setActiveProfile(kb.link, 2);
    EXPECT_EQ(switchProfile(kb.session, 5), kDone);
    EXPECT_EQ(kb.keyboard->firmware().activeProfile(), 0);
    EXPECT_EQ(kb.window.managerSelected, std::vector<int>{0});
    EXPECT_EQ(kb.window.refreshed, std::vector<int>{0});
    EXPECT_EQ(kb.window.profileButtonRefreshes, 1);
}

TEST_F(ActionsTest, SwitchProfileIsRefusedWhileTheKeyDialogIsOpen) {
    // The open dialog must stop the switch before the keyboard is told, so the active profile
    // stays 0.
    kb.window.dialogOpen = true;
    EXPECT_EQ(switchProfile(kb.session, 1), kNotDone);
    EXPECT_EQ(kb.prompt.messages, std::vector<std::string>{"<PROFILE_SEELCT_PROMPT2>"});
    EXPECT_EQ(kb.keyboard->firmware().activeProfile(), 0);
}

TEST_F(ActionsTest, SwitchProfileWithPendingEditsAppliesOrDropsThem) {
    kb.window.apply = true;
    kb.prompt.answer = true;
    EXPECT_EQ(switchProfile(kb.session, 1), kDone);
    // After a Yes the pending edits are applied through the window's apply command, counted here.
    EXPECT_EQ(kb.window.applyCommands, 1);
    EXPECT_EQ(kb.prompt.questions, std::vector<std::string>{"<PROFILE_SELECT_PROMPT>"});
    EXPECT_EQ(kb.keyboard->firmware().activeProfile(), 1);

    // No: the edits go, the master returns to the saved file.
    kb.setMasterEntry(1, 0x1E, {keys::kTypeDisabled, 0, 0, 0, 0});
    kb.window.apply = true;
    kb.prompt.answer = false;
    EXPECT_EQ(switchProfile(kb.session, 2), kDone);
    EXPECT_FALSE(kb.window.apply);
    // The entry was never saved, so going back to the file turns it into the default again.
    EXPECT_EQ(kb.masterEntry(1, 0x1E).type, keys::kTypeDefault);
    EXPECT_EQ(kb.keyboard->firmware().activeProfile(), 2);
    // Still 1 from the first switch: after the No nothing was applied.
    EXPECT_EQ(kb.window.applyCommands, 1);
}

TEST_F(ActionsTest, SwitchProfileReportsAKeyboardThatDidNotSwitch) {
    // The keyboard stays connected but refuses the write that would switch the profile; the action
    // must pass that on and not report success.
    kb.keyboard->rejectCommand(wire::cmd::WriteInfo, 255);
    EXPECT_EQ(switchProfile(kb.session, 1), kNotDone);
    EXPECT_EQ(kb.keyboard->firmware().activeProfile(), 0);
}

}  // namespace
}  // namespace qm::config
