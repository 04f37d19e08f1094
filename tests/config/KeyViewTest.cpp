#include <gtest/gtest.h>

#include <set>

#include "keys/ConfigDocument.h"
#include "keys/KeyCatalogue.h"
#include "keys/KeyEntry.h"
#include "keys/KeyView.h"
#include "keys/Utf16.h"

using namespace qm::keys;

namespace {
// Every key answers with its own name in brackets, so the test sees which key was asked.
const TextLookup kText = [](std::string_view key) { return "[" + std::string(key) + "]"; };
}  // namespace

TEST(KeyView, ButtonsAreDistinctAndFindTheirSlots) {
    // A set keeps a repeated value once, so two buttons with the same id or slot would lower the
    // count.
    std::set<int> ids;
    std::set<int> slots;
    for (const KeyButton& b : KeyButtons()) {
        ids.insert(b.controlId);
        slots.insert(KeyIndexFromCode(b.code));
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
    // Keys count their index from 0 and G keys from 1, with G1 at slot 256, so G9 is at 264. Code
    // 0x137 shows that slot and code can differ: it lands in slot 0xB7, and the skin key is named
    // after the slot.
    const Case cases[] = {
        {1058, KeyViewTarget::Key, 0, 0x1E, "KEY_01E"},    // A
        {1091, KeyViewTarget::Key, 64, 0xB7, "KEY_0B7"},   // Print Screen, 0x137
        {1200, KeyViewTarget::Key, 105, 0x73, "KEY_073"},  // the last position
        {1000, KeyViewTarget::GKey, 1, 256, "FUNC_G1"},    // G1
        {1143, KeyViewTarget::GKey, 9, 264, "FUNC_G9"},    // G9
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const auto target = KeyViewTargetOf(c.id);
        // Has to be fatal, since the target is dereferenced right after it.
        ASSERT_TRUE(target.has_value());
        EXPECT_EQ(target->kind, c.kind);
        EXPECT_EQ(target->index, c.index);
        EXPECT_EQ(target->slot, c.slot);
        EXPECT_EQ(KeyButtonSkinKey(*target), c.skinKey);
    }
    // Ids in the range without a key function, and Fn, are not key buttons.
    for (int id : {1016, 1021, 1057, kFnButtonId}) {
        EXPECT_FALSE(KeyViewTargetOf(id).has_value()) << id;
    }
}

TEST(KeyView, G1AndPositionZeroShareOneSelectionMark) {
    // A G key uses its index minus one and a key its index, so G9 gives 8. The mark alone
    // therefore can't tell which of the two kinds is selected.
    EXPECT_EQ(SelectionMarkSlot(*KeyViewTargetOf(1000)), 0);
    EXPECT_EQ(SelectionMarkSlot(*KeyViewTargetOf(1058)), 0);
    EXPECT_EQ(SelectionMarkSlot(*KeyViewTargetOf(1143)), 8);
    EXPECT_EQ(SelectionMarkSlot(*KeyViewTargetOf(1200)), 105);
}

TEST(KeyView, TooltipNamesTheAssignment) {
    MasterCopy master;
    qm::macros::MacroRecord macro;
    macro.setId(7);
    macro.setName(Utf8ToUtf16("Combo"));
    master.macros.push_back(macro);
    const KeyViewTarget a = *KeyViewTargetOf(1058);
    const KeyViewTarget g2 = *KeyViewTargetOf(1001);
    // Expected names come from the same lookup as the tooltip, so the rows test how the parts are
    // put together.
    const std::string aName = KeyNameOf(0x01E, kText);
    const std::string muteName = KeyNameOf(MultimediaKeyCodes()[7], kText);

    struct Case {
        KeyViewTarget target;
        uint16_t type;
        uint32_t value;
        bool assigned;
        std::string tooltip;
    };
    // Default shows the bare name and counts as not assigned. Disabled counts as assigned but adds
    // neither a kind nor a closing bracket. Macro 8 isn't in the master, so its name stays empty.
    // Function value 10 asks for text 11, as those texts count from 1.
    const Case cases[] = {
        {a, kTypeDefault, 0, false, aName},
        {g2, kTypeDefault, 0, false, "G2"},
        {a, kTypeSingleKey, 0x030, true,
         aName + "[KEY_PROMPT_SET][KEY_PROMPT_SINGLE]" + KeyNameOf(0x030, kText) + ")"},
        {g2, kTypePlayMacro, 7, true, "G2[KEY_PROMPT_SET][KEY_PROMPT_MACRO]Combo)"},
        {g2, kTypePlayMacro, 8, true, "G2[KEY_PROMPT_SET][KEY_PROMPT_MACRO])"},  // macro gone
        {a, kTypeMultimedia, 7, true,
         aName + "[KEY_PROMPT_SET][KEY_PROMPT_MEDIA]" + muteName + ")"},
        {a, kTypeKeyboardFunction, 10, true,
         aName + "[KEY_PROMPT_SET][KEY_PROMPT_FUNCTION][FUNC_KEY_DESC11])"},
        {a, kTypeDisabled, 0, true, aName + "[KEY_PROMPT_SET]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tooltip);
        const KeyButtonLook look = KeyButtonTooltip(c.target, c.type, c.value, kText, master);
        EXPECT_EQ(look.assigned, c.assigned);
        EXPECT_EQ(look.tooltip, c.tooltip);
    }
    // Pins the name itself, because a wrong one would appear on both sides of the multimedia row
    // and go unnoticed there.
    EXPECT_EQ(muteName, "[MEDIA_MUTE_8]");
}
