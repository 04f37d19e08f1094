/*
 * Drives the profile manager dialog inside a running main window attached to an emulated keyboard,
 * and compares what the widgets show with the stored settings and the keyboard's own memory. Apart
 * from the last test, which only watches the caption, each test first calls startOn() to set the
 * active profile and find the dialog, then sends window commands, ticks rows or clicks buttons.
 * Two ways of counting meet here. Rows and the keyboard's active profile count from 0, while the
 * "PROFILES" settings count rows from 1 and keep the chosen row's number under entry 0.
 */
#include <QMenu>
#include <QTest>

#include "profiles/ProfileManager.h"
#include "tests/ui/MainWindowFixture.h"
#include "ui/MainWindowIds.h"
#include "ui/ProfileManagerDialog.h"
#include "ui/ReportTable.h"

using namespace qm;
using namespace qm::ui;
using namespace qm::ui::testing;

namespace {

// Adds to the main window fixture the means to preset the active profile behind the program's back
// and to read the result from the keyboard and from the settings, so that a check does not rest on
// the dialog's word alone.
class ProfileManagerDialogTest : public MainWindowFixture {
  protected:
    // The window on the emulated keyboard with `active` as its onboard profile.
    void startOn(int active) {
        ASSERT_NO_FATAL_FAILURE(startShownWindow());
        setActive(active);
        dialog_ = window_->findChild<ProfileManagerDialog*>();
        ASSERT_NE(dialog_, nullptr);
    }
    // Writes the number straight into the emulated memory, where the program does not see the
    // change. The cached number is therefore overwritten with -1 before the button is refreshed;
    // otherwise the window could go on showing the earlier profile. activeOnKeyboard() reads the
    // same byte back.
    void setActive(int active) {
        keyboard_->withFirmware([active](sim::KeyboardFirmware& f) {
            f.poke(sim::Memory::Info, 10, {static_cast<uint8_t>(active)});
        });
        link_.setActiveProfileCache(-1);
        window_->refreshProfileButton();
    }
    int activeOnKeyboard() const { return keyboard_->firmware().memory(sim::Memory::Info)[10]; }
    std::string stored(int number) const {
        return settings_->getProfileString("PROFILES", profiles::profileValueName(number),
                                           "<none>");
    }
    // Counts the logged frames whose byte 3 equals the command. The log covers everything since
    // the last clearLog(), so clear it just before the step being measured.
    int sent(uint8_t command) const {
        int n = 0;
        for (const auto& frame : keyboard_->framesReceived()) {
            n += frame[3] == command ? 1 : 0;
        }
        return n;
    }
    // Searches from the dialog, not the window: the main window has a "CONTROL2_APPLY" button of
    // its own.
    void click(const char* skinKey) { QTest::mouseClick(named(dialog_, skinKey), Qt::LeftButton); }

    // Found among the window's children by startOn(), not created or deleted here; it stays null
    // in a test that skips startOn().
    ProfileManagerDialog* dialog_ = nullptr;
};

TEST_F(ProfileManagerDialogTest, OpensWithThreeRowsTheActiveOneCheckedAndApplyDisabled) {
    startOn(1);
    window_->command(ids::kProfileMenuButton);
    ASSERT_TRUE(dialog_->isVisible());
    EXPECT_TRUE(dialog_->isModal());
    EXPECT_EQ(dialog_->size(), QSize(480, 340));
    ReportTable* list = dialog_->list();
    // Asserted rather than expected, because the checks below read cells and headers by index.
    ASSERT_EQ(list->rowCount(), 3);
    ASSERT_EQ(list->columnCount(), 4);
    // Title and headers in the language file's words (English here), which
    // every desktop font can show.
    EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("Profiles"));
    EXPECT_EQ(list->horizontalHeaderItem(0)->text(), QStringLiteral("Active"));
    EXPECT_EQ(list->horizontalHeaderItem(1)->text(), QStringLiteral("Name"));
    EXPECT_EQ(list->horizontalHeaderItem(2)->text(), QStringLiteral("Apply does"));
    EXPECT_EQ(list->horizontalHeaderItem(3)->text(), QStringLiteral("Folder"));
    // The onboard rows by their numbers, not three alike "$Profile0" rows.
    const QString names[3] = {"Profile 1", "Profile 2", "Profile 3"};
    for (int r = 0; r < 3; ++r) {
        // With startOn(1) the tick belongs on row 1, the row named "Profile 2".
        EXPECT_EQ(list->isChecked(r), r == 1) << r;
        EXPECT_EQ(list->cellText(r, 0), QString());
        EXPECT_EQ(list->cellText(r, 1), names[r]);
        EXPECT_EQ(list->cellText(r, 2), QStringLiteral("Makes it the active profile"));
        EXPECT_EQ(list->cellText(r, 3), QStringLiteral("On the keyboard"));
    }
    EXPECT_FALSE(named(dialog_, "CONTROL2_APPLY")->isEnabled());
    EXPECT_FALSE(named(dialog_, "FUNC_DELETE")->isEnabled());
    EXPECT_FALSE(window_->profileManagerHasUnappliedChanges());
}

