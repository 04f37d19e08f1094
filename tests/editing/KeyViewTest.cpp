/*
 * Checks how a button of the key window is resolved from its control id and what text it then
 * shows. An id goes through keyViewTargetOf, and the target it gives is what the skin key, the
 * selection mark, the tooltip and the dialog title are worked out from. Texts come from lookups
 * handed in by the tests, so the expected strings show which text key was asked for and depend on
 * no language file.
 */
#include <gtest/gtest.h>

#include <set>

#include "config/ConfigDocument.h"
#include "editing/KeyView.h"
#include "keys/KeyCatalogue.h"
#include "keys/KeyEntry.h"
#include "platform/Utf16.h"

using namespace qm;
using namespace qm::editing;

namespace {
// Every key answers with its own name in brackets, so the test sees which key was asked.
const platform::TextLookup kText = [](std::string_view key) {
    return "[" + std::string(key) + "]";
};
}  // namespace

TEST(KeyView, ButtonsAreDistinctAndFindTheirSlots) {
    // A set drops repeats, so the counts below are of distinct values: a button that reused
    // another's control id or slot would add nothing to them.
    std::set<int> ids;
    std::set<int> slots;
    for (const keys::KeyButton& b : keys::keyButtons()) {
        ids.insert(b.controlId);
        slots.insert(keys::keyIndexFromCode(b.code));
    }
    EXPECT_EQ(ids.size(), 106u);
    EXPECT_EQ(slots.size(), 106u);

    struct Case {
        int id;
        KeyViewTarget::Kind kind;
        int index;
        int slot;
        const char* skinKey;
    };
    // Index and slot are separate numberings. G keys count from 1 and their slots follow from 256,
    // so G9 has index 9 and slot 264. Key positions count from 0 and can't be had from the id:
    // 1091 lies 33 above 1058 but has index 64. The skin key of a key holds its slot in three hex
    // digits, not its code: Print Screen is 0x137 but gives KEY_0B7.
    const Case cases[] = {
        {1058, KeyViewTarget::Key, 0, 0x1E, "KEY_01E"},    // A
        {1091, KeyViewTarget::Key, 64, 0xB7, "KEY_0B7"},   // Print Screen, 0x137
        {1200, KeyViewTarget::Key, 105, 0x73, "KEY_073"},  // the last position
        {1000, KeyViewTarget::GKey, 1, 256, "FUNC_G1"},    // G1
        {1143, KeyViewTarget::GKey, 9, 264, "FUNC_G9"},    // G9
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const auto target = keyViewTargetOf(c.id);
        ASSERT_TRUE(target.has_value());
        EXPECT_EQ(target->kind, c.kind);
        EXPECT_EQ(target->index, c.index);
        EXPECT_EQ(target->slot, c.slot);
        EXPECT_EQ(keyButtonSkinKey(*target), c.skinKey);
    }
    // Ids in the range without a key function, and Fn, are not key buttons.
    for (int id : {1016, 1021, 1057, keys::kFnButtonId}) {
        EXPECT_FALSE(keyViewTargetOf(id).has_value()) << id;
    }
}

TEST(KeyView, G1AndPositionZeroShareOneSelectionMark) {
    // A G key marks its index less one (G9: 9 gives 8), a key position its index unchanged (105
    // gives 105). Both ranges therefore start at 0, and the mark alone can't tell G1 from the
    // first key.
    EXPECT_EQ(selectionMarkSlot(*keyViewTargetOf(1000)), 0);
    EXPECT_EQ(selectionMarkSlot(*keyViewTargetOf(1058)), 0);
    EXPECT_EQ(selectionMarkSlot(*keyViewTargetOf(1143)), 8);
    EXPECT_EQ(selectionMarkSlot(*keyViewTargetOf(1200)), 105);
}

