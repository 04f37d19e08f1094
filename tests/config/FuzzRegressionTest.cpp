// Inputs the fuzz targets found faults with (fuzz/), kept as plain tests.
#include <gtest/gtest.h>

#include "keys/KeyBlock.h"
#include "keys/KeyCatalogue.h"
#include "keys/KeyMatrixImage.h"
#include "macros/MacroAreaImage.h"

namespace qm::keys {
namespace {

// A keyboard usage equal to one of the catalogue's system (0x81..0x83) or
// mouse (0xF1..0xF8) device codes, or the 0xFF "none" mark, used to read back
// as Power, Sleep, Wake or a mouse button; applied again it became a dead key
// or a mouse click.
TEST(KeyMatrixFuzzRegression, KeyboardUsageOfAnotherKindNamesNoKey) {
    for (uint16_t value : {0x81, 0x82, 0x83, 0xF1, 0xF5, 0xF8, 0xFF}) {
        EXPECT_EQ(keyCodeFromDevicePair({kPairKeyboard, value}), kNoKey) << std::hex << value;
        EXPECT_EQ(keyCodeFromImageEntry({0x02, 0x02, static_cast<uint8_t>(value)}), kNoKey)
            << std::hex << value;
    }
    // The system and mouse pairs themselves still name their keys.
    EXPECT_EQ(keyCodeFromDevicePair({kPairSystem, 0x81}), 0x15E);
    EXPECT_EQ(keyCodeFromImageEntry({0x01, 0x01, 0x01}), 0x171);
}

TEST(KeyMatrixFuzzRegression, ReadBackOfSuchAUsageIsDisabledAndStaysSo) {
    // Position 0 is the A key in the factory image; the keyboard holds usage 0x81 there.
    KeyMatrixImage defaults{};
    setImageEntry(defaults.data(), 0, {0x02, 0x02, 0x04});
    KeyMatrixImage image = defaults;
    setImageEntry(image.data(), 0, {0x02, 0x02, 0x81});

    KeyBlock block;
    decodeKeyMatrixImage(block, 0, image.data(), defaults.data(), 1);
    const KeyEntry read = block.entry(0, keyIndexFromCode(0x01E));
    EXPECT_EQ(read.type, kTypeDisabled);
    EXPECT_EQ(read.value, 0u);

    KeyMatrixImage built{};
    buildProfileImage(block, 0, defaults.data(), 1, 3, nullptr, built.data());
    EXPECT_EQ(imageEntryAt(built.data(), 0), (KeyMatrixEntry{0, 0, 0}));
}

TEST(KeyMatrixFuzzRegression, MacroKeyEventOfSuchAUsageNamesNoKey) {
    // Kind 2 (keyboard key), press, word 1 = sub 0x02, value 0x81.
    const macros::MacroEvent e = macros::decodeMacroEvent(0xA000, 0x8102);
    EXPECT_EQ(e.code, kNoKey);
    EXPECT_EQ(e.state, macros::kPress);
}

}  // namespace
}  // namespace qm::keys
