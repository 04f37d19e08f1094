// What the key dialog stores on Apply and OK for each page and source, and how
// it opens on a key's current assignment.
#include "editing/KeyDialogModel.h"

#include <gtest/gtest.h>

#include "config/SimKeyboardFixture.h"
#include "editing/KeyView.h"
#include "keys/KeyCatalogue.h"
#include "platform/Utf16.h"

namespace qm::editing {
namespace {

// Drives the key dialog as a user would, by opening it on a button, choosing a tab or item and
// then applying, confirming or closing, and compares the entry that ends up in the master's key
// block. Two numberings meet here: the dialog is opened by button number, while entries are read
// and written by profile and slot. Entries and macros are put into the master before the dialog
// opens, because opening takes the page, source and selected items from them. The macro page
// shares its selection with the macro editor, which the tests also operate directly.
constexpr int kButtonA = 1058;   // position 0, KeyCode 0x01E, slot 0x1E
// Its slot is 0x3B, the index used for its entries below.
constexpr int kButtonF1 = 1010;  // KeyCode 0x03B
constexpr int kG1 = 1000;        // slot 256
constexpr int kG9 = 1143;        // slot 264

class KeyDialogModelTest : public testing::Test {
  protected:
    // The order matters: the editor is built from the session and clock, and the dialog from the
    // session and editor.
    config_test::SimKeyboardFixture kb{sim::Variant::A};
    platform::ManualTickClock clock;
    editing::MacroEditor editor{kb.session, clock, nullptr};
    KeyDialogModel dialog{kb.session, editor};