TEST(KeyView, TooltipNamesTheAssignment) {
    config::MasterCopy master;
    qm::macros::MacroRecord macro;
    // A play-macro assignment finds its macro by this id, not by its place in the list: value 7
    // finds Combo at position 0, and value 8 finds nothing and leaves the name out.
    macro.setId(7);
    macro.setName(platform::utf8ToUtf16("Combo"));
    master.macros.push_back(macro);
    const KeyViewTarget a = *keyViewTargetOf(1058);
    const KeyViewTarget g2 = *keyViewTargetOf(1001);
    const std::string aName = keys::keyNameOf(0x01E, kText);
    // The value of a multimedia assignment is an index into this table, so the case with value 7
    // below must show this name.
    const std::string muteName = keys::keyNameOf(keys::multimediaKeyCodes()[7], kText);

    struct Case {
        KeyViewTarget target;
        uint16_t type;
        uint32_t value;
        bool assigned;
        std::string tooltip;
        std::string capNote;
    };
    const Case cases[] = {
        {a, keys::kTypeDefault, 0, false, aName, ""},
        {g2, keys::kTypeDefault, 0, false, "G2", ""},
        {a, keys::kTypeSingleKey, 0x030, true,
         aName + "[KEY_PROMPT_SET][KEY_PROMPT_SINGLE]" + keys::keyNameOf(0x030, kText) + ")",
         keys::keyNameOf(0x030, kText)},
        {g2, keys::kTypePlayMacro, 7, true, "G2[KEY_PROMPT_SET][KEY_PROMPT_MACRO]Combo)",
         "[KEY_CAP_MACRO]"},
        {g2, keys::kTypePlayMacro, 8, true, "G2[KEY_PROMPT_SET][KEY_PROMPT_MACRO])",
         "[KEY_CAP_MACRO]"},  // macro gone
        {a, keys::kTypeMultimedia, 7, true,
         aName + "[KEY_PROMPT_SET][KEY_PROMPT_MEDIA]" + muteName + ")", muteName},
        {a, keys::kTypeKeyboardFunction, 10, true,
         aName + "[KEY_PROMPT_SET][KEY_PROMPT_FUNCTION][FUNC_KEY_DESC11])", "[FUNC_KEY_DESC11]"},
        {a, keys::kTypeDisabled, 0, true, aName + "[KEY_PROMPT_SET]", "[KEY_CAP_DISABLED]"},
        {a, keys::kTypeRunProgram, 0, true, aName + "[KEY_PROMPT_SET]", "[KEY_CAP_PROGRAM]"},
        {a, keys::kTypeStopMacro, 0, true, aName + "[KEY_PROMPT_SET]", "[KEY_CAP_STOP_MACRO]"},
        {a, keys::kTypeTextBlock, 0, true, aName + "[KEY_PROMPT_SET]", "[KEY_CAP_TEXT]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tooltip);
        // Types with a detail add a prompt, the detail and a closing bracket; the others stop
        // after KEY_PROMPT_SET. A keyboard function's value counts from 0 but its text from 1, so
        // 10 asks for FUNC_KEY_DESC11.
        const KeyButtonLook look = keyButtonTooltip(c.target, c.type, c.value, kText, master);
        EXPECT_EQ(look.assigned, c.assigned);
        EXPECT_EQ(look.tooltip, c.tooltip);
        EXPECT_EQ(look.capNote, c.capNote);
    }
    // With a real format the macro's name fills it in.
    const platform::TextLookup english = [](std::string_view key) -> std::string {
        return key == "KEY_CAP_MACRO" ? "Macro: %s" : std::string(key);
    };
    EXPECT_EQ(keyButtonTooltip(g2, keys::kTypePlayMacro, 7, english, master).capNote,
              "Macro: Combo");
    EXPECT_EQ(muteName, "[MEDIA_MUTE_8]");
}

TEST(KeyView, TheKeyDialogTitleNamesTheKey) {
    const platform::TextLookup english = [](std::string_view key) -> std::string {
        if (key == "KEY_SETTING_TITLE") {
            return "Key settings \xE2\x80\x94 %s";
        }
        return key == "IDS_KEYBOARD_F1" ? "F1" : "[" + std::string(key) + "]";
    };
    const struct {
        int controlId;
        const char* title;
    } cases[] = {{1001, "Key settings \xE2\x80\x94 G2"}};
    for (const auto& c : cases) {
        EXPECT_EQ(keyDialogTitle(*keyViewTargetOf(c.controlId), english), c.title);
    }
    // F1 is found by its code, and its name passes through the lookup. G2 does not: looked up, it
    // would come back in square brackets.
    for (const keys::KeyButton& b : keys::keyButtons()) {
        if (b.code == 0x03B) {  // F1
            EXPECT_EQ(keyDialogTitle(*keyViewTargetOf(b.controlId), english),
                      "Key settings \xE2\x80\x94 F1");
        }
    }
}
