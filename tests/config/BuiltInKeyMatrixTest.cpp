/*
 * Checks the built-in default key matrix image. A table of cells gives the expected entry for a
 * column and row, among them empty cells and one just past the last key. A count of the entries
 * that yield a key code then catches stray keys the table does not list, and the rest of the image
 * must be zero.
 */
#include "keys/BuiltInKeyMatrix.h"

#include <gtest/gtest.h>

namespace qm::keys {
namespace {

TEST(BuiltInKeyMatrix, PartialLayoutOfTheSmallModel) {
    const KeyMatrixImage image = builtInDefaultKeyMatrixImage();
    struct Cell {
        int column, row;
        KeyMatrixEntry entry;
    };
    const Cell cells[] = {
        {0, 0, {5, 0, 0}},    {1, 0, {2, 2, 0x29}}, {2, 0, {2, 2, 0x3A}}, {7, 0, {2, 2, 0x3F}},
        {1, 1, {2, 2, 0x35}}, {2, 1, {2, 2, 0x1E}}, {7, 1, {2, 2, 0x23}}, {1, 2, {2, 2, 0x2B}},
        {2, 2, {2, 2, 0x14}}, {7, 2, {2, 2, 0x1C}}, {1, 3, {2, 2, 0x39}}, {2, 3, {2, 2, 0x04}},
        {7, 3, {2, 2, 0x0B}}, {1, 4, {2, 1, 0x02}}, {2, 4, {2, 2, 0x1D}}, {7, 4, {2, 2, 0x11}},
        {1, 5, {2, 1, 0x01}}, {2, 5, {2, 1, 0x08}}, {3, 5, {2, 1, 0x04}}, {4, 5, {2, 2, 0x2C}},
        {5, 5, {2, 1, 0x40}}, {6, 5, {5, 2, 2}},    {7, 5, {2, 2, 0x65}}, {0, 6, {0, 0, 0}},
        {4, 6, {2, 2, 0x46}}, {5, 6, {2, 2, 0x47}}, {6, 6, {2, 2, 0x2E}}, {7, 6, {2, 2, 0x48}},
        {0, 7, {0, 0, 0}},    {8, 0, {0, 0, 0}},
    };
    for (const Cell& c : cells) {
        // Positions run down the columns, eight rows each: column 7, row 5 is position 61.
        EXPECT_EQ(imageEntryAt(image.data(), c.column * 8 + c.row), c.entry)
            << "column " << c.column << " row " << c.row;
    }
    int named = 0;
    for (int p = 0; p < kBuiltInKeyCount; ++p) {
        named += keyCodeFromImageEntry(imageEntryAt(image.data(), p)) != 0;
    }
    // That is 42 - 1 + 4 = 45 keys.
    EXPECT_EQ(named, 7 * 6 - 1 + 4);  // rows 0..5, columns 1..7, but Fn; row 6 has four
    for (size_t i = 3 * 64; i < image.size(); ++i) {
        EXPECT_EQ(image[i], 0) << i;
    }
}

}  // namespace
}  // namespace qm::keys
