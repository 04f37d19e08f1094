/*
 * Pins down how a number or a text is put into a printf-style pattern and how UTF-8 text is cut by
 * characters. One conversion is filled per call; later ones and those of the other kind stay as
 * written.
 */
#include "platform/TextFormat.h"

#include <gtest/gtest.h>

namespace qm::platform {
namespace {

TEST(TextFormat, FillsOnlyTheFirstFittingConversion) {
    EXPECT_EQ(formatWithNumber("Key %d", 42), "Key 42");
    EXPECT_EQ(formatWithNumber("0x%04X!", 0x1A), "0x001A!");
    EXPECT_EQ(formatWithNumber("%lu%%", 7), "7%");
    EXPECT_EQ(formatWithNumber("%d %d", 1), "1 %d");
    EXPECT_EQ(formatWithNumber("%s %x", 255), "%s ff");
    EXPECT_EQ(formatWithNumber("tail %", 1), "tail %");
    EXPECT_EQ(formatWithNumber("%99999999d", 3).size(), 260u);  // width capped
    EXPECT_EQ(formatWithText("File %s is bad", "/tmp/a b.qmp"), "File /tmp/a b.qmp is bad");
    EXPECT_EQ(formatWithText("%d %ls %s", "x"), "%d x %s");
    EXPECT_EQ(formatWithText("[%5s]", "ab"), "[   ab]");
    EXPECT_EQ(formatWithText("no conversion", "x"), "no conversion");
}

TEST(TextFormat, CutToChars) {
    EXPECT_EQ(cutToChars("abc", 2), "ab");
    EXPECT_EQ(cutToChars("abc", 5), "abc");
    // Each character takes three bytes here, so a limit of 1 keeps three bytes.
    EXPECT_EQ(cutToChars("\xE4\xB8\xAD\xE6\x96\x87", 1), "\xE4\xB8\xAD");
}

}  // namespace
}  // namespace qm::platform