TEST_F(ProfileManagerDialogTest, ApplyMakesTheThirdProfileActiveAndLeavesBothApplyButtonsOff) {
    startOn(1);
    window_->command(ids::kProfileMenuButton);
    // The main window's Apply is switched off beforehand, so finding it still off at the end shows
    // that applying in the dialog did not turn it on.
    window_->controller().setApplyEnabled(false);
    keyboard_->clearLog();
    dialog_->list()->setChecked(2, true);  // as a click on the check box does
    // Ticks exclude each other: ticking row 2 has cleared the active row 1.
    EXPECT_FALSE(dialog_->list()->isChecked(1));
    ASSERT_TRUE(named(dialog_, "CONTROL2_APPLY")->isEnabled());
    EXPECT_TRUE(window_->profileManagerHasUnappliedChanges());
    click("CONTROL2_APPLY");

    // Row 2 is stored as "3", counted from 1, while the keyboard's byte below reads 2 for the same
    // profile.
    EXPECT_EQ(stored(0), "3");
    // The three onboard entries share one file path, so only the number in entry 0 tells which of
    // them was chosen.
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(stored(n), context_->userPaths.profileFile) << n;
    }
    EXPECT_EQ(activeOnKeyboard(), 2);
    EXPECT_EQ(sent(0x07), 3 * 7);  // the document was read back from the keyboard
    EXPECT_FALSE(named(dialog_, "CONTROL2_APPLY")->isEnabled());
    EXPECT_FALSE(window_->controller().applyEnabled());
    EXPECT_FALSE(named(window_.get(), "CONTROL2_APPLY")->isEnabled());
    EXPECT_TRUE(dialog_->isVisible());  // Apply alone keeps the window open
    // The main window follows: its third profile button and the profile button's caption.
    EXPECT_TRUE(named(window_.get(), "FUNC_PROFILE3")->isSelected());
    EXPECT_EQ(named(window_.get(), "FUNC_PROFILES")->text().toStdString(), text("PROFILE_3"));
    EXPECT_TRUE(messages_.empty());
}

TEST_F(ProfileManagerDialogTest, AChangeMadeElsewhereChecksItsRowAndDisablesApply) {
    startOn(0);
    window_->command(ids::kProfileMenuButton);
    ASSERT_TRUE(dialog_->list()->isChecked(0));
    // Goes directly to the window while the dialog is open. The menu's ids start at 9001 for
    // profile 0, so 9003 is profile 2.
    window_->command(9003);  // the profile menu's third profile
    EXPECT_EQ(activeOnKeyboard(), 2);
    EXPECT_TRUE(dialog_->list()->isChecked(2));
    EXPECT_FALSE(dialog_->list()->isChecked(0));
    EXPECT_FALSE(named(dialog_, "CONTROL2_APPLY")->isEnabled());
    EXPECT_TRUE(questions_.empty());
}

