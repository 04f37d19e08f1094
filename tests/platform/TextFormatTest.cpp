#include "platform/TextFormat.h"

#include <gtest/gtest.h>

namespace qm::platform {
namespace {

TEST(TextFormat, FillsOnlyTheFirstFittingConversion) {
    EXPECT_EQ(FormatWithNumber("Key %d", 42), "Key 42");
    EXPECT_EQ(FormatWithNumber("0x%04X!", 0x1A), "0x001A!");
    EXPECT_EQ(FormatWithNumber("%lu%%", 7), "7%");
    EXPECT_EQ(FormatWithNumber("%d %d", 1), "1 %d");
    EXPECT_EQ(FormatWithNumber("%s %x", 255), "%s ff");
    EXPECT_EQ(FormatWithNumber("tail %", 1), "tail %");
    EXPECT_EQ(FormatWithNumber("%99999999d", 3).size(), 260u);  // width capped
    EXPECT_EQ(FormatWithText("File %s is bad", "/tmp/a b.qmp"), "File /tmp/a b.qmp is bad");
    EXPECT_EQ(FormatWithText("%d %ls %s", "x"), "%d x %s");
    EXPECT_EQ(FormatWithText("[%5s]", "ab"), "[   ab]");
    EXPECT_EQ(FormatWithText("no conversion", "x"), "no conversion");
}

TEST(TextFormat, CutToChars) {
    EXPECT_EQ(CutToChars("abc", 2), "ab");
    EXPECT_EQ(CutToChars("abc", 5), "abc");
    EXPECT_EQ(CutToChars("\xE4\xB8\xAD\xE6\x96\x87", 1), "\xE4\xB8\xAD");
}

}  // namespace
}  // namespace qm::platform
