// The macro editor's list and action rules, and what it commits to the master.
#include "editing/MacroEditor.h"

#include <gtest/gtest.h>

#include "config/SimKeyboardFixture.h"
#include "keys/KeyCatalogue.h"
#include "macros/MacroAreaImage.h"
#include "platform/TextFormat.h"
#include "platform/Utf16.h"

namespace qm::editing {
namespace {

using keys::KeyEntry;
using platform::utf16ToUtf8;
using platform::utf8ToUtf16;

// Runs a MacroEditor against a simulated keyboard session. Tests put macros and key entries
// straight into the master, call loadMacroList to give the editor its own working list, edit that,
// and call commitMacroList to write it back. The prompt in the fixture records messages and
// questions and gives the answer a test has set.
class MacroEditorTest : public testing::Test {
  protected:
    config_test::SimKeyboardFixture kb{sim::Variant::A};
    platform::ManualTickClock clock;
    // The editor is built from the session and the clock, so it must be declared after them; it is
    // then also destroyed before them. The null stands where the recorder tests pass a settings
    // store.
    MacroEditor editor{kb.session, clock, nullptr};
    // Counts just the calls that switch Apply on; calls with false leave it unchanged.
    int applyOn = 0;

    void SetUp() override {
        editor.setDialogApplyCallback([this](bool on) { applyOn += on ? 1 : 0; });
    }
    // Has to run before loadMacroList, since the editor works on the list as it was loaded. The
    // lock is released on return, so a test never holds it while it goes on to call the editor.
    void addMasterMacro(uint16_t id, const char* name) {
        macros::MacroRecord r;
        r.setName(utf8ToUtf16(name));
        r.setId(id);
        r.setCycles(1);
        std::lock_guard lock(kb.doc.masterLock());
        kb.doc.master().macros.push_back(r);
    }
    void setEntry(int profile, int slot, KeyEntry e) {
        std::lock_guard lock(kb.doc.masterLock());
        kb.doc.master().keyBlock->setEntry(profile, slot, e);
    }
    // Returns a copy, which stays valid after the lock is released.
    KeyEntry Entry(int profile, int slot) {
        std::lock_guard lock(kb.doc.masterLock());
        return kb.doc.master().keyBlock->entry(profile, slot);
    }
    // Default names begin with a text of the session's language, so tests build the expected name
    // from it instead of spelling it out.
    std::string prefix() { return kb.session.textOf("MACRO_NEW_PREFIX"); }
};

TEST_F(MacroEditorTest, AddToAnEmptyListMakesTheFirstDefaultMacro) {
    editor.loadMacroList();
    editor.addMacro();
    ASSERT_EQ(editor.macroCount(), 1);
    const macros::MacroRecord& m = editor.macro(0);
    EXPECT_EQ(editor.macroName(0), prefix() + "1");
    EXPECT_EQ(m.id(), 1);
    EXPECT_EQ(m.cycles(), 1);
    EXPECT_EQ(m.eventCount(), 0);
    // The mark stays 1 until commitMacroList, which stores the macros with 0.
    EXPECT_EQ(m.newMark(), 1);
    EXPECT_EQ(editor.currentPosition(), 0);
    EXPECT_EQ(editor.cyclesText(), "1");
    EXPECT_GT(applyOn, 0);
}

TEST_F(MacroEditorTest, DefaultNamesSkipCandidatesThatBeginAnExistingName) {
    addMasterMacro(1, "macro10");  // the prefix in other letter case, then 10
    editor.loadMacroList();
    // The first candidate, the prefix and 1, is the beginning of "macro10" when letter case is
    // ignored, so it counts as taken although no macro has exactly that name. The prefix and 2
    // begins no name.
    EXPECT_EQ(utf16ToUtf8(editor.defaultName()), prefix() + "2");
}

TEST_F(MacroEditorTest, TheHundredFirstAddIsRefused) {
    editor.loadMacroList();
    for (int i = 0; i < 100; ++i) {
        editor.addMacro();
    }
    ASSERT_EQ(editor.macroCount(), 100);
    // The hundredth macro must still be accepted without a message; the limit is reported at the
    // next add, which leaves the list as it was.
    EXPECT_TRUE(kb.prompt.messages.empty());
    editor.addMacro();
    EXPECT_EQ(editor.macroCount(), 100);
    ASSERT_EQ(kb.prompt.messages.size(), 1u);
    EXPECT_EQ(kb.prompt.messages[0],
              platform::formatWithNumber(kb.session.textOf("MACRO_ERR_MAX"), 100));
}

TEST_F(MacroEditorTest, RenameTakesTheTypedTextOrADefaultName) {
    addMasterMacro(1, "Alpha");
    addMasterMacro(2, "Beta");
    editor.loadMacroList();
    // Selects by macro id, not by position: id 2 is at position 1.
    editor.showMacroForKey(2);
    ASSERT_EQ(editor.currentPosition(), 1);
    editor.renameCurrent("Gamma");
    EXPECT_EQ(editor.macroName(1), "Gamma");
    // The beginning of another macro's name, an empty text or a leading blank:
    // the next default name.
    editor.renameCurrent("al");
    EXPECT_EQ(editor.macroName(1), prefix() + "1");
    editor.renameCurrent("");
    EXPECT_EQ(editor.macroName(1), prefix() + "2");
    editor.renameCurrent(" x");
    // Default numbers go on upward and gaps are not filled: the macro was number 2 just before
    // this, so number 1 is free again, yet the result is 3.
    EXPECT_EQ(editor.macroName(1), prefix() + "3");
    // A long name is kept to the record's 249 characters.
    editor.renameCurrent(std::string(300, 'z'));
    EXPECT_EQ(editor.macroName(1), std::string(249, 'z'));
    EXPECT_EQ(editor.macroName(0), "Alpha");
}

TEST_F(MacroEditorTest, TypingIntoAnEmptyListCreatesAMacro) {
    editor.loadMacroList();
    // With no macro selected, the typed name has nothing to rename, so a macro is added, selected
    // and given that name.
    editor.renameCurrent("Boot");
    ASSERT_EQ(editor.macroCount(), 1);
    EXPECT_EQ(editor.macroName(0), "Boot");
    EXPECT_EQ(editor.macro(0).id(), 1);
    EXPECT_EQ(editor.currentPosition(), 0);
}

TEST_F(MacroEditorTest, DeletedMacroResetsItsKeysInEveryTableAndItsIdIsReused) {
    addMasterMacro(1, "one");
    addMasterMacro(2, "two");
    addMasterMacro(3, "three");
    // The third value of a play-macro entry is the macro's id. Three entries in different profiles
    // name macro 3, one names macro 2, and one holds 0.
    setEntry(0, 0x1E, {keys::kTypePlayMacro, 1, 3, 0, 0});
    setEntry(2, 256, {keys::kTypePlayMacro, 1, 3, 0, 0});
    setEntry(3, 0x20, {keys::kTypePlayMacro, 1, 3, 0, 0});  // the fourth table too
    setEntry(1, 0x1F, {keys::kTypePlayMacro, 1, 2, 0, 0});
    setEntry(1, 0x21, {keys::kTypePlayMacro, 1, 0, 0, 0});  // no macro chosen yet
    editor.loadMacroList();
    editor.showMacroForKey(3);

    // Keys play it: asked, and No keeps it (the next Apply builds every profile anyway).
    kb.prompt.answer = false;
    editor.deleteMacro();
    EXPECT_EQ(editor.macroCount(), 3);
    EXPECT_EQ(kb.prompt.questions.size(), 1u);
    // The flag is set by the question itself, so it holds even though the macro was kept.
    EXPECT_TRUE(kb.doc.RebuildAllProfiles.load());
    kb.prompt.answer = true;
    editor.deleteMacro();
    ASSERT_EQ(editor.macroCount(), 2);
    EXPECT_EQ(editor.currentPosition(), 1);  // the one before it

    // The new macro takes the freed id 3 before the commit. Keys that played the deleted macro
    // must still go back to default and not start playing the new one, so it is not enough for a
    // commit to check whether an entry's id is in the list.
    editor.addMacro();
    EXPECT_EQ(editor.macro(2).id(), 3);
    EXPECT_EQ(editor.macro(2).newMark(), 1);
    // Cleared here so that the check after the commit shows that the commit set it.
    kb.window.apply = false;
    editor.commitMacroList();

    // These reads take the master lock themselves, so they come before the guard further down.
    EXPECT_EQ(Entry(0, 0x1E).type, keys::kTypeDefault);
    EXPECT_EQ(Entry(2, 256).type, keys::kTypeDefault);
    EXPECT_EQ(Entry(3, 0x20).type, keys::kTypeDefault);
    EXPECT_EQ(Entry(1, 0x1F), (KeyEntry{keys::kTypePlayMacro, 1, 2, 0, 0}));
    EXPECT_EQ(Entry(1, 0x21), (KeyEntry{keys::kTypePlayMacro, 1, 1, 0, 0}));  // the first id
    EXPECT_TRUE(kb.window.apply);
    std::lock_guard lock(kb.doc.masterLock());
    const auto& master = kb.doc.master().macros;
    ASSERT_EQ(master.size(), 3u);
    EXPECT_EQ(master[2].id(), 3);
    for (const macros::MacroRecord& m : master) {
        EXPECT_EQ(m.newMark(), 0);
    }
}

TEST_F(MacroEditorTest, DeletingAMacroNoKeyPlaysAsksNothing) {
    addMasterMacro(1, "one");
    editor.loadMacroList();
    editor.showMacroForKey(1);
    editor.deleteMacro();
    EXPECT_EQ(editor.macroCount(), 0);
    // With the list empty there is no macro to fall back on, and the position becomes -1.
    EXPECT_EQ(editor.currentPosition(), -1);
    EXPECT_TRUE(kb.prompt.questions.empty());
    EXPECT_FALSE(kb.doc.RebuildAllProfiles.load());
}

TEST_F(MacroEditorTest, CycleCountIsKeptWithinOneTo255) {
    // Characters before the number are skipped and reading stops at the first one after it, then
    // the result is held to 1 to 255. A minus sign belongs to the number: "-4" is below the range
    // and gives 1, not 4. The two bytes of the accented letter are skipped like other letters; its
    // literal is split because a hex escape would otherwise take in the digit 5.
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {{"0", "1"},
                 {"300", "255"},
                 {"a7", "7"},
                 {"\xC3\xA9"
                  "5",
                  "5"},
                 {"", "1"},
                 {"-4", "1"},
                 {"42", "42"},
                 {"12x", "12"},
                 {"7a", "7"},
                 {"xy9", "9"}};
    // No macro is added, so the cycle field must accept and keep a value even with an empty list.
    editor.loadMacroList();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(editor.editCycles(c.typed), c.shown);
        EXPECT_EQ(editor.cyclesText(), c.shown);
    }
}

TEST_F(MacroEditorTest, DelayEditsRoundDownAndStopAt40000) {
    editor.loadMacroList();
    editor.addMacro();
    editor.addRecordedAction(0, 0x1E, macros::kPress);
    editor.addRecordedAction(0, 0x1E, macros::kRelease);
    EXPECT_EQ(editor.setActionDelayText(0, "45000"), "40000");
    EXPECT_EQ(editor.action(0).delay, 40000u);
    ASSERT_EQ(kb.prompt.messages.size(), 1u);
    EXPECT_EQ(kb.prompt.messages[0],
              platform::formatWithNumber(kb.session.textOf("MACRO_ACTION_ERR_DELAY_MAX"), 40000));
    // Rounding down to a step of 10 is silent; a message appears just when the limit is passed, as
    // with 45000 above.
    EXPECT_EQ(editor.setActionDelayText(0, "125"), "120");
    EXPECT_EQ(editor.action(0).delay, 120u);
    EXPECT_EQ(editor.setActionDelayText(1, ""), "0");
    // Twenty digits don't fit in 64 bits, so this value has to be held to the limit without
    // wrapping round to a small one. It brings the second message.
    EXPECT_EQ(editor.setActionDelayText(1, "99999999999999999999"), "40000");
    EXPECT_EQ(kb.prompt.messages.size(), 2u);
}

// A recorded wait shows as the keyboard will keep it, the same value the
// macro image carries and gives back.
TEST_F(MacroEditorTest, RecordedDelaysShowAsTheKeyboardStoresThem) {
    editor.loadMacroList();
    editor.addMacro();
    const struct {
        uint32_t measured;
        uint32_t shown;
    } cases[] = {{38, 30},       {39, 30},       {41, 40},      {0, 0},
                 {9, 0},         {10, 10},       {9999, 9990},  {39999, 39990},
                 {40000, 40000}, {40009, 40000}, {70000, 40000}};
    // A recorded delay is the wait before the new action and is stored in the row before it. This
    // first press gives the first case a row to land in, so case i ends up in row i, and the last
    // row keeps 0.
    editor.addRecordedAction(0, 0x1E, macros::kPress);
    for (const auto& c : cases) {
        editor.addRecordedAction(c.measured, 0x1E, macros::kRelease);
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].measured);
        const macros::MacroEvent shown = editor.action(int(i));
        EXPECT_EQ(shown.delay, cases[i].shown);
        uint16_t word0 = 0;
        uint16_t word1 = 0;
        macros::encodeMacroEvent(shown, word0, word1);
        // The shown delay is already a multiple of 10 and at most 40000, so packing it into the
        // two words loses nothing.
        EXPECT_EQ(macros::decodeMacroEvent(word0, word1).delay, shown.delay);
    }
}

