// Inputs the fuzz targets found faults with (fuzz/), kept as plain tests.
#include <string>

#include <gtest/gtest.h>

#include "platform/IniDocument.h"

namespace {

using qm::platform::IniDocument;

// A UTF-16LE file cut after an odd number of bytes: the stray byte used to
// stay in front of the line break that a write adds, so every unit after it
// was shifted and the written key could not be read back.
TEST(IniFuzzRegression, WriteAfterOddTrailingByteOfUtf16FileReadsBack) {
    const std::string bytes("\xFF\xFE\xBB\xBB\xBB\xBB\xD6\xBB\xBB\xBB\x0A\x7D\x0D\x79\xFD", 15);
    IniDocument doc = IniDocument::parse(bytes);
    ASSERT_EQ(doc.serialize(), bytes);

    doc.setValue("w", "k", "v");
    const IniDocument reread = IniDocument::parse(doc.serialize());
    const std::string* value = reread.find("w", "k");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*value, "v");
    // The lines before the write keep their units; only the stray byte goes.
    EXPECT_EQ(doc.serialize().substr(0, 14), bytes.substr(0, 14));
}

}  // namespace
