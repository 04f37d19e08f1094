#include "keys/BuiltInKeyMatrix.h"

#include "keys/KeyCatalogue.h"

namespace qm::keys {

namespace {

// One cell of the built-in layout: a key named by its KeyCode ({02 02 usage}) or
// an entry given as bytes.
struct Cell {
    KeyCode code;
    KeyMatrixEntry bytes;
};

constexpr KeyMatrixEntry kNoKeyHere{0x05, 0x00, 0x00};
constexpr Cell Key(KeyCode code) {
    return {code, {}};
}
constexpr Cell Bytes(uint8_t kind, uint8_t sub, uint8_t value) {
    return {0, {kind, sub, value}};
}

// clang-format off
constexpr Cell kLayout[7][8] = {
    // column: 0                     1                       2                       3                       4             5                       6                       7
    {{0, kNoKeyHere}, Key(0x001),             Key(0x03B),             Key(0x03C),             Key(0x03D),   Key(0x03E),             Key(0x03F),             Key(0x040)},
    {{0, kNoKeyHere}, Key(0x029),             Key(0x002),             Key(0x003),             Key(0x004),   Key(0x005),             Key(0x006),             Key(0x007)},
    {{0, kNoKeyHere}, Key(0x00F),             Key(0x010),             Key(0x011),             Key(0x012),   Key(0x013),             Key(0x014),             Key(0x015)},
    {{0, kNoKeyHere}, Key(0x03A),             Key(0x01E),             Key(0x01F),             Key(0x020),   Key(0x021),             Key(0x022),             Key(0x023)},
    {{0, kNoKeyHere}, Bytes(0x02, 0x01, 0x02), Key(0x02C),            Key(0x02D),             Key(0x02E),   Key(0x02F),             Key(0x030),             Key(0x031)},
    {{0, kNoKeyHere}, Bytes(0x02, 0x01, 0x01), Bytes(0x02, 0x01, 0x08), Bytes(0x02, 0x01, 0x04), Key(0x039), Bytes(0x02, 0x01, 0x40), Bytes(0x05, 0x02, 0x02), Key(0x15D)},
    {Bytes(0, 0, 0),  Bytes(0, 0, 0),         Bytes(0, 0, 0),         Bytes(0, 0, 0),         Key(0x137),   Key(0x046),             Key(0x00D),             Key(0x045)},
};
// clang-format on

}  // namespace

KeyMatrixImage BuiltInDefaultKeyMatrixImage() {
    KeyMatrixImage image{};
    for (int row = 0; row < 7; ++row) {
        for (int column = 0; column < 8; ++column) {
            const Cell& c = kLayout[row][column];
            KeyMatrixEntry e = c.bytes;
            if (c.code != 0) {
                e = {0x02, 0x02, static_cast<uint8_t>(DevicePairFromKeyCode(c.code).value)};
            }
            SetImageEntry(image.data(), column * 8 + row, e);
        }
    }
    return image;
}

void InstallBuiltInDefaultKeyMatrix(protocol::KeyboardLink& link) {
    link.setModel(kBuiltInKeyCount, kBuiltInImageSize);
    link.setDefaultKeyMatrixImage(BuiltInDefaultKeyMatrixImage());
}

}  // namespace qm::keys