TEST_F(MacroEditorTest, ActionEditsMovesAndDeletes) {
    editor.loadMacroList();
    editor.addMacro();
    for (keys::KeyCode code : {0x1E, 0x30, 0x2E}) {
        editor.addRecordedAction(10, code, macros::kPress);
    }
    // Rows A(10) B(10) C(0); move C to the top: delays travel with rows.
    editor.selectAction(2);
    // The selection moves with the row. The order goes from C A B after Top to A B C after Bottom
    // and A C B after the last Up, where C is row 1.
    editor.moveAction(ActionMove::Top);
    EXPECT_EQ(editor.selectedAction(), 0);
    EXPECT_EQ(editor.action(0), (macros::MacroEvent{0, 0x2E, macros::kPress}));
    editor.moveAction(ActionMove::Up);  // already at the top
    EXPECT_EQ(editor.action(0).code, 0x2E);
    editor.moveAction(ActionMove::Bottom);
    EXPECT_EQ(editor.action(2).code, 0x2E);
    editor.moveAction(ActionMove::Up);
    EXPECT_EQ(editor.action(1).code, 0x2E);
    EXPECT_EQ(editor.selectedAction(), 1);

    editor.setActionKey(1, 0x19);  // list code 0x19 is Z
    EXPECT_EQ(editor.action(1).code, 0x02C);
    editor.setActionState(1, macros::kRelease);
    EXPECT_EQ(editor.action(1).state, macros::kRelease);
    EXPECT_STREQ(MacroEditor::arrowOf(macros::kRelease), "  \xE2\x86\x91");

    // Delete selects the row that followed, or the new last one.
    editor.selectAction(2);
    // The rows are now A, Z, B. Deleting B, the last, selects Z at row 1; deleting A then moves Z
    // up to row 0, which stays selected.
    editor.deleteAction();
    EXPECT_EQ(editor.actionCount(), 2);
    EXPECT_EQ(editor.selectedAction(), 1);
    editor.selectAction(0);
    editor.deleteAction();
    EXPECT_EQ(editor.selectedAction(), 0);
    EXPECT_EQ(editor.action(0).code, 0x02C);

    // Clear asks; No keeps the rows.
    kb.prompt.answer = false;
    editor.clearActions();
    EXPECT_EQ(editor.actionCount(), 1);
    kb.prompt.answer = true;
    editor.clearActions();
    EXPECT_EQ(editor.actionCount(), 0);
    EXPECT_EQ(kb.prompt.questions.size(), 2u);
}

