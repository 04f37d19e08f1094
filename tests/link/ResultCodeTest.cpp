/*
 * Checks that resultText() turns a result code into words followed by its number, with a general
 * text for a code it does not know.
 */
#include "protocol/ResultCode.h"

#include <gtest/gtest.h>

namespace qm::protocol {
namespace {

TEST(ResultText, NamesEachCodeInWordsWithTheNumber) {
    // The two rejections are the status less 357: 255 gives -102, 254 gives -103.
    const std::pair<int, const char*> cases[] = {
        {1, "success (1)"},
        {0, "no answer from the keyboard (0)"},
        {-1, "writing to the keyboard failed (-1)"},
        {-102, "rejected by the keyboard: status 255 (-102)"},
        {-103, "rejected by the keyboard: status 254 (-103)"},
        {-201, "argument out of range (-201)"},
        {-7, "unknown result (-7)"},
    };
    for (const auto& [code, text] : cases) {
        EXPECT_EQ(resultText(code), text);
    }
}

}  // namespace
}  // namespace qm::protocol
