/*
 * Turns a compile-time table of cells into three-byte entries of a key-matrix image and hands that
 * image to a keyboard link. Cells that name a key are translated through the key catalogue when
 * the image is built, so changing a device code there changes the image too. No state is kept: a
 * call builds a fresh image.
 */
#include "keys/BuiltInKeyMatrix.h"

#include "keys/KeyCatalogue.h"

namespace qm::keys {

namespace {

// One cell of the built-in layout: a key named by its KeyCode ({02 02 usage}) or
// an entry given as bytes.
struct Cell {
    // Zero means the cell names no key and bytes is used as it stands.
    KeyCode code;
    KeyMatrixEntry bytes;
};

// Not the same entry as the {00 00 00} of unlisted positions.
constexpr KeyMatrixEntry kNoKeyHere{0x05, 0x00, 0x00};
constexpr Cell key(KeyCode code) {
    return {code, {}};
}
constexpr Cell Bytes(uint8_t kind, uint8_t sub, uint8_t value) {
    return {0, {kind, sub, value}};
}

// clang-format off
constexpr Cell kLayout[7][8] = {
    // column: 0                     1                       2                       3                       4             5                       6                       7
    {{0, kNoKeyHere}, key(0x001),             key(0x03B),             key(0x03C),             key(0x03D),   key(0x03E),             key(0x03F),             key(0x040)},
    {{0, kNoKeyHere}, key(0x029),             key(0x002),             key(0x003),             key(0x004),   key(0x005),             key(0x006),             key(0x007)},
    {{0, kNoKeyHere}, key(0x00F),             key(0x010),             key(0x011),             key(0x012),   key(0x013),             key(0x014),             key(0x015)},
    {{0, kNoKeyHere}, key(0x03A),             key(0x01E),             key(0x01F),             key(0x020),   key(0x021),             key(0x022),             key(0x023)},
    {{0, kNoKeyHere}, Bytes(0x02, 0x01, 0x02), key(0x02C),            key(0x02D),             key(0x02E),   key(0x02F),             key(0x030),             key(0x031)},
    {{0, kNoKeyHere}, Bytes(0x02, 0x01, 0x01), Bytes(0x02, 0x01, 0x08), Bytes(0x02, 0x01, 0x04), key(0x039), Bytes(0x02, 0x01, 0x40), Bytes(0x05, 0x02, 0x02), key(0x15D)},
    {Bytes(0, 0, 0),  Bytes(0, 0, 0),         Bytes(0, 0, 0),         Bytes(0, 0, 0),         key(0x137),   key(0x046),             key(0x00D),             key(0x045)},
};
// clang-format on

}  // namespace

KeyMatrixImage builtInDefaultKeyMatrixImage() {
    KeyMatrixImage image{};
    for (int row = 0; row < 7; ++row) {
        for (int column = 0; column < 8; ++column) {
            const Cell& c = kLayout[row][column];
            KeyMatrixEntry e = c.bytes;
            if (c.code != 0) {
                // The pair's kind is dropped and {02 02} is fixed, so the layout may name only
                // keys with a keyboard device code. Code 0x001 has device code 0x29 and gives {02
                // 02 29}.
                e = {0x02, 0x02, static_cast<uint8_t>(devicePairFromKeyCode(c.code).value)};
            }
            // The column is the major index: row 5, column 4 is position 4 * 8 + 5 = 37. Row 7 is
            // not in the table and keeps its zeros.
            setImageEntry(image.data(), column * 8 + row, e);
        }
    }
    return image;
}

void installBuiltInDefaultKeyMatrix(protocol::KeyboardLink& link) {
    // 126 keys of three bytes each make the 378 bytes.
    link.setModel(kBuiltInKeyCount, kBuiltInImageSize);
    link.setDefaultKeyMatrixImage(builtInDefaultKeyMatrixImage());
}

}  // namespace qm::keys