TEST_F(MacroEditorTest, SwitchingMacrosKeepsEachOnesActionsAndCycles) {
    editor.loadMacroList();
    editor.addMacro();
    editor.addRecordedAction(0, 0x1E, macros::kPress);
    editor.editCycles("9");
    // Adding selects the new macro, so the first one's action and its 9 cycles must be stored
    // before the fields are filled afresh.
    editor.addMacro();
    EXPECT_EQ(editor.actionCount(), 0);
    EXPECT_EQ(editor.cyclesText(), "1");
    editor.selectMacro(0);
    EXPECT_EQ(editor.actionCount(), 1);
    EXPECT_EQ(editor.cyclesText(), "9");
    editor.commitMacroList();
    std::lock_guard lock(kb.doc.masterLock());
    ASSERT_EQ(kb.doc.master().macros.size(), 2u);
    EXPECT_EQ(kb.doc.master().macros[0].cycles(), 9);
    EXPECT_EQ(kb.doc.master().macros[0].eventCount(), 1);
    EXPECT_EQ(kb.doc.master().macros[0].event(0), (macros::MacroEvent{0, 0x1E, macros::kPress}));
}

TEST_F(MacroEditorTest, CloseDropsTheListsWithoutTouchingTheMaster) {
    addMasterMacro(1, "one");
    editor.loadMacroList();
    editor.addMacro();
    editor.closeMacroEditor();
    EXPECT_EQ(editor.macroCount(), 0);
    std::lock_guard lock(kb.doc.masterLock());
    // The added macro was never committed, so the master still holds just the one it started with.
    EXPECT_EQ(kb.doc.master().macros.size(), 1u);
}

}  // namespace
}  // namespace qm::editing
