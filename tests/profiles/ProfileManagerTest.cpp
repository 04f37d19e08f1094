/*
 * Drives the profile manager's list of rows against a simulated keyboard and a temporary settings
 * file. The first three rows stand for the onboard profiles and share one per-user file; rows
 * added or loaded after them stand for profile files. Checking, adding, loading and removing only
 * alter the list, and nothing reaches the keyboard or the settings until apply() or ok(). Applying
 * an onboard row switches the keyboard and reads the document back, while applying a file row
 * loads the file and writes it to all three profiles.
 */
#include "profiles/ProfileManager.h"

#include <sys/stat.h>

#include "config/ProfileFile.h"
#include "keys/KeyCode.h"
#include "tests/profiles/ProfilesTestSupport.h"

using namespace qm;
using qm::profiles::ProfileManager;
using qm::profiles::profileValueName;
using qm::profiles_test::readBytes;
using qm::profiles_test::SessionOnSimKeyboard;
using qm::profiles_test::writeText;

namespace {

// Command codes as countSent() finds them in byte 3 of the received frames.
constexpr uint8_t kWriteInfo = 0x04;
constexpr uint8_t kWriteKeymap = 0x08;
constexpr uint8_t kReadKeymap = 0x07;

class ProfileManagerTest : public SessionOnSimKeyboard {
  protected:
    std::string stored(int number) const {
        return settings.getProfileString("PROFILES", profileValueName(number), "<none>");
    }
    ProfileManager manager{session, settings};
};

TEST(ProfileValueNameTest, TwoDigitsAfterTheWord) {
    EXPECT_EQ(profileValueName(0), "PROFILE00");
    EXPECT_EQ(profileValueName(7), "PROFILE07");
    // Two digits are a minimum width, so a longer number is not cut.
    EXPECT_EQ(profileValueName(123), "PROFILE123");
}

TEST_F(ProfileManagerTest, OpensWithThreeOnboardRowsAndTheActiveOneChecked) {
    setActiveOnKeyboard(1);
    manager.open();
    EXPECT_TRUE(manager.isOpen());
    ASSERT_EQ(manager.rows().size(), 3u);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(manager.rows()[r].onboardProfile, r);
        EXPECT_EQ(manager.rows()[r].name(), "$Profile0");
        EXPECT_EQ(manager.rows()[r].folder(), userFolder() + "/");
        // Shown by number, not by the one file that mirrors all three.
        EXPECT_EQ(manager.label(r), "<PROFILE_" + std::to_string(r + 1) + ">");
        EXPECT_EQ(manager.applyEffect(r), "<PROFILE_ROW_MAKES_ACTIVE>");
    }
    EXPECT_EQ(manager.checkedRow(), 1);
    EXPECT_FALSE(manager.changed());
    EXPECT_FALSE(manager.hasUnappliedChanges());
}

TEST_F(ProfileManagerTest, WithoutAKeyboardNoRowIsChecked) {
    keyboard->unplug();
    link.setDevicePresent(false);
    // Without this the link could still answer with a profile number it remembers from before the
    // keyboard went away.
    link.setActiveProfileCache(-1);
    manager.open();
    EXPECT_EQ(manager.rows().size(), 3u);
    EXPECT_EQ(manager.checkedRow(), -1);
}

TEST_F(ProfileManagerTest, ApplyStoresTheRowsAndMakesTheCheckedProfileActive) {
    setActiveOnKeyboard(1);
    manager.open();
    // Drops the frames sent while connecting and opening, so that the counts below belong to
    // check() and apply() alone. Reading back takes seven frames for each of three profiles, 21 in
    // all.
    keyboard->clearLog();
    manager.check(2, true);
    EXPECT_TRUE(manager.hasUnappliedChanges());
    EXPECT_EQ(manager.apply(), 1);

    EXPECT_EQ(stored(0), "3");
    for (int n = 1; n <= 3; ++n) {
        // The three onboard rows share one file, so the same path is stored three times.
        EXPECT_EQ(stored(n), perUserFile()) << n;
    }
    EXPECT_EQ(activeOnKeyboard(), 2);
    // The document was rebuilt from the keyboard: its three key matrices were read.
    EXPECT_EQ(countSent(kReadKeymap), 3 * 7);
    EXPECT_EQ(readBytes(perUserFile()).size(), keys::kKeyBlockSize);
    EXPECT_FALSE(manager.changed());
    EXPECT_FALSE(window.apply);
    EXPECT_EQ(window.profileButtonRefreshes, 1);
    EXPECT_TRUE(prompt.questions.empty());
}

