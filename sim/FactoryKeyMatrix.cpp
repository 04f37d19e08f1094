/*
 * Builds the bytes that a simulated keyboard's key matrix starts with. Small constexpr helpers
 * turn a usage, a modifier mask or a macro key number into a three-byte entry, and two constant
 * tables arrange these entries by matrix position, one table for each model. factoryKeyMatrix()
 * copies the wanted table into an image filled with 0xFF, three bytes a position. Model A's table
 * is indexed by column first and model B's by row first, so each needs its own copy loop. Each
 * call returns a new vector, which the caller may change freely.
 */
#include "sim/FactoryKeyMatrix.h"

#include <array>

namespace qm::sim {

namespace {

using Entry = std::array<uint8_t, 3>;

constexpr Entry key(uint8_t usage) {
    return {0x02, 0x02, usage};
}
// The second byte tells a modifier from a plain key, since both start with 02: {02 01 04} is Left
// Alt, while {02 02 04} is the letter A.
constexpr Entry modifier(uint8_t mask) {
    return {0x02, 0x01, mask};
}
// The usage is stored low byte first: kVolUp (0x0E9) becomes {03 E9 00}. The media usages below
// all fit in one byte, so their third byte is 0.
constexpr Entry media(uint16_t usage) {
    return {0x03, static_cast<uint8_t>(usage & 0xFF), static_cast<uint8_t>(usage >> 8)};
}
constexpr Entry gKey(uint8_t n) {
    return {0x06, 0xA2, n};
}
// Fn and an empty position share the first byte 05, so code that tells them apart must look at the
// bytes after it.
constexpr Entry kFn{0x05, 0x02, 0x02};
constexpr Entry kNone{0x05, 0x00, 0x00};

// HID Keyboard/Keypad usages.
constexpr uint8_t letter(char c) {
    // Takes capitals 'A' to 'Z' only, whose usages run without a gap: 'Q' is 16 letters after 'A',
    // which gives 0x04 + 16 = 0x14.
    return static_cast<uint8_t>(0x04 + (c - 'A'));
}
constexpr uint8_t digit(int d) {
    // HID puts 0 after 9, not before 1, so 0 needs a case of its own: 1 gives 0x1E, 9 gives 0x26
    // and 0 gives 0x27.
    return static_cast<uint8_t>(d == 0 ? 0x27 : 0x1D + d);
}
constexpr uint8_t fKey(int n) {
    // Valid for 1 to 12 (0x3A to 0x45); 13 would already give 0x46, which is kPrint.
    return static_cast<uint8_t>(0x39 + n);
}
constexpr uint8_t kEnter = 0x28, kEsc = 0x29, kBackspace = 0x2A, kTab = 0x2B, kSpace = 0x2C;
constexpr uint8_t kMinus = 0x2D, kEqual = 0x2E, kLBracket = 0x2F, kRBracket = 0x30;
constexpr uint8_t kBackslash = 0x31, kNonUsHash = 0x32, kSemicolon = 0x33, kQuote = 0x34;
constexpr uint8_t kGrave = 0x35, kComma = 0x36, kPeriod = 0x37, kSlash = 0x38, kCaps = 0x39;
constexpr uint8_t kPrint = 0x46, kScroll = 0x47, kPause = 0x48, kInsert = 0x49, kHome = 0x4A;
constexpr uint8_t kPageUp = 0x4B, kDelete = 0x4C, kEnd = 0x4D, kPageDown = 0x4E;
constexpr uint8_t kRight = 0x4F, kLeft = 0x50, kDown = 0x51, kUp = 0x52, kNumLock = 0x53;
constexpr uint8_t kNumSlash = 0x54, kNumStar = 0x55, kNumMinus = 0x56, kNumPlus = 0x57;
constexpr uint8_t kNumEnter = 0x58, kNumDot = 0x63, kK45 = 0x64, kApp = 0x65, kK56 = 0x87;
constexpr uint8_t numKey(int d) {
    // The keypad also has its 0 after the 9: 1 gives 0x59, 9 gives 0x61 and 0 gives 0x62, just
    // before kNumDot.
    return static_cast<uint8_t>(d == 0 ? 0x62 : 0x58 + d);
}

// Modifier masks, in the order of the HID modifier byte.
constexpr uint8_t kLCtrl = 0x01, kLShift = 0x02, kLAlt = 0x04, kLWin = 0x08;
constexpr uint8_t kRCtrl = 0x10, kRShift = 0x20, kRAlt = 0x40, kRWin = 0x80;

// Consumer usages.
constexpr uint16_t kMute = 0x0E2, kVolUp = 0x0E9, kVolDown = 0x0EA, kPlayPause = 0x0CD;
constexpr uint16_t kStop = 0x0B7, kPrev = 0x0B6, kNext = 0x0B5;

// Model A: 16 columns of 8 rows, position = column x 8 + row (the last column
// has 6 rows). Column 0 holds no keys on rows 0..5.
const std::array<std::array<Entry, 8>, 16> kLayoutA = {{
    {kNone, kNone, kNone, kNone, kNone, kNone, gKey(1), gKey(2)},
    {key(kEsc), key(kGrave), key(kTab), key(kCaps), modifier(kLShift), modifier(kLCtrl), gKey(3),
     gKey(4)},
    {key(fKey(1)), key(digit(1)), key(letter('Q')), key(letter('A')), key(letter('Z')),
     modifier(kLWin), gKey(5), gKey(6)},
    {key(fKey(2)), key(digit(2)), key(letter('W')), key(letter('S')), key(letter('X')),
     modifier(kLAlt), gKey(7), gKey(8)},
    {key(fKey(3)), key(digit(3)), key(letter('E')), key(letter('D')), key(letter('C')), key(kSpace),
     key(kPrint), gKey(9)},
    {key(fKey(4)), key(digit(4)), key(letter('R')), key(letter('F')), key(letter('V')),
     modifier(kRAlt), key(kScroll), key(kK45)},
    {key(fKey(5)), key(digit(5)), key(letter('T')), key(letter('G')), key(letter('B')), kFn,
     key(kEqual), key(kK56)},
    {key(fKey(6)), key(digit(6)), key(letter('Y')), key(letter('H')), key(letter('N')), key(kApp),
     key(kPause), media(kMute)},
    {key(fKey(7)), key(digit(7)), key(letter('U')), key(letter('J')), key(letter('M')),
     modifier(kRCtrl), key(kMinus), media(kVolUp)},
    {key(fKey(8)), key(digit(8)), key(letter('I')), key(letter('K')), key(kComma), modifier(kRWin),
     key(kBackspace), media(kVolDown)},
    {key(fKey(9)), key(digit(9)), key(letter('O')), key(letter('L')), key(kPeriod), key(kLeft),
     key(kInsert), key(kHome)},
    {key(fKey(10)), key(digit(0)), key(letter('P')), key(kSemicolon), key(kSlash), key(kDown),
     key(kPageUp), key(kDelete)},
    {key(fKey(11)), key(kLBracket), key(kRBracket), key(kNonUsHash), key(kQuote), key(kRight),
     key(kEnd), key(kPageDown)},
    {key(fKey(12)), key(kEnter), key(kBackslash), modifier(kRShift), key(kUp), key(kNumLock),
     key(kNumSlash), key(kNumStar)},
    {key(kNumMinus), key(numKey(7)), key(numKey(8)), key(numKey(9)), key(kNumPlus), key(numKey(4)),
     key(numKey(5)), key(numKey(6))},
    {key(numKey(1)), key(numKey(2)), key(numKey(3)), key(kNumEnter), key(numKey(0)), key(kNumDot),
     kNone, kNone},  // rows 6 and 7 do not exist
}};

// Model B: 8 rows of 16 columns, position = row x 16 + column.
const std::array<std::array<Entry, 16>, 8> kLayoutB = {{
    {key(kEsc), key(fKey(1)), key(fKey(2)), key(fKey(3)), key(fKey(4)), key(fKey(5)), key(fKey(6)),
     key(fKey(7)), key(fKey(8)), key(fKey(9)), key(fKey(10)), key(fKey(11)), key(fKey(12)),
     key(kPrint), key(kScroll), key(kPause)},
    {key(kGrave), key(digit(1)), key(digit(2)), key(digit(3)), key(digit(4)), key(digit(5)),
     key(digit(6)), key(digit(7)), key(digit(8)), key(digit(9)), key(digit(0)), key(kMinus),
     key(kEqual), key(kBackspace), key(kInsert), key(kHome)},
    {key(kTab), key(letter('Q')), key(letter('W')), key(letter('E')), key(letter('R')),
     key(letter('T')), key(letter('Y')), key(letter('U')), key(letter('I')), key(letter('O')),
     key(letter('P')), key(kLBracket), key(kRBracket), key(kPageUp), key(kDelete), key(kEnd)},
    {key(kCaps), key(letter('A')), key(letter('S')), key(letter('D')), key(letter('F')),
     key(letter('G')), key(letter('H')), key(letter('J')), key(letter('K')), key(letter('L')),
     key(kSemicolon), key(kQuote), key(kEnter), key(kPageDown), key(kNumLock), key(kNumSlash)},
    {modifier(kLShift), key(kK45), key(letter('Z')), key(letter('X')), key(letter('C')),
     key(letter('V')), key(letter('B')), key(letter('N')), key(letter('M')), key(kComma),
     key(kPeriod), key(kSlash), key(kK56), modifier(kRShift), key(kUp), key(kNumStar)},
    {modifier(kLCtrl), modifier(kLWin), modifier(kLAlt), key(kSpace), modifier(kRAlt), kFn,
     key(kApp), modifier(kRCtrl), key(kLeft), key(kDown), key(kRight), key(kNumMinus),
     key(numKey(7)), key(numKey(8)), key(numKey(9)), key(kNumPlus)},
    {key(numKey(4)), key(numKey(5)), key(numKey(6)), key(kNonUsHash), key(numKey(1)),
     key(numKey(2)), key(numKey(3)), key(kNumEnter), key(numKey(0)), key(kNumDot), key(kBackslash),
     modifier(kRWin), gKey(1), gKey(2), gKey(3), gKey(4)},
    {gKey(5), gKey(6), gKey(7), gKey(8), gKey(9), media(kMute), media(kVolUp), media(kVolDown),
     media(kPlayPause), media(kStop), media(kPrev), media(kNext), kNone, kNone, kNone, kNone},
}};

// Does no bounds check: the caller must make sure that position * 3 + 2 lies inside the image.
// Position 18, for example, fills bytes 54 to 56.
void put(std::vector<uint8_t>& image, size_t position, const Entry& entry) {
    for (size_t i = 0; i < 3; ++i) {
        image[position * 3 + i] = entry[i];
    }
}

}  // namespace

std::vector<uint8_t> factoryKeyMatrix(Variant variant) {
    const KeyboardVariant& v = keyboardVariant(variant);
    // Flash past the last entry is left erased.
    std::vector<uint8_t> image(v.imageSize, 0xFF);
    // Counts matrix positions, not bytes; the image needs three bytes for each of them.
    const size_t keys = static_cast<size_t>(v.keyCount);
    if (variant == Variant::A) {
        for (size_t column = 0; column < kLayoutA.size(); ++column) {
            for (size_t row = 0; row < 8; ++row) {
                // Q stands in column 2, row 2 of model A, so its position is 2 * 8 + 2 = 18.
                const size_t position = column * 8 + row;
                // The table is a full 16 x 8 and so has slots for positions 126 and 127, which the
                // last column of the real matrix lacks. This test keeps them from being written
                // beyond the model's entries.
                if (position < keys) {
                    put(image, position, kLayoutA[column][row]);
                }
            }
        }
    } else {
        // No position test here: all 128 slots of this table are written, the four empty ones at
        // the end included, so model B's image must hold at least 384 bytes. Q stands in row 2,
        // column 1, which is position 2 * 16 + 1 = 33.
        for (size_t row = 0; row < kLayoutB.size(); ++row) {
            for (size_t column = 0; column < 16; ++column) {
                put(image, row * 16 + column, kLayoutB[row][column]);
            }
        }
    }
    return image;
}

}  // namespace qm::sim
