// The macro page's widgets: deleting a macro that keys play through the
// buttons, and the in-place drop-downs of the action list.
#include <QComboBox>
#include <QTest>

#include "keys/KeyCatalogue.h"
#include "platform/Utf16.h"
#include "tests/ui/MainWindowFixture.h"
#include "ui/KeyAssignmentDialog.h"
#include "ui/MainWindowIds.h"

using namespace qm;
using namespace qm::ui;
using namespace qm::ui::testing;

namespace {

// Each test starts from the shown window on the emulated keyboard, with its key assignment dialog
// already found. It seeds the master document if it needs to, opens the macro page with a window
// command and works the real widgets. Pending edits are read from the dialog's editor and its
// widgets, and the master document is checked for what OK wrote. The helpers lock the master for a
// single access each, so they must not be called while a test holds that lock.
class MacroPageTest : public MainWindowFixture {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(startShownWindow());
        dialog_ = window_->findChild<KeyAssignmentDialog*>();
        ASSERT_NE(dialog_, nullptr);
    }
    // Appends without looking for a duplicate id, so the order of calls sets the index: ids 1, 2,
    // 3 land at 0, 1, 2.
    void addMasterMacro(uint16_t id, const char16_t* name) {
        macros::MacroRecord r;
        r.setName(name);
        r.setId(id);
        r.setCycles(1);
        std::lock_guard lock(document_.masterLock());
        document_.master().macros.push_back(r);
    }
    keys::KeyEntry entry(int profile, int slot) {
        std::lock_guard lock(document_.masterLock());
        return document_.master().keyBlock->entry(profile, slot);
    }
    void setEntry(int profile, int slot, keys::KeyEntry e) {
        std::lock_guard lock(document_.masterLock());
        document_.master().keyBlock->setEntry(profile, slot, e);
    }
    // A failed assertion here returns from this helper only; the calling test is marked as failed
    // but runs on.
    void click(const char* skinKey) {
        SkinButton* b = named(dialog_, skinKey);
        ASSERT_NE(b, nullptr) << skinKey;
        ASSERT_TRUE(b->isEnabled()) << skinKey;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    std::string name(keys::KeyCode code) { return keys::keyNameOf(code, window_->session().text); }

    KeyAssignmentDialog* dialog_ = nullptr;
};

TEST_F(MacroPageTest, DeletingAMacroThatKeysPlayAsksAndResetsThemOnOk) {
    addMasterMacro(1, u"one");
    addMasterMacro(2, u"two");
    addMasterMacro(3, u"three");
    // This key plays the second macro, the one deleted below, which is what makes the page ask the
    // question about keys.
    setEntry(1, 0x1E, {keys::kTypePlayMacro, 1, 2, 0, 0});
    window_->command(ids::kMacroEdit);
    MacroPage& page = dialog_->macroPage();
    ASSERT_EQ(page.nameCombo()->count(), 3);
    EXPECT_EQ(page.nameCombo()->currentText(), "one");
    page.nameCombo()->setCurrentIndex(1);
    EXPECT_EQ(dialog_->editor().currentPosition(), 1);

    // The recorded prompt returns this flag when the question comes up, so it has to be set before
    // the click.
    answerYes_ = false;
    click("FUNC_MACRO_DELETE");
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_EQ(questions_[0], text("MACRO_DELETE_CONFIRM_OF_KEYS"));
    EXPECT_EQ(page.nameCombo()->count(), 3);
    answerYes_ = true;
    click("FUNC_MACRO_DELETE");
    ASSERT_EQ(page.nameCombo()->count(), 2);
    EXPECT_EQ(page.nameCombo()->currentText(), "one");
    EXPECT_TRUE(named(dialog_, "CONTROL2_APPLY")->isEnabled());
    // Nothing reaches the document before OK.
    EXPECT_EQ(entry(1, 0x1E).type, keys::kTypePlayMacro);
    click("CONTROL_OK");
    EXPECT_EQ(entry(1, 0x1E).type, keys::kTypeDefault);
    // Taken after entry(), which takes the same lock itself.
    std::lock_guard lock(document_.masterLock());
    ASSERT_EQ(document_.master().macros.size(), 2u);
    EXPECT_EQ(document_.master().macros[1].name(), u"three");
}

TEST_F(MacroPageTest, KeyAndDirectionCellsOfferDropDowns) {
    window_->command(ids::kMacroEdit);
    click("FUNC_MACRO_ADD");
    dialog_->editor().addRecordedAction(0, 0x1E, macros::kPress);
    MacroPage& page = dialog_->macroPage();
    ReportTable* list = page.actions();
    ASSERT_EQ(list->rowCount(), 1);

    // Turns the event loop until a combo box in the table is visible, passing over hidden ones;
    // returns null on timeout, which the callers assert against.
    const auto openDropDown = [&]() -> QComboBox* {
        QComboBox* open = nullptr;
        waitFor([&] {
            for (QComboBox* c : list->viewport()->findChildren<QComboBox*>()) {
                if (c->isVisible()) {
                    open = c;
                }
            }
            return open != nullptr;
        });
        return open;
    };
    list->editCell(0, 0);
    QComboBox* keysDrop = openDropDown();
    ASSERT_NE(keysDrop, nullptr);
    ASSERT_EQ(keysDrop->count(), keys::kPlainListLength);
    EXPECT_EQ(keysDrop->currentIndex(), 0);  // A is list entry 0
    keysDrop->setCurrentIndex(0x19);         // Z
    // Setting the index in code does not emit activated, which Qt keeps for a user's choice, so
    // the test emits it itself.
    emit keysDrop->activated(0x19);
    ASSERT_TRUE(waitFor([&] { return !list->isEditing(); }));
    // The list index is no offset from the key code: entry 25 gives 0x2C, while 0x1E + 25 would be
    // 0x37.
    EXPECT_EQ(dialog_->editor().action(0).code, 0x02C);
    EXPECT_EQ(list->cellText(0, 0).toStdString(), name(0x02C));

    list->editCell(0, 1);
    QComboBox* arrows = openDropDown();
    ASSERT_NE(arrows, nullptr);
    ASSERT_EQ(arrows->count(), 2);
    // The action was added as a press, so picking the other entry must show as a change.
    arrows->setCurrentIndex(1);
    emit arrows->activated(1);
    ASSERT_TRUE(waitFor([&] { return !list->isEditing(); }));
    EXPECT_EQ(dialog_->editor().action(0).state, macros::kRelease);
    EXPECT_EQ(list->cellText(0, 1), QString::fromUtf8("  \xE2\x86\x91"));
    click("CONTROL_CANCEL");
}

}  // namespace