TEST_F(ProfileManagerTest, CancelAfterCheckingAnotherRowChangesNothing) {
    setActiveOnKeyboard(0);
    manager.open();
    keyboard->clearLog();
    manager.check(2, true);
    manager.cancel();
    EXPECT_FALSE(manager.isOpen());
    // Checking a row is a change in the dialog only: no frame was sent, and the missing count
    // below shows that the settings were not written either.
    EXPECT_TRUE(keyboard->framesReceived().empty());
    EXPECT_EQ(activeOnKeyboard(), 0);
    EXPECT_EQ(stored(0), "<none>");
}

TEST_F(ProfileManagerTest, OkAppliesAndCloses) {
    manager.open();
    manager.check(1, true);
    EXPECT_EQ(manager.ok(), 1);
    EXPECT_FALSE(manager.isOpen());
    EXPECT_EQ(activeOnKeyboard(), 1);
}

TEST_F(ProfileManagerTest, ASwitchElsewhereChecksItsRowAndClearsTheChange) {
    manager.selectProfile(2);  // closed: nothing to show
    EXPECT_EQ(manager.checkedRow(), -1);
    manager.open();
    manager.check(0, true);
    ASSERT_TRUE(manager.changed());
    // A switch made outside the dialog wins over the user's pending check, and with the check
    // replaced there is nothing left to apply.
    manager.selectProfile(2);
    EXPECT_EQ(manager.checkedRow(), 2);
    EXPECT_FALSE(manager.changed());
    manager.selectProfile(7);  // not a row of the keyboard
    EXPECT_EQ(manager.checkedRow(), 2);
}

TEST_F(ProfileManagerTest, AddWritesABlankFileAndAppendsItsRow) {
    manager.open();
    // The file name with its leading slash comes from the PROFILE_NEW text of the fake language,
    // so the folder is joined without adding another one.
    EXPECT_EQ(manager.newProfileInitialPath(), userFolder() + "/New profile.qmp");
    const std::string path = folder.file("Gaming.qmp");
    EXPECT_EQ(manager.add(path), 1);
    ASSERT_EQ(manager.rows().size(), 4u);
    // A value of -1 marks a row that stands for a file. Such a row is labelled with its file name
    // without the extension, and applying it replaces all onboard profiles.
    EXPECT_EQ(manager.rows()[3].onboardProfile, -1);
    EXPECT_EQ(manager.rows()[3].name(), "Gaming");
    EXPECT_EQ(manager.rows()[3].folder(), folder.path() + "/");
    EXPECT_EQ(manager.label(3), "Gaming");
    EXPECT_EQ(manager.applyEffect(3), "<PROFILE_ROW_REPLACES_ALL>");
    EXPECT_TRUE(manager.changed());
    EXPECT_EQ(readBytes(path).size(), keys::kKeyBlockSize);
    // The blank file must pass the same validation as any other profile file, not merely have the
    // right size.
    EXPECT_EQ(config::validateProfileFile(path, &prompt, session.text), config::kDone);

    // Cancelled dialog: nothing.
    EXPECT_EQ(manager.add(""), 0);
    EXPECT_EQ(manager.rows().size(), 4u);
}

TEST_F(ProfileManagerTest, AddKeepsTheRowWhenTheFileCannotBeWritten) {
    manager.open();
    writeText(folder.file("plain"), "x");
    // The parent of this path is a regular file, so writing fails and add() returns 0. The row is
    // appended all the same, so the return value does not tell whether the list grew.
    EXPECT_EQ(manager.add(folder.file("plain/New.qmp")), 0);
    ASSERT_EQ(manager.rows().size(), 4u);
    EXPECT_EQ(manager.rows()[3].name(), "New");
}