TEST_F(ProfileManagerDialogTest, CancelAfterCheckingAnotherRowChangesNothing) {
    startOn(0);
    window_->command(ids::kProfileMenuButton);
    // Cleared before the tick, so the empty log below covers both ticking and cancelling.
    keyboard_->clearLog();
    dialog_->list()->setChecked(2, true);
    click("CONTROL_CANCEL");
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_FALSE(dialog_->model().isOpen());
    EXPECT_TRUE(keyboard_->framesReceived().empty());
    EXPECT_EQ(activeOnKeyboard(), 0);
    EXPECT_EQ(stored(0), "<none>");

    // Opened again: from scratch, the active row checked, nothing pending.
    window_->command(ids::kProfileMenuButton);
    EXPECT_TRUE(dialog_->list()->isChecked(0));
    EXPECT_FALSE(named(dialog_, "CONTROL2_APPLY")->isEnabled());
}

TEST_F(ProfileManagerDialogTest, NewOpenAndRemoveWorkOnProfileFileRows) {
    startOn(0);
    const QString folder = QString::fromStdString(dir_.path().toStdString());
    std::vector<FileRequest> requests;
    QString answer = folder + "/Gaming";  // no extension: ".qmp" is added
    // Stands in for the file dialog. It captures by reference, so each new value of `answer`
    // decides what the next click receives, and `requests` records what the dialog asked for.
    dialog_->setFileChooser([&](QWidget*, const FileRequest& request) {
        requests.push_back(request);
        return answer;
    });
    window_->command(ids::kProfileMenuButton);
    click("FUNC_ADD");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, FileRequest::Save);
    EXPECT_EQ(requests[0].initialPath.toStdString(),
              context_->userPaths.userFolder + text("PROFILE_NEW"));
    // New has already written the file at this point, before Apply or OK is pressed.
    EXPECT_EQ(QFileInfo(folder + "/Gaming.qmp").size(), 32832);

    answer = folder + "/Other.qmp";
    click("FUNC_LOAD");
    EXPECT_EQ(requests.back().kind, FileRequest::Open);
    // Each filter names its files once: "label (patterns)".
    for (const FileRequest& request : requests) {
        EXPECT_EQ(request.filter, QStringLiteral("quillmap profiles (*.qmp);;All files (*)"));
    }
    answer.clear();  // a cancelled dialog adds nothing
    click("FUNC_LOAD");

    ReportTable* list = dialog_->list();
    // Three onboard rows plus Gaming and Other; had the empty answer counted as a file, there
    // would be six.
    ASSERT_EQ(list->rowCount(), 5);
    EXPECT_EQ(list->cellText(3, 1), QStringLiteral("Gaming"));
    EXPECT_EQ(list->cellText(4, 1), QStringLiteral("Other"));
    EXPECT_EQ(list->cellText(4, 2), QStringLiteral("Replaces all three onboard profiles"));
    EXPECT_EQ(list->cellText(4, 3), folder + "/");
    EXPECT_TRUE(named(dialog_, "CONTROL2_APPLY")->isEnabled());

    // Row 1 is an onboard profile, which cannot be removed; row 3 is a file row, which can.
    list->selectRow(1);
    EXPECT_FALSE(named(dialog_, "FUNC_DELETE")->isEnabled());
    list->selectRow(3);
    ASSERT_TRUE(named(dialog_, "FUNC_DELETE")->isEnabled());
    click("FUNC_DELETE");
    ASSERT_EQ(list->rowCount(), 4);
    EXPECT_EQ(list->cellText(3, 1), QStringLiteral("Other"));
    // Other moved up from row 4 to row 3, and the selection is on the row that took the removed
    // one's place.
    EXPECT_EQ(list->firstRowWith(ReportTable::Selected), 3);
    EXPECT_TRUE(QFileInfo::exists(folder + "/Gaming.qmp"));  // the file stays

    click("CONTROL_OK");
    EXPECT_FALSE(dialog_->isVisible());
    // OK applies and closes. Other now sits in row 3, so it is stored under entry 4 and entry 0
    // names that number.
    EXPECT_EQ(stored(0), "4");
    EXPECT_EQ(stored(4), (folder + "/Other.qmp").toStdString());
}

