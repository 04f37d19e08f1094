/*
 * Checks the translation between a key entry of the document (type, aux, value) and the three-byte
 * entry that the keyboard keeps for each position. The first test encodes single entries. The
 * other two build and decode whole images over a small default image of eight positions. In both
 * directions the default image tells which key sits at a position, and so which slot of the key
 * block belongs to it. Positions whose default entry names no assignable key are passed over.
 */
#include "keys/KeyMatrixImage.h"

#include <gtest/gtest.h>

#include "keys/KeyBlock.h"

namespace qm::keys {
namespace {

// Keyboard usage 0x04, the letter A. It is handed in as the default entry, so finding it in a
// result means that the assignment left the key as it was.
const KeyMatrixEntry kDefaultA{0x02, 0x02, 0x04};

// The text is printed when a row fails, as the loop gives no other hint to the row.
struct EncodeCase {
    const char* what;
    KeyEntry entry;
    KeyMatrixEntry expected;
};

TEST(KeyMatrixImage, EncodeKeyEntryByType) {
    // Answers 4 for id 7 and 0 for any other id, so a 4 in the result can only come from looking
    // up the id.
    MacroPositionOf position = [](uint16_t id) { return id == 7 ? 4 : 0; };
    // A single key takes one of four forms: a modifier becomes a bit mask (2, 1), a mouse button a
    // bit (1, 1), the wheel a signed step (1, 5) with 0xFF for -1, and any other key a usage (2,
    // 2), which is 0 if the key has none. Code 0x1001E must not be cut to 16 bits, or it would
    // pass for 0x001E and give usage 4. Multimedia puts the low byte of the usage first, so 0x0183
    // becomes 3, 0x83, 0x01.
    const EncodeCase cases[] = {
        {"default keeps the default entry", {kTypeDefault, 0, 0x30, 0, 0}, kDefaultA},
        {"run program keeps the default entry", {kTypeRunProgram, 0, 12, 0, 0}, kDefaultA},
        {"disabled", {kTypeDisabled, 0, 0, 0, 0}, {0, 0, 0}},
        {"text block", {kTypeTextBlock, 0, 0, 0, 0}, {0, 0, 0}},
        {"left Ctrl", {kTypeSingleKey, 0, 0x01D, 0, 0}, {2, 1, 0x01}},
        {"left Shift", {kTypeSingleKey, 0, 0x02A, 0, 0}, {2, 1, 0x02}},
        {"left Alt", {kTypeSingleKey, 0, 0x038, 0, 0}, {2, 1, 0x04}},
        {"left Win", {kTypeSingleKey, 0, 0x15B, 0, 0}, {2, 1, 0x08}},
        {"right Ctrl", {kTypeSingleKey, 0, 0x11D, 0, 0}, {2, 1, 0x10}},
        {"right Shift", {kTypeSingleKey, 0, 0x036, 0, 0}, {2, 1, 0x20}},
        {"right Alt", {kTypeSingleKey, 0, 0x138, 0, 0}, {2, 1, 0x40}},
        {"right Win", {kTypeSingleKey, 0, 0x15C, 0, 0}, {2, 1, 0x80}},
        {"mouse left", {kTypeSingleKey, 0, 0x171, 0, 0}, {1, 1, 0x01}},
        {"mouse right", {kTypeSingleKey, 0, 0x172, 0, 0}, {1, 1, 0x02}},
        {"mouse middle", {kTypeSingleKey, 0, 0x173, 0, 0}, {1, 1, 0x04}},
        {"wheel up", {kTypeSingleKey, 0, 0x161, 0, 0}, {1, 5, 0x01}},
        {"wheel down", {kTypeSingleKey, 0, 0x162, 0, 0}, {1, 5, 0xFF}},
        {"letter B", {kTypeSingleKey, 0, 0x030, 0, 0}, {2, 2, 0x05}},
        {"second right Shift code", {kTypeSingleKey, 0, 0x136, 0, 0}, {2, 2, 0xE5}},
        {"Copy has no usage", {kTypeSingleKey, 0, 0x176, 0, 0}, {2, 2, 0x00}},
        {"Power is no keyboard usage", {kTypeSingleKey, 0, 0x15E, 0, 0}, {2, 2, 0x00}},
        {"code without a row", {kTypeSingleKey, 0, 0x200, 0, 0}, {2, 2, 0x00}},
        {"code above 16 bits", {kTypeSingleKey, 0, 0x1001E, 0, 0}, {2, 2, 0x00}},
        {"play macro", {kTypePlayMacro, 1, 7, 0, 0}, {5, 1, 4}},
        {"play macro of no macro", {kTypePlayMacro, 1, 9, 0, 0}, {5, 1, 0}},
        {"stop macro", {kTypeStopMacro, 0, 3, 0, 0}, {5, 2, 0}},
        {"multimedia Mute", {kTypeMultimedia, 0, 7, 0, 0}, {3, 0xE2, 0x00}},
        {"multimedia player", {kTypeMultimedia, 0, 0, 0, 0}, {3, 0x83, 0x01}},
        {"multimedia out of range", {kTypeMultimedia, 0, 18, 0, 0}, {3, 0, 0}},
        {"keyboard function", {kTypeKeyboardFunction, 0, 10, 0, 0}, {5, 5, 10}},
        {"unknown type", {9, 0, 1, 0, 0}, kDefaultA},
    };
    for (const EncodeCase& c : cases) {
        EXPECT_EQ(encodeKeyEntry(c.entry, kDefaultA, position), c.expected) << c.what;
    }
}

// A small default image: position 0 letter A, 1 G3, 2 empty (05 00 00), 3 none,
// 4 left Shift (mask), 5 Fn (05 02 02), 6 Mute (consumer), 7 mouse left.
KeyMatrixImage smallDefault() {
    KeyMatrixImage image{};
    // Fills the bytes behind the eight positions with a value that no entry here uses, so that it
    // shows whether they were carried over or touched.
    image.fill(0xEE);
    const KeyMatrixEntry entries[] = {{2, 2, 0x04}, {6, 0xA2, 3}, {5, 0, 0},    {0, 0, 0},
                                      {2, 1, 0x02}, {5, 2, 2},    {3, 0xE2, 0}, {1, 1, 1}};
    for (int i = 0; i < 8; ++i) {
        setImageEntry(image.data(), i, entries[i]);
    }
    return image;
}

TEST(KeyMatrixImage, BuildUsesTheDefaultEntryToFindTheKey) {
    KeyMatrixImage defaults = smallDefault();
    KeyBlock block;
    // Entries are stored by slot. Letter keys use their code directly, G keys start at 256, so G3
    // is 258, and the other codes go through keyIndexFromCode.
    block.setEntry(1, 0x1E, {kTypeSingleKey, 0, 0x030, 0, 0});   // A -> B
    block.setEntry(1, 258, {kTypeMultimedia, 0x0303, 7, 0, 0});  // G3 -> Mute
    block.setEntry(1, keyIndexFromCode(0x02A), {kTypeDisabled, 0, 0, 0, 0});
    block.setEntry(1, keyIndexFromCode(0x120), {kTypeStopMacro, 0, 0, 0, 0});
    block.setEntry(0, 0x1E, {kTypeDisabled, 0, 0, 0, 0});  // another profile: not used
    // Starts as zeros, so each 0xEE in the result must have been copied from the default image.
    KeyMatrixImage out{};
    // Eight positions make 24 bytes, and the image is 30 bytes long: the last six come from the
    // default unchanged. The macro lookup may stay empty because profile 1 plays no macro.
    buildProfileImage(block, 1, defaults.data(), 8, 30, {}, out.data());
    // By position: B, Mute, the empty and the absent entry as they were, left Shift disabled, Fn
    // as it was, stop macro in place of Mute, and mouse left untouched because its slot is still
    // default.
    const uint8_t expected[30] = {2, 2, 0x05, 3, 0xE2, 0,    5,    0,    0,    0,
                                  0, 0, 0,    0, 0,    5,    2,    2,    5,    2,
                                  0, 1, 1,    1, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 30),
              std::vector<uint8_t>(expected, expected + 30));
}

TEST(KeyMatrixImage, DecodeRefinesOnlyChangedPositions) {
    KeyMatrixImage defaults = smallDefault();
    KeyMatrixImage image = defaults;
    KeyBlock block;
    block.setEntry(2, 0x1E, {kTypeSingleKey, 0, 0x030, 1, 0});  // stale content is reset
    // Image and default are the same, so no position counts as changed. What remains is the reset
    // of the profile, which must reach all 512 slots and restore the G-key codes in aux.
    decodeKeyMatrixImage(block, 2, image.data(), defaults.data(), 8);
    for (int slot = 0; slot < 512; ++slot) {
        KeyEntry e = block.entry(2, slot);
        EXPECT_EQ(e.type, kTypeDefault) << slot;
        EXPECT_EQ(e.aux, gKeyAuxCode(slot)) << slot;
    }

    // The slot is the one expected to receive the result. It follows from the default entry at the
    // position, not from the bytes that were read.
    struct DecodeCase {
        int position;
        KeyMatrixEntry got;
        int slot;
        KeyEntry expected;
    };
    const int a = 0x1E, g3 = 258, shift = keyIndexFromCode(0x02A), mute = keyIndexFromCode(0x120),
              mouse = keyIndexFromCode(0x171);
    // Macro positions count from 0 in the image and from 1 in the entry, so 5, 1, 2 becomes macro
    // 3. Stop macro ignores its third byte. Unknown kinds, functions and usages turn into
    // disabled, but an unknown mouse entry (1, 7, 1) stays a single key with code 0. G3 keeps
    // 0x0303 in aux whatever is assigned to it.
    const DecodeCase cases[] = {
        {0, {5, 1, 2}, a, {kTypePlayMacro, 0, 3, 0, 0}},
        {0, {5, 2, 9}, a, {kTypeStopMacro, 0, 0, 0, 0}},
        {0, {5, 5, 4}, a, {kTypeKeyboardFunction, 0, 4, 0, 0}},
        {0, {5, 3, 4}, a, {kTypeDisabled, 0, 0, 0, 0}},
        {0, {3, 0xE9, 0}, a, {kTypeMultimedia, 0, 6, 0, 0}},
        {0, {3, 0x99, 0}, a, {kTypeDisabled, 0, 0, 0, 0}},
        {0, {1, 5, 0xFF}, a, {kTypeSingleKey, 0, 0x162, 0, 0}},
        {0, {1, 7, 1}, a, {kTypeSingleKey, 0, 0, 0, 0}},
        {0, {2, 2, 0x05}, a, {kTypeSingleKey, 0, 0x030, 0, 0}},
        {0, {2, 2, 0xE8}, a, {kTypeDisabled, 0, 0, 0, 0}},
        {0, {2, 1, 0x80}, a, {kTypeSingleKey, 0, 0x15C, 0, 0}},
        {0, {0, 0, 0}, a, {kTypeDisabled, 0, 0, 0, 0}},
        {0, {4, 0x81, 0}, a, {kTypeDisabled, 0, 0, 0, 0}},
        {1, {3, 0xE2, 0}, g3, {kTypeMultimedia, 0x0303, 7, 0, 0}},
        {4, {2, 2, 0x04}, shift, {kTypeSingleKey, 0, 0x01E, 0, 0}},
        {6, {2, 1, 0x01}, mute, {kTypeSingleKey, 0, 0x01D, 0, 0}},
        {7, {1, 1, 2}, mouse, {kTypeSingleKey, 0, 0x172, 0, 0}},
    };
    for (const DecodeCase& c : cases) {
        KeyMatrixImage changed = defaults;
        setImageEntry(changed.data(), c.position, c.got);
        // The block is shared by all rows. That works because each decode resets the profile
        // first, so nothing is left over from the row before.
        decodeKeyMatrixImage(block, 2, changed.data(), defaults.data(), 8);
        EXPECT_EQ(block.entry(2, c.slot), c.expected)
            << "position " << c.position << " entry " << int(c.got.kind) << " " << int(c.got.sub)
            << " " << int(c.got.value);
    }
    // Positions without an assignable key are never decoded.
    for (int position : {2, 3, 5}) {
        KeyMatrixImage changed = defaults;
        setImageEntry(changed.data(), position, {2, 2, 0x05});
        decodeKeyMatrixImage(block, 2, changed.data(), defaults.data(), 8);
        // Slot 0 is checked as the place where a lookup without a result could end up, and slot
        // 0x1E because its own position was not changed.
        EXPECT_EQ(block.entry(2, 0).type, kTypeDefault);
        EXPECT_EQ(block.entry(2, 0x1E).type, kTypeDefault);
    }
}

}  // namespace
}  // namespace qm::keys