TEST_F(ProfileManagerTest, LoadAppendsARowWithoutReadingTheFile) {
    manager.open();
    EXPECT_EQ(manager.loadInitialPath(), userFolder() + "/*.qmp");
    // Loading accepts a path to a file that does not exist. Only an empty path, a cancelled
    // dialog, is turned down.
    EXPECT_TRUE(manager.load(folder.file("missing.qmp")));
    EXPECT_FALSE(manager.load(""));
    ASSERT_EQ(manager.rows().size(), 4u);
    EXPECT_EQ(manager.rows()[3].name(), "missing");
    EXPECT_TRUE(manager.changed());
}

TEST_F(ProfileManagerTest, DeleteRemovesFileRowsOnlyAndSelectsTheNeighbour) {
    writeText(folder.file("b.qmp"), "kept");
    manager.open();
    // Rows 0 to 2 are the onboard profiles, so a, b and c become rows 3, 4 and 5.
    manager.load(folder.file("a.qmp"));
    manager.load(folder.file("b.qmp"));
    manager.load(folder.file("c.qmp"));

    manager.select(1);
    EXPECT_FALSE(manager.canRemove(1));
    EXPECT_FALSE(manager.remove());
    EXPECT_EQ(manager.rows().size(), 6u);

    manager.select(4);  // b: the row after it (c) takes the selection
    // The check is on c, behind the row to be removed. When b leaves, c moves from 5 to 4 and the
    // stored index has to move with it, or it would point past the end of the list.
    manager.check(5, true);
    EXPECT_TRUE(manager.remove());
    ASSERT_EQ(manager.rows().size(), 5u);
    EXPECT_EQ(manager.rows()[4].name(), "c");
    EXPECT_EQ(manager.selectedRow(), 4);
    EXPECT_EQ(manager.checkedRow(), 4);  // the check follows its row

    EXPECT_TRUE(manager.remove());  // the last row: the one before it is selected
    EXPECT_EQ(manager.selectedRow(), 3);
    // The removed row was the checked one, so no row is checked now; the check does not pass on to
    // the neighbour as the selection does.
    EXPECT_EQ(manager.checkedRow(), -1);
    EXPECT_EQ(readBytes(folder.file("b.qmp")).size(), 4u);  // the file itself stays
}

TEST_F(ProfileManagerTest, StoredProfileFilesComeBackOnTheNextOpening) {
    manager.open();
    manager.load(folder.file("a.qmp"));
    manager.load(folder.file("b.qmp"));
    manager.ok();
    // The count includes the three onboard rows, so two files make 5 and their paths are stored
    // under numbers 4 and 5.
    EXPECT_EQ(stored(0), "5");
    EXPECT_EQ(stored(4), folder.file("a.qmp"));
    EXPECT_EQ(stored(5), folder.file("b.qmp"));

    manager.open();
    ASSERT_EQ(manager.rows().size(), 5u);
    EXPECT_EQ(manager.rows()[3].path, folder.file("a.qmp"));
    EXPECT_EQ(manager.rows()[4].path, folder.file("b.qmp"));
    EXPECT_FALSE(manager.changed());

    // A shorter list: the count is what counts, not older leftovers.
    manager.select(4);
    manager.remove();
    manager.ok();
    manager.open();
    EXPECT_EQ(manager.rows().size(), 4u);
}