    // Macros line up in the order of the calls, so the first one added is at position 0 whatever
    // its id.
    void addMasterMacro(uint16_t id, const char* name) {
        macros::MacroRecord r;
        r.setName(platform::utf8ToUtf16(name));
        r.setId(id);
        r.setCycles(1);
        std::lock_guard lock(kb.doc.masterLock());
        kb.doc.master().macros.push_back(r);
    }
};

TEST_F(KeyDialogModelTest, OkOnAnUntouchedDefaultKeyStoresTheDefaultAgain) {
    ASSERT_TRUE(dialog.open(kButtonA, 1));
    EXPECT_EQ(dialog.page(), KeyDialogPage::SingleKey);
    EXPECT_EQ(dialog.source(), KeySource::Keyboard);
    EXPECT_EQ(dialog.keyEditText(), "");
    EXPECT_EQ(dialog.slot(), 0x1E);
    EXPECT_EQ(dialog.openCount(), 1);
    dialog.ok();
    // Confirming without a change still writes the entry; it comes out as a plain default with all
    // other fields zero.
    EXPECT_EQ(kb.masterEntry(1, 0x1E), (keys::KeyEntry{keys::kTypeDefault, 0, 0, 0, 0}));
    EXPECT_EQ(dialog.openCount(), 0);
    // Written: the main window's Apply is on and its key view redrawn.
    EXPECT_TRUE(kb.window.apply);
    // The recorded number is the profile the dialog was opened on, and only the latest redraw is
    // compared.
    EXPECT_EQ(kb.window.refreshed.back(), 1);
}

TEST_F(KeyDialogModelTest, OpensOnTheStoredAssignment) {
    // The third field of an entry is its value, and the type decides which item it selects. Value
    // 12 selects multimedia item 12, while single key 0x172 appears as mouse item 1 with no key
    // name. A disabled key opens on the single-key page with an empty name.
    const struct {
        keys::KeyEntry entry;
        KeyDialogPage page;
        KeySource source;
        int mouseItem, mediaItem, functionItem;
        bool nameShown;
    } cases[] = {
        {{keys::kTypeSingleKey, 0, 0x172, 0, 0},
         KeyDialogPage::SingleKey,
         KeySource::Mouse,
         1,
         0,
         0,
         false},
        {{keys::kTypeSingleKey, 0, 0x030, 0, 0},
         KeyDialogPage::SingleKey,
         KeySource::Keyboard,
         0,
         0,
         0,
         true},
        {{keys::kTypeMultimedia, 0, 12, 0, 0},
         KeyDialogPage::Multimedia,
         KeySource::Keyboard,
         0,
         12,
         0,
         false},
        {{keys::kTypeKeyboardFunction, 0, 10, 0, 0},
         KeyDialogPage::KeyboardFunction,
         KeySource::Keyboard,
         0,
         0,
         10,
         false},
        {{keys::kTypeDisabled, 0, 0, 0, 0},
         KeyDialogPage::SingleKey,
         KeySource::Keyboard,
         0,
         0,
         0,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry.type);
        // Stored before opening, since the dialog reads the entry at that point. The same slot is
        // reused, so each case replaces the one before.
        kb.setMasterEntry(0, 0x3B, c.entry);
        ASSERT_TRUE(dialog.open(kButtonF1, 0));
        EXPECT_EQ(dialog.page(), c.page);
        EXPECT_EQ(dialog.type(), c.entry.type);
        EXPECT_EQ(dialog.source(), c.source);
        EXPECT_EQ(dialog.mouseItem(), c.mouseItem);
        EXPECT_EQ(dialog.multimediaItem(), c.mediaItem);
        EXPECT_EQ(dialog.functionItem(), c.functionItem);
        EXPECT_EQ(dialog.keyEditText().empty(), !c.nameShown);
        // Showing a stored assignment is no change, so Apply stays off.
        EXPECT_FALSE(dialog.applyEnabled());
        dialog.close();
    }
    EXPECT_FALSE(dialog.open(1016, 0));  // a button without a key function
    // A refused open must not be counted as an open dialog.
    EXPECT_EQ(dialog.openCount(), 0);
}

TEST_F(KeyDialogModelTest, MultimediaItemSevenIsMuteInTheTooltip) {
    ASSERT_TRUE(dialog.open(kButtonA, 0));
    dialog.command(dlg::kTabMultimedia);
    // Changing the page is enough to turn Apply on, before any item is chosen.
    EXPECT_TRUE(dialog.applyEnabled());
    dialog.selectMultimediaItem(7);
    dialog.ok();
    const keys::KeyEntry e = kb.masterEntry(0, 0x1E);
    EXPECT_EQ(e.type, keys::kTypeMultimedia);
    EXPECT_EQ(e.value, 7u);
    // Taken after masterEntry has returned, as that locks the master itself; held from here
    // because the tooltip is built from the master.
    std::lock_guard lock(kb.doc.masterLock());
    const KeyButtonLook look = keyButtonTooltip(*keyViewTargetOf(kButtonA), e.type, e.value,
                                                kb.session.text, kb.doc.master());
    EXPECT_TRUE(look.assigned);
    const std::string tail = keys::keyNameOf(0x120, kb.session.text) + ")";
    // Checked first because the sizes are unsigned: a tooltip shorter than the tail would make the
    // subtraction below wrap round.
    ASSERT_GE(look.tooltip.size(), tail.size());
    // Only the end is compared, so the text before the key's name may change freely.
    EXPECT_EQ(look.tooltip.substr(look.tooltip.size() - tail.size()), tail);
}

TEST_F(KeyDialogModelTest, KeyboardFunctionAndGKeySecondField) {
    ASSERT_TRUE(dialog.open(kG1, 2));
    dialog.command(dlg::kTabFunction);
    dialog.selectFunctionItem(4);
    dialog.apply();
    // Item 4 is stored as the value, and G1 also gets a second field that isn't zero, unlike the
    // other keys in these tests.
    EXPECT_EQ(kb.masterEntry(2, 256),
              (keys::KeyEntry{keys::kTypeKeyboardFunction, 0x0301, 4, 0, 0}));
    EXPECT_FALSE(dialog.applyEnabled());
    EXPECT_EQ(dialog.openCount(), 1);  // Apply keeps the dialog open
    dialog.close();
}

TEST_F(KeyDialogModelTest, TabsAndClear) {
    // Starts from a real assignment, so that the default stored at the end shows that Clear took
    // effect.
    kb.setMasterEntry(0, 0x1E, {keys::kTypeSingleKey, 0, 0x030, 0, 0});
    ASSERT_TRUE(dialog.open(kButtonA, 0));
    // The shown page's tab does nothing.
    dialog.command(dlg::kTabSingleKey);
    EXPECT_FALSE(dialog.applyEnabled());
    // Clear: the edit empties and the key returns to its default.
    dialog.command(dlg::kClear);
    EXPECT_EQ(dialog.type(), keys::kTypeDefault);
    EXPECT_EQ(dialog.keyEditText(), "");
    EXPECT_TRUE(dialog.applyEnabled());
    // KB again without a new key: nothing captured, so nothing but the default.
    dialog.command(dlg::kSourceKeyboard);
    // The dialog's type and the stored type part here: the page says single key, but with no key
    // captured OK stores the default.
    EXPECT_EQ(dialog.type(), keys::kTypeSingleKey);
    dialog.ok();
    EXPECT_EQ(kb.masterEntry(0, 0x1E).type, keys::kTypeDefault);
}

TEST_F(KeyDialogModelTest, ApplyReleasesTheTextOfTheOverwrittenEntry) {
    // Texts are found by one number across profiles and slots, so it must come from the same
    // profile and slot as the entry.
    const int global = keys::globalEntryNumber(0, 0x3B);
    kb.setMasterEntry(0, 0x3B, {keys::kTypeTextBlock, 0, 0, 0, 0});
    kb.doc.setEntryText(global, u"abc");
    // Three UTF-16 units take 6 bytes; the expected 8 include one unit more.
    ASSERT_EQ(kb.doc.master().textBytes(), 8u);
    ASSERT_TRUE(dialog.open(kButtonF1, 0));
    dialog.command(dlg::kTabMultimedia);
    dialog.ok();
    // Overwriting the entry alone must free the text; the test never clears it itself.
    EXPECT_EQ(kb.doc.master().textBytes(), 0u);
    EXPECT_EQ(kb.masterEntry(0, 0x3B).type, keys::kTypeMultimedia);
}

TEST_F(KeyDialogModelTest, MacroEditButtonEditsG9AndAssignsTheSelectedMacro) {
    // The ids 4 and 9 differ from the positions 0 and 1, so the stored entry shows which of the
    // two was written.
    addMasterMacro(4, "first");
    addMasterMacro(9, "second");
    // This button stands for no key of its own: the dialog opens on G9 in macro edit mode, with
    // the first macro selected.
    ASSERT_TRUE(dialog.open(kMacroEditButtonId, 0));
    EXPECT_TRUE(dialog.macroEditMode());
    EXPECT_EQ(dialog.button(), kG9);
    EXPECT_EQ(dialog.slot(), 264);
    EXPECT_EQ(dialog.page(), KeyDialogPage::Macro);
    EXPECT_EQ(editor.currentPosition(), 0);
    editor.selectMacro(1);
    // The count goes in as text and the accepted text comes back; the entry below holds it as the
    // number 12.
    EXPECT_EQ(editor.editCycles("12"), "12");
    dialog.ok();
    // The cycle count replaces G9's fixed second field.
    EXPECT_EQ(kb.masterEntry(0, 264), (keys::KeyEntry{keys::kTypePlayMacro, 12, 9, 0, 0}));
}

TEST_F(KeyDialogModelTest, PlayMacroWithoutMacrosStoresTheDefault) {
    ASSERT_TRUE(dialog.open(kButtonA, 0));
    dialog.command(dlg::kTabMacro);
    // The macro page opens even with no macro to show, and only OK falls back to the default.
    EXPECT_EQ(dialog.page(), KeyDialogPage::Macro);
    dialog.ok();
    EXPECT_EQ(kb.masterEntry(0, 0x1E).type, keys::kTypeDefault);
}

TEST_F(KeyDialogModelTest, OpeningAKeyOfAMacroShowsThatMacro) {
    addMasterMacro(4, "first");
    addMasterMacro(9, "second");
    kb.setMasterEntry(0, 0x1E, {keys::kTypePlayMacro, 3, 9, 0, 0});
    ASSERT_TRUE(dialog.open(kButtonA, 0));
    EXPECT_EQ(dialog.page(), KeyDialogPage::Macro);
    // Id 9 is looked up among the macros and found at position 1.
    EXPECT_EQ(editor.currentPosition(), 1);
    dialog.close();
    // A tab to the macro page shows the first macro rather than none.
    kb.setMasterEntry(0, 0x1E, {});
    ASSERT_TRUE(dialog.open(kButtonA, 0));
    // A key without a macro leaves the editor with nothing selected, even though the previous
    // opening had selected position 1.
    EXPECT_EQ(editor.currentPosition(), -1);
    dialog.command(dlg::kTabMacro);
    EXPECT_EQ(editor.currentPosition(), 0);
    dialog.ok();
    // The first macro's id 4 is stored with a cycle count of 1; the 3 of the earlier entry doesn't
    // carry over.
    EXPECT_EQ(kb.masterEntry(0, 0x1E), (keys::KeyEntry{keys::kTypePlayMacro, 1, 4, 0, 0}));
}

}  // namespace
}  // namespace qm::editing