TEST_F(ProfileManagerDialogTest, AfterApplyingANewFileItsRowStaysTicked) {
    startOn(0);
    const QString path = QString::fromStdString(dir_.path().toStdString()) + "/Blank.qmp";
    dialog_->setFileChooser([&](QWidget*, const FileRequest&) { return path; });
    window_->command(ids::kProfileMenuButton);
    click("FUNC_ADD");
    ReportTable* list = dialog_->list();
    ASSERT_EQ(list->rowCount(), 4);
    list->setChecked(3, true);
    // Set before the click, since the question is asked and answered while the click is still
    // being handled.
    answerYes_ = true;
    click("CONTROL2_APPLY");
    ASSERT_EQ(questions_.size(), 1u);  // what is replaced, asked first
    EXPECT_NE(questions_[0].find(path.toStdString()), std::string::npos);
    // The keyboard still reports profile 0 here, so a tick taken from its active number alone
    // would fall back to row 0.
    EXPECT_TRUE(list->isChecked(3));
    EXPECT_FALSE(list->isChecked(0));
    EXPECT_FALSE(named(dialog_, "CONTROL2_APPLY")->isEnabled());
    EXPECT_EQ(activeOnKeyboard(), 0);  // the onboard profile did not change
}

TEST_F(ProfileManagerDialogTest, TheKeyboardLeavingClosesItAsCancel) {
    startOn(0);
    window_->command(ids::kProfileMenuButton);
    dialog_->list()->setChecked(1, true);
    keyboard_->unplug();
    // The unplugging reaches the window through its event loop, so the closing has to be waited
    // for.
    ASSERT_TRUE(waitFor([&] { return !dialog_->isVisible(); }));
    EXPECT_FALSE(dialog_->model().isOpen());
    // Row 1 was ticked but never applied, so the keyboard keeps profile 0.
    EXPECT_EQ(activeOnKeyboard(), 0);
}

TEST_F(ProfileManagerDialogTest, TheProfileButtonNamesTheActiveProfileAndOffersTheMenu) {
    startOn(1);
    SkinButton* button = named(window_.get(), "FUNC_PROFILES");
    EXPECT_EQ(button->text().toStdString(), text("PROFILE_2"));

    // A right-click drops the menu down instead of opening the manager.
    QTest::mouseClick(button, Qt::RightButton);
    auto* menu = window_->findChild<QMenu*>("profileMenu");
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(waitFor([&] { return menu->isVisible(); }));
    EXPECT_FALSE(dialog_->isVisible());
    const QList<QAction*> actions = menu->actions();
    // The default entry, a separator and three profiles: profile p is at index p + 2, so active
    // profile 1 is the ticked actions[3].
    ASSERT_EQ(actions.size(), 5);
    EXPECT_EQ(actions[0]->text().toStdString(), text("DEFAULT_PROFILE_NAME"));
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->data().toInt(), 9001);
    EXPECT_FALSE(actions[2]->isChecked());
    EXPECT_TRUE(actions[3]->isChecked());
    EXPECT_EQ(actions[4]->text().toStdString(), text("PROFILE_3"));

    // Index 4 is profile 2; triggering it must change the keyboard, the caption and the profile
    // buttons together.
    actions[4]->trigger();
    EXPECT_EQ(activeOnKeyboard(), 2);
    EXPECT_EQ(button->text().toStdString(), text("PROFILE_3"));
    EXPECT_TRUE(named(window_.get(), "FUNC_PROFILE3")->isSelected());  // the profile buttons follow
    EXPECT_FALSE(named(window_.get(), "FUNC_PROFILE2")->isSelected());
    menu->close();

    // A left click on the caption still opens the manager.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, button->height() / 2));
    EXPECT_TRUE(dialog_->isVisible());
    // Closes the modal dialog again before the fixture is torn down.
    dialog_->reject();
}

TEST_F(ProfileManagerDialogTest, TheCaptionFollowsTheKeyboardFromItsArrival) {
    // Uses startWindow() directly, with no preset profile and no forced refresh, so the caption
    // has to be filled in by the program itself once the keyboard is there.
    startWindow(true);
    ASSERT_TRUE(waitFor([&] {
        return named(window_.get(), "FUNC_PROFILES")->text().toStdString() == text("PROFILE_1");
    }));
}

}  // namespace