TEST_F(ProfileManagerTest, ACheckedProfileFileIsLoadedAndSentWithoutSwitchingProfiles) {
    // A profile file with a text block on profile 0: only a load from the file
    // keeps the text, the keyboard does not store texts.
    const int slot = keys::keyIndexFromCode(0x41);
    {
        // A separate document writes the file, so the session's own document can get the text
        // block only by loading it.
        config::ConfigDocument source;
        std::lock_guard lock(source.masterLock());
        keys::KeyEntry entry;
        entry.type = keys::kTypeTextBlock;
        source.master().keyBlock->setEntry(0, slot, entry);
        source.setEntryText(slot, u"abc");
        ASSERT_EQ(config::exportProfileFile(source, false, folder.file("Text.qmp")), config::kDone);
    }
    setActiveOnKeyboard(1);
    manager.open();
    manager.load(folder.file("Text.qmp"));
    keyboard->clearLog();
    manager.check(3, true);
    // The recording prompt says no by default, and applying a file asks before it replaces
    // anything.
    prompt.answer = true;
    EXPECT_EQ(manager.apply(), 1);
    EXPECT_EQ(prompt.questions, std::vector<std::string>{"<RESTORE_FILE_ASK>"});
    EXPECT_EQ(window.statesKept, 1);

    EXPECT_EQ(countSent(kWriteInfo), 0);  // no profile number was sent
    EXPECT_EQ(activeOnKeyboard(), 1);
    // Seven frames for each of the three onboard profiles, 21 in all.
    EXPECT_EQ(countSent(kWriteKeymap), 3 * 7);  // all three onboard profiles
    {
        std::lock_guard lock(doc.masterLock());
        EXPECT_EQ(doc.master().keyBlock->entry(0, slot).type, keys::kTypeTextBlock);
        // The three UTF-16 units of "abc" take six bytes; the expected eight leave room for one
        // more unit of two bytes.
        EXPECT_EQ(doc.master().texts.byteLength(slot), 8u);
    }
    EXPECT_EQ(manager.checkedRow(), 3);  // the mark stays on the file that was applied
    EXPECT_FALSE(manager.changed());
    EXPECT_FALSE(window.apply);
}

TEST_F(ProfileManagerTest, ACheckedFileThatIsNotAProfileIsRefused) {
    writeText(folder.file("bad.qmp"), "not a profile");
    manager.open();
    manager.load(folder.file("bad.qmp"));
    keyboard->clearLog();
    manager.check(3, true);
    EXPECT_EQ(manager.apply(), 0);
    // The file is validated before anything is sent, so a bad one leaves the keyboard untouched.
    EXPECT_TRUE(keyboard->framesReceived().empty());
    ASSERT_FALSE(prompt.messages.empty());
    EXPECT_EQ(prompt.messages.back(), "<MAIN_PROMPT_INPORT>");
    // Still checked and still to be applied.
    EXPECT_EQ(manager.checkedRow(), 3);
    EXPECT_TRUE(manager.changed());
}

// The question names what Apply does: a switch, or only reading the active
// profile back from the keyboard.
TEST_F(ProfileManagerTest, PendingEditsAreNotDroppedWithoutAsking) {
    struct Case {
        int active;
        int checked;
        bool answer;
        const char* question;
        int applyCommands;
    };
    // The answer decides only whether the pending edits are applied first. With no they are
    // dropped, and the switch or the reload goes ahead in either case, as the last check in the
    // loop shows.
    for (const Case& c : {Case{0, 2, false, "<PROFILE_SELECT_PROMPT>", 0},
                          Case{0, 2, true, "<PROFILE_SELECT_PROMPT>", 1},
                          Case{2, 2, false, "<PROFILE_RELOAD_PENDING_PROMPT>", 0},
                          Case{1, 1, true, "<PROFILE_RELOAD_PENDING_PROMPT>", 1}}) {
        SCOPED_TRACE(std::to_string(c.active) + " to " + std::to_string(c.checked));
        setActiveOnKeyboard(c.active);
        window.apply = true;
        window.applyCommands = 0;
        prompt.questions.clear();
        prompt.answer = c.answer;
        manager.open();
        manager.check(c.checked, true);
        manager.ok();
        EXPECT_EQ(prompt.questions, std::vector<std::string>{c.question});
        EXPECT_EQ(window.applyCommands, c.applyCommands);
        // The recording window does not clear this flag when it gets an apply command, so the
        // manager has to switch it off itself.
        EXPECT_FALSE(window.apply);
        EXPECT_EQ(activeOnKeyboard(), c.checked);
    }
}

TEST_F(ProfileManagerTest, ApplyWithTheKeyboardGoneInstallsABlankDocument) {
    manager.open();
    manager.check(2, true);
    keyboard->unplug();
    // With the remembered number gone, the manager cannot fall back on an old active profile.
    link.setActiveProfileCache(-1);
    EXPECT_EQ(manager.apply(), 0);
    std::lock_guard lock(doc.masterLock());
    ASSERT_TRUE(doc.master().keyBlock);
    EXPECT_TRUE(doc.master().macros.empty());
    // Unlike a refused file, a failed read-back still clears the change, because the document has
    // been replaced by then.
    EXPECT_FALSE(manager.changed());
}

}  // namespace
