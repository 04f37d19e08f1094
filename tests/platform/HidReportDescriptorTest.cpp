/*
 * Checks a HID report descriptor parser and the decoding of reports against the results Windows
 * gives. Descriptors are written as hex text, turned into bytes and parsed into one collection per
 * top-level collection; those objects then answer with capabilities, pressed usages and values. In
 * these tests byte 0 of a report is the report id, or 0 when the descriptor has none, so expected
 * lengths are one more than the data bytes. Tables of small descriptors pin single rules, a dump
 * from a real device confirms them, and a last test feeds in truncated and random input.
 */
#include "platform/hid/HidReportDescriptor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace qm::platform {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Splits at white space, so line breaks are fine, and base 16 also accepts tokens with a 0x
// prefix, which the dump reader relies on. Empty text gives an empty vector; a token that is not
// hex makes stoul throw and the test fail.
std::vector<uint8_t> hex(const std::string& text) {
    std::vector<uint8_t> out;
    std::istringstream in(text);
    std::string byte;
    while (in >> byte) {
        out.push_back(static_cast<uint8_t>(std::stoul(byte, nullptr, 16)));
    }
    return out;
}

HidDescriptorParseResult parse(const std::vector<uint8_t>& d) {
    return parseReportDescriptor(d.data(), d.size());
}

// Fixtures of the gathered Linux HID facts.
const std::string kC1 = "05 0C 09 01 A1 01 19 00 2A 3C 02 15 00 26 3C 02 75 10 95 01 81 00 C0";
// Two top-level collections, one after the other, with report ids 2 and 3. Both carry a single
// 16-bit array entry, so both have input reports of 1 + 2 = 3 bytes and only the id tells the
// reports apart.
const std::string kC2 =
    "05 01 09 80 A1 01 85 02 19 01 2A B7 00 15 01 26 B7 00 95 01 75 10 81 00 C0 "
    "05 0C 09 01 A1 01 85 03 19 01 2A A0 02 15 01 26 A0 02 95 01 75 10 81 00 C0";
// Report 4 in both directions: usage 1 is 63 input bytes and usage 2 is 63 output bytes (95 3F).
// The logical maximum is written in two bytes, 26 FF 00, to mean 255.
const std::string kV =
    "06 1C FF 09 92 A1 01 85 04 09 01 15 00 26 FF 00 75 08 95 3F 81 02 09 02 95 3F 91 02 C0";

// Boot keyboard of the USB HID standard's appendix: modifier bitmap, reserved
// byte, five LEDs plus padding, six-key array.
const std::string kBootKeyboard =
    "05 01 09 06 A1 01 05 07 19 E0 29 E7 15 00 25 01 75 01 95 08 81 02 95 01 75 08 81 01 "
    "95 05 75 01 05 08 19 01 29 05 91 02 95 01 75 03 91 01 95 06 75 08 15 00 25 65 05 07 "
    "19 00 29 65 81 00 C0";
// Three-button mouse with wheel: button bitmap, 5 bits padding, X/Y/wheel relative.
const std::string kWheelMouse =
    "05 01 09 02 A1 01 09 01 A1 00 05 09 19 01 29 03 15 00 25 01 95 03 75 01 81 02 95 01 "
    "75 05 81 01 05 01 09 30 09 31 09 38 15 81 25 7F 75 08 95 03 81 06 C0 C0";
// Consumer control as a bitmap of named keys, report id 2, one bit of padding.
const std::string kConsumerBitmap =
    "05 0C 09 01 A1 01 85 02 15 00 25 01 75 01 95 07 09 B5 09 B6 09 B7 09 CD 09 E2 09 E9 "
    "09 EA 81 02 95 01 81 01 C0";

// One descriptor with the capabilities expected of one of its collections. The collection field is
// an index into the parse result, in descriptor order.
struct CapsCase {
    const char* name;
    std::string descriptor;
    size_t collection;
    HidCaps expected;
};

// The nine numbers come in three groups, for input, output and feature, each holding button caps,
// value caps and data indices. {1, 0, 0x23D, 0, 0, 0, 0, 0, 0} is thus one input button cap
// covering 0x23D indices and nothing else.
HidCaps caps(uint16_t page, uint16_t usage, uint16_t in, uint16_t out, uint16_t feat,
             std::array<uint16_t, 9> numbers) {
    HidCaps c;
    c.usagePage = page;
    c.usage = usage;
    c.inputReportByteLength = in;
    c.outputReportByteLength = out;
    c.featureReportByteLength = feat;
    c.numberInputButtonCaps = numbers[0];
    c.numberInputValueCaps = numbers[1];
    c.numberInputDataIndices = numbers[2];
    c.numberOutputButtonCaps = numbers[3];
    c.numberOutputValueCaps = numbers[4];
    c.numberOutputDataIndices = numbers[5];
    c.numberFeatureButtonCaps = numbers[6];
    c.numberFeatureValueCaps = numbers[7];
    c.numberFeatureDataIndices = numbers[8];
    return c;
}

// Comparing two texts instead of two structs makes a failed check print the whole set of numbers
// side by side. A field added to the caps has to be added here too, or differences in it go
// unnoticed.
std::string describe(const HidCaps& c) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "page %04x usage %04x len %u/%u/%u in %u/%u/%u out %u/%u/%u feat %u/%u/%u",
                  c.usagePage, c.usage, c.inputReportByteLength, c.outputReportByteLength,
                  c.featureReportByteLength, c.numberInputButtonCaps, c.numberInputValueCaps,
                  c.numberInputDataIndices, c.numberOutputButtonCaps, c.numberOutputValueCaps,
                  c.numberOutputDataIndices, c.numberFeatureButtonCaps, c.numberFeatureValueCaps,
                  c.numberFeatureDataIndices);
    return text;
}

TEST(HidReportDescriptorTest, CapsAndLengthsAreCountedTheWindowsWay) {
    // Lengths are the bits of the longest report in whole bytes plus the id byte. For the boot
    // keyboard, input is 8 modifier bits + 8 reserved + 6 x 8 key bits = 8 bytes, so 9, and output
    // is 5 + 3 bits = 1 byte, so 2. An array counts one data index per usage it can name: the keys
    // 0 to 0x65 give 0x66, added to the 8 modifiers. The mouse has 3 buttons and 3 single values,
    // hence 6 indices.
    const std::vector<CapsCase> cases = {
        {"C1 consumer array, no report id", kC1, 0,
         caps(0x0C, 0x01, 3, 0, 0, {1, 0, 0x23D, 0, 0, 0, 0, 0, 0})},
        {"C2 first collection", kC2, 0, caps(0x01, 0x80, 3, 0, 0, {1, 0, 0xB7, 0, 0, 0, 0, 0, 0})},
        {"C2 second collection", kC2, 1,
         caps(0x0C, 0x01, 3, 0, 0, {1, 0, 0x2A0, 0, 0, 0, 0, 0, 0})},
        {"V vendor 63 bytes + id", kV, 0,
         caps(0xFF1C, 0x92, 64, 64, 0, {0, 1, 1, 0, 1, 1, 0, 0, 0})},
        {"V with Report Count 0x40",
         "06 1C FF 09 92 A1 01 85 04 09 01 15 00 26 FF 00 75 08 95 40 81 02 09 02 95 40 91 02 C0",
         0, caps(0xFF1C, 0x92, 65, 65, 0, {0, 1, 1, 0, 1, 1, 0, 0, 0})},
        {"boot keyboard", kBootKeyboard, 0,
         caps(0x01, 0x06, 9, 2, 0, {2, 0, 8 + 0x66, 1, 0, 5, 0, 0, 0})},
        {"wheel mouse", kWheelMouse, 0, caps(0x01, 0x02, 5, 0, 0, {1, 3, 6, 0, 0, 0, 0, 0, 0})},
        {"consumer bitmap", kConsumerBitmap, 0,
         caps(0x0C, 0x01, 2, 0, 0, {7, 0, 7, 0, 0, 0, 0, 0, 0})},
        {"extended usage gives the page", "0B 92 00 1C FF A1 01 75 08 95 01 81 01 C0", 0,
         caps(0xFF1C, 0x92, 2, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"Pop restores Report Size", "05 0C 09 01 A1 01 75 08 95 01 A4 75 10 81 01 B4 81 01 C0", 0,
         caps(0x0C, 0x01, 4, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"constant padding counts, gives no caps",
         "05 0C 09 01 A1 01 75 08 95 01 81 01 19 00 2A 3C 02 15 00 26 3C 02 75 10 95 01 81 00 C0",
         0, caps(0x0C, 0x01, 4, 0, 0, {1, 0, 0x23D, 0, 0, 0, 0, 0, 0})},
        {"long item skipped",
         "05 0C 09 01 A1 01 FE 02 10 AA BB 19 00 2A 3C 02 15 00 26 3C 02 75 10 95 01 81 00 C0", 0,
         caps(0x0C, 0x01, 3, 0, 0, {1, 0, 0x23D, 0, 0, 0, 0, 0, 0})},
        {"largest report of a kind wins",
         "06 00 FF 09 01 A1 01 85 01 09 01 75 08 95 03 B1 02 85 02 09 02 95 07 B1 02 C0", 0,
         caps(0xFF00, 0x01, 0, 0, 8, {0, 0, 0, 0, 0, 0, 0, 2, 2})},
        {"usage page after the usage still applies", "09 01 05 0C A1 01 75 08 95 01 81 01 C0", 0,
         caps(0x0C, 0x01, 2, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0})},
    };
    for (const CapsCase& c : cases) {
        SCOPED_TRACE(c.name);
        HidDescriptorParseResult r = parse(hex(c.descriptor));
        ASSERT_TRUE(r.ok) << r.error;
        // Guards the index below; a parse that finds too few collections then fails here instead
        // of reading past the vector.
        ASSERT_LT(c.collection, r.collections.size());
        EXPECT_EQ(describe(r.collections[c.collection].caps()), describe(c.expected));
    }
}

// Windows drops the caps of a Constant Array item and of a Constant Variable
// item whose usage is 0, and keeps those of a Constant Variable item with a
// real usage; the bits count in every case, so later fields stay in place.
TEST(HidReportDescriptorTest, ConstantItemsGiveCapsAsWindowsDoes) {
    // As in the table above, but these descriptors have a single collection, so no index is kept.
    struct Case {
        const char* name;
        std::string descriptor;
        HidCaps expected;
    };
    // The byte after 81 or 91 selects the treatment: 01 is a Constant Array, 03 a Constant
    // Variable, 00 and 02 are the data forms. In the row with usage 0 beside a real one, two 8-bit
    // fields give a length of 1 + 2 = 3, yet just usage 0x30 is counted, so there is one value cap
    // and one data index.
    const std::vector<Case> cases = {
        {"constant array with a usage range: no caps",
         "05 0C 09 01 A1 01 19 01 29 05 15 01 25 05 75 08 95 01 81 01 C0",
         caps(0x0C, 0x01, 2, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"constant array with one usage: no caps",
         "05 0C 09 01 A1 01 09 E9 15 00 26 FF 00 75 08 95 02 81 01 C0",
         caps(0x0C, 0x01, 3, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"constant variable with usage 0, 8 bits: no caps",
         "05 01 09 02 A1 01 09 00 15 00 25 7F 75 08 95 01 81 03 C0",
         caps(0x01, 0x02, 2, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"constant variable with usage 0, 1 bit: no caps",
         "05 09 09 01 A1 01 09 00 15 00 25 01 75 01 95 08 81 03 C0",
         caps(0x09, 0x01, 2, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"constant variable with a real usage keeps its value caps",
         "05 01 09 02 A1 01 09 30 15 00 25 7F 75 08 95 01 81 03 C0",
         caps(0x01, 0x02, 2, 0, 0, {0, 1, 1, 0, 0, 0, 0, 0, 0})},
        {"constant variable bits with real usages keep their button caps",
         "05 08 09 01 A1 01 19 01 29 02 15 00 25 01 75 01 95 02 91 03 95 06 91 01 C0",
         caps(0x08, 0x01, 0, 2, 0, {0, 0, 0, 1, 0, 2, 0, 0, 0})},
        {"usage 0 beside a real usage: only the real one has caps",
         "05 01 09 02 A1 01 09 00 09 30 15 00 25 7F 75 08 95 02 81 03 C0",
         caps(0x01, 0x02, 3, 0, 0, {0, 1, 1, 0, 0, 0, 0, 0, 0})},
        {"a data array after a constant one keeps its caps",
         "05 0C 09 01 A1 01 19 01 29 05 15 01 25 05 75 08 95 01 81 01 "
         "19 00 2A 3C 02 15 00 26 3C 02 75 10 95 01 81 00 C0",
         caps(0x0C, 0x01, 4, 0, 0, {1, 0, 0x23D, 0, 0, 0, 0, 0, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HidDescriptorParseResult r = parse(hex(c.descriptor));
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_EQ(r.collections.size(), 1u);
        EXPECT_EQ(describe(r.collections[0].caps()), describe(c.expected));
    }

    // The fields after dropped padding are read where they are.
    HidDescriptorParseResult mixed =
        parse(hex("05 01 09 02 A1 01 09 00 09 30 15 00 25 7F 75 08 95 02 81 03 C0"));
    ASSERT_TRUE(mixed.ok);
    // Byte 1 belongs to the dropped usage 0 and byte 2 to usage 0x30, so the answer must be 0x22.
    // A parser that skipped the bits along with the caps would read 0x11.
    const uint8_t report[] = {0x00, 0x11, 0x22};
    uint32_t value = 0;
    EXPECT_EQ(mixed.collections[0].getUsageValue(HidReportKind::Input, 0x01, 0x30, &value, report,
                                                 sizeof report),
              hidstatus::Success);
    EXPECT_EQ(value, 0x22u);
    // Takes the last row of the table, the data array behind a constant one. A row added after it
    // would change what is tested here.
    HidDescriptorParseResult afterArray = parse(hex(cases.back().descriptor));
    ASSERT_TRUE(afterArray.ok);
    // Byte 1 holds 3, which lies within the constant array's range of 1 to 5 and would name a
    // usage if that array were decoded. Bytes 2 and 3 are the data array's entry, E9 00, which is
    // 0x00E9.
    const uint8_t consumer[] = {0x00, 0x03, 0xE9, 0x00};
    // Room for two, so that a wrongly reported second usage would show in the count instead of
    // only as a full buffer.
    uint16_t usages[2] = {};
    uint32_t found = 0;
    EXPECT_EQ(afterArray.collections[0].getUsages(HidReportKind::Input, 0x0C, usages, 2, &found,
                                                  consumer, sizeof consumer),
              hidstatus::Success);
    ASSERT_EQ(found, 1u) << "the constant array's byte names no usage";
    EXPECT_EQ(usages[0], 0xE9);
}

// Windows' preparsed data of a real device, dumped by hidapi's pp_data_dump,
// against the descriptor the device sends (see fixtures/hidapi-windows).
std::map<std::string, std::string> readPreparsedDump(const std::string& path) {
    std::map<std::string, std::string> values;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const size_t eq = line.find(" = ");
        // Blank lines, comment lines and lines without a separator are skipped. A file that cannot
        // be opened gives an empty map, which the caller checks for.
        if (line.empty() || line[0] == '#' || eq == std::string::npos) {
            continue;
        }
        // Keys may be padded with spaces in front of the equals sign. The backward search starts
        // at the separator's own space and stops at the last other character, so "Usage   = 0x01"
        // gives the key "Usage"; the value starts three characters after the separator's start.
        std::string key = line.substr(0, line.find_last_not_of(' ', eq) + 1);
        values[key] = line.substr(eq + 3);
    }
    return values;
}

std::vector<uint8_t> readDescriptorDump(const std::string& path) {
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The dump separates its bytes with commas. Turning them into spaces leaves tokens that hex()
    // can read, and an unreadable file becomes an empty descriptor, which parses to no collections
    // and fails the size check in the test.
    for (char& c : text) {
        if (c == ',') {
            c = ' ';
        }
    }
    return hex(text);
}

TEST(HidReportDescriptorTest, AgreesWithWindowsOnARealReceiver) {
    const std::string dir = std::string(QUILLMAP_FIXTURES_DIR) + "/hidapi-windows/";
    auto pp = readPreparsedDump(dir + "046D_C52F_0001_000C.pp_data");
    ASSERT_FALSE(pp.empty());
    HidDescriptorParseResult r =
        parse(readDescriptorDump(dir + "046D_C52F_0001_000C_real.rpt_desc"));
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.collections.size(), 1u);
    const HidCollection& c = r.collections[0];
    // Looks up a dumped number; base 0 lets stol take both 0x values and plain decimals. A missing
    // key is reported by name first, since operator[] then yields an empty string on which stol
    // throws.
    auto number = [&pp](const std::string& key) {
        EXPECT_TRUE(pp.count(key)) << key;
        return std::stol(pp[key], nullptr, 0);
    };
    EXPECT_EQ(c.caps().usagePage, number("pp_data->UsagePage"));
    EXPECT_EQ(c.caps().usage, number("pp_data->Usage"));
    EXPECT_EQ(c.caps().inputReportByteLength, number("pp_data->caps_info[0]->ReportByteLength"));
    EXPECT_EQ(c.caps().outputReportByteLength, number("pp_data->caps_info[1]->ReportByteLength"));
    EXPECT_EQ(c.caps().featureReportByteLength, number("pp_data->caps_info[2]->ReportByteLength"));
    // The dump numbers its report kinds 0, 1 and 2 for input, output and feature. The cap entries
    // are compared with the input buttons, which holds because cap[0] is checked to be a button
    // cap first.
    const auto& buttons = c.buttonCaps(HidReportKind::Input);
    ASSERT_EQ(static_cast<long>(buttons.size()), number("pp_data->caps_info[0]->NumberOfCaps"));
    ASSERT_EQ(number("pp_data->cap[0]->IsButtonCap"), 1);
    EXPECT_EQ(buttons[0].usagePage, number("pp_data->cap[0]->UsagePage"));
    EXPECT_EQ(buttons[0].reportId, number("pp_data->cap[0]->ReportID"));
    EXPECT_EQ(buttons[0].reportCount, number("pp_data->cap[0]->ReportCount"));
    EXPECT_EQ(buttons[0].isRange, number("pp_data->cap[0]->IsRange") == 1);
    EXPECT_EQ(buttons[0].usageMin, number("pp_data->cap[0]->Range.UsageMin"));
    EXPECT_EQ(buttons[0].usageMax, number("pp_data->cap[0]->Range.UsageMax"));
    // DataIndexMax is the last index, counted from 0, so the number of indices is one more.
    EXPECT_EQ(c.caps().numberInputDataIndices, number("pp_data->cap[0]->Range.DataIndexMax") + 1);
}

// Report ids belong to the collection and kind that declare them. Without a Report ID item the
// lists are empty, although the reports still start with a 0 byte. An empty descriptor is a valid
// one with no collections, not an error.
TEST(HidReportDescriptorTest, SplitsTopLevelCollectionsAndTheirReportIds) {
    HidDescriptorParseResult c2 = parse(hex(kC2));
    ASSERT_TRUE(c2.ok);
    ASSERT_EQ(c2.collections.size(), 2u);
    EXPECT_TRUE(c2.reportIdsUsed);
    EXPECT_THAT(c2.collections[0].reportIds(HidReportKind::Input), ElementsAre(2));
    EXPECT_THAT(c2.collections[1].reportIds(HidReportKind::Input), ElementsAre(3));
    EXPECT_THAT(c2.collections[1].reportIds(HidReportKind::Output), IsEmpty());

    HidDescriptorParseResult c1 = parse(hex(kC1));
    ASSERT_TRUE(c1.ok);
    EXPECT_FALSE(c1.reportIdsUsed);
    ASSERT_EQ(c1.collections.size(), 1u);
    EXPECT_THAT(c1.collections[0].reportIds(HidReportKind::Input), IsEmpty());

    // Nested collections belong to their top-level one; the mouse has one.
    EXPECT_EQ(parse(hex(kWheelMouse)).collections.size(), 1u);
    EXPECT_TRUE(parse({}).ok);
    EXPECT_TRUE(parse({}).collections.empty());
}

TEST(HidReportDescriptorTest, ButtonAndValueCaps) {
    HidDescriptorParseResult kb = parse(hex(kBootKeyboard));
    ASSERT_TRUE(kb.ok);
    const HidCollection& keyboard = kb.collections.at(0);
    const auto& in = keyboard.buttonCaps(HidReportKind::Input);
    ASSERT_EQ(in.size(), 2u);
    EXPECT_EQ(in[0].usagePage, 0x07);
    // The modifiers are one cap with a range, E0 to E7, not eight caps, because they were declared
    // with a usage minimum and maximum. Its report count of 8 is one bit per usage.
    EXPECT_TRUE(in[0].isRange);
    EXPECT_EQ(in[0].usageMin, 0xE0);
    EXPECT_EQ(in[0].usageMax, 0xE7);
    EXPECT_EQ(in[0].reportCount, 8);
    EXPECT_FALSE(in[0].isArray);
    EXPECT_EQ(in[1].usageMin, 0x00);
    EXPECT_EQ(in[1].usageMax, 0x65);
    // For an array the report count is the number of slots, six keys at once, while the usage
    // range tells which keys a slot can name.
    EXPECT_EQ(in[1].reportCount, 6);
    EXPECT_TRUE(in[1].isArray);
    const auto& leds = keyboard.buttonCaps(HidReportKind::Output);
    ASSERT_EQ(leds.size(), 1u);
    EXPECT_EQ(leds[0].usagePage, 0x08);
    EXPECT_EQ(leds[0].usageMin, 1);
    EXPECT_EQ(leds[0].usageMax, 5);
    EXPECT_TRUE(keyboard.valueCaps(HidReportKind::Input).empty());
    // The longest list counts what can be pressed at the same time: 8 modifier bits + 6 array
    // slots = 14, not the 0x66 keys an array can name. Page 0 stands for any page, and a page the
    // collection lacks gives 0.
    EXPECT_EQ(keyboard.maxUsageListLength(HidReportKind::Input, 0x07), 14u);
    EXPECT_EQ(keyboard.maxUsageListLength(HidReportKind::Input, 0), 14u);
    EXPECT_EQ(keyboard.maxUsageListLength(HidReportKind::Output, 0x08), 5u);
    EXPECT_EQ(keyboard.maxUsageListLength(HidReportKind::Input, 0x0C), 0u);

    // Values of one item are listed last usage first, as Windows lists them.
    HidDescriptorParseResult ms = parse(hex(kWheelMouse));
    ASSERT_TRUE(ms.ok);
    const auto& values = ms.collections.at(0).valueCaps(HidReportKind::Input);
    // The mouse declares X, Y and wheel as separate usages in one item with a count of 3, so three
    // caps result, each with a report count of 1 and no range.
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].usageMin, 0x38);
    EXPECT_EQ(values[1].usageMin, 0x31);
    EXPECT_EQ(values[2].usageMin, 0x30);
    for (const HidValueCaps& v : values) {
        EXPECT_EQ(v.usagePage, 0x01);
        EXPECT_FALSE(v.isRange);
        EXPECT_EQ(v.bitSize, 8);
        EXPECT_EQ(v.reportCount, 1);
        // One-byte items are signed: 15 81 is 0x81 - 0x100 = -127.
        EXPECT_EQ(v.logicalMin, -127);
        EXPECT_EQ(v.logicalMax, 127);
    }

    HidDescriptorParseResult v = parse(hex(kV));
    ASSERT_TRUE(v.ok);
    // Input and output are kept apart: the same report id 4 carries usage 1 one way and usage 2
    // the other. The 63 fields share a single usage, so they form one cap with a report count of
    // 63.
    for (HidReportKind kind : {HidReportKind::Input, HidReportKind::Output}) {
        const auto& vc = v.collections.at(0).valueCaps(kind);
        ASSERT_EQ(vc.size(), 1u);
        EXPECT_EQ(vc[0].usagePage, 0xFF1C);
        EXPECT_EQ(vc[0].usageMin, kind == HidReportKind::Input ? 1 : 2);
        EXPECT_EQ(vc[0].reportId, 4);
        EXPECT_EQ(vc[0].bitSize, 8);
        EXPECT_EQ(vc[0].reportCount, 63);
        EXPECT_EQ(vc[0].logicalMin, 0);
        EXPECT_EQ(vc[0].logicalMax, 255);
    }
    EXPECT_TRUE(v.collections.at(0).buttonCaps(HidReportKind::Input).empty());

    HidDescriptorParseResult c1 = parse(hex(kC1));
    const auto& array = c1.collections.at(0).buttonCaps(HidReportKind::Input);
    ASSERT_EQ(array.size(), 1u);
    EXPECT_TRUE(array[0].isArray);
    EXPECT_TRUE(array[0].isRange);
    EXPECT_EQ(array[0].usageMin, 0x000);
    EXPECT_EQ(array[0].usageMax, 0x23C);
    // The array can name 0x23D usages but has one slot, so at most one is reported at a time.
    EXPECT_EQ(c1.collections[0].maxUsageListLength(HidReportKind::Input, 0x0C), 1u);
}

TEST(HidReportDescriptorTest, LogicalMaximumFFIsMinusOneAsOnWindows) {
    // The item 25 FF has one data byte and is therefore read as -1; 255 would need 26 FF 00. The
    // logical range is then 0 to -1, with the minimum above the maximum.
    HidDescriptorParseResult r =
        parse(hex("06 00 FF 09 01 A1 01 09 02 15 00 25 FF 75 08 95 01 81 02 C0"));
    ASSERT_TRUE(r.ok);
    const auto& vc = r.collections.at(0).valueCaps(HidReportKind::Input);
    ASSERT_EQ(vc.size(), 1u);
    EXPECT_EQ(vc[0].logicalMin, 0);
    EXPECT_EQ(vc[0].logicalMax, -1);
    const uint8_t report[] = {0x00, 0xC8};
    uint32_t raw = 0;
    // The raw value ignores the logical limits and is still readable, while scaling needs a
    // sensible range and refuses with BadLogPhyValues.
    EXPECT_EQ(r.collections[0].getUsageValue(HidReportKind::Input, 0xFF00, 0x02, &raw, report, 2),
              hidstatus::Success);
    EXPECT_EQ(raw, 0xC8u);
    int32_t scaled = 7;
    EXPECT_EQ(r.collections[0].getScaledUsageValue(HidReportKind::Input, 0xFF00, 0x02, &scaled,
                                                   report, 2),
              hidstatus::BadLogPhyValues);
}

// One report given to one collection, with the status and usages expected. The report text
// includes the leading id byte, and the usages are in the order the decoder must produce them.
struct UsageCase {
    const char* name;
    std::string descriptor;
    size_t collection;
    HidReportKind kind;
    uint16_t page;
    std::string report;
    uint32_t status;
    std::vector<uint16_t> usages;
};

TEST(HidReportDescriptorTest, GetUsagesDecodesBitmapsAndArrays) {
    // The logical range 1 to 5 indexes the usages in the order declared: 04, 05, then 10, 11, 12.
    // Entry 3 is therefore usage 0x10 and entry 2 is 0x05, while 6 is past the list and names
    // nothing.
    const std::string multiArray =
        "05 07 09 06 A1 01 09 04 09 05 19 10 29 12 15 01 25 05 75 08 95 02 81 00 C0";
    // Bits are counted from the lowest: LED byte 05 has bits 0 and 2 set, which are usages 1 and
    // 3. In the consumer bitmap, 21 sets bits 0 and 5, usages B5 and E9, and they come out as E9,
    // B5 because separately declared usages are listed last first. An array code outside the
    // range, such as 0x23D, is no error but simply names no usage. A kind without reports has
    // length 0, so a report handed to it fails on its length.
    const std::vector<UsageCase> cases = {
        {"C1 key", kC1, 0, HidReportKind::Input, 0x0C, "00 E9 00", hidstatus::Success, {0xE9}},
        {"C1 nothing pressed",
         kC1,
         0,
         HidReportKind::Input,
         0x0C,
         "00 00 00",
         hidstatus::Success,
         {}},
        {"C1 16-bit code",
         kC1,
         0,
         HidReportKind::Input,
         0x0C,
         "00 3C 02",
         hidstatus::Success,
         {0x23C}},
        {"C1 code outside the usage list",
         kC1,
         0,
         HidReportKind::Input,
         0x0C,
         "00 3D 02",
         hidstatus::Success,
         {}},
        {"C1 short report",
         kC1,
         0,
         HidReportKind::Input,
         0x0C,
         "00 E9",
         hidstatus::InvalidReportLength,
         {}},
        {"C1 long report",
         kC1,
         0,
         HidReportKind::Input,
         0x0C,
         "00 E9 00 00",
         hidstatus::InvalidReportLength,
         {}},
        {"C1 numbered report to unnumbered caps",
         kC1,
         0,
         HidReportKind::Input,
         0x0C,
         "01 E9 00",
         hidstatus::IncompatibleReportId,
         {}},
        {"C1 page absent",
         kC1,
         0,
         HidReportKind::Input,
         0x07,
         "00 E9 00",
         hidstatus::UsageNotFound,
         {}},
        {"C1 no output reports",
         kC1,
         0,
         HidReportKind::Output,
         0x0C,
         "00 E9 00",
         hidstatus::InvalidReportLength,
         {}},
        {"C2 consumer report",
         kC2,
         1,
         HidReportKind::Input,
         0x0C,
         "03 E9 00",
         hidstatus::Success,
         {0xE9}},
        {"C2 system report given to the consumer collection",
         kC2,
         1,
         HidReportKind::Input,
         0x0C,
         "02 81 00",
         hidstatus::IncompatibleReportId,
         {}},
        {"C2 system report",
         kC2,
         0,
         HidReportKind::Input,
         0x01,
         "02 81 00",
         hidstatus::Success,
         {0x81}},
        {"boot keyboard keys and shift",
         kBootKeyboard,
         0,
         HidReportKind::Input,
         0x07,
         "00 02 00 04 05 00 00 00 00",
         hidstatus::Success,
         {0xE1, 0x04, 0x05}},
        {"boot keyboard LEDs",
         kBootKeyboard,
         0,
         HidReportKind::Output,
         0x08,
         "00 05",
         hidstatus::Success,
         {0x01, 0x03}},
        {"mouse buttons",
         kWheelMouse,
         0,
         HidReportKind::Input,
         0x09,
         "00 05 0A F6 FF",
         hidstatus::Success,
         {0x01, 0x03}},
        {"consumer bitmap in caps order",
         kConsumerBitmap,
         0,
         HidReportKind::Input,
         0x0C,
         "02 21",
         hidstatus::Success,
         {0xE9, 0xB5}},
        {"consumer bitmap, another id",
         kConsumerBitmap,
         0,
         HidReportKind::Input,
         0x0C,
         "03 21",
         hidstatus::IncompatibleReportId,
         {}},
        {"array of several usages and a range",
         multiArray,
         0,
         HidReportKind::Input,
         0x07,
         "00 03 02",
         hidstatus::Success,
         {0x10, 0x05}},
        {"array index past the list is null",
         multiArray,
         0,
         HidReportKind::Input,
         0x07,
         "00 06 01",
         hidstatus::Success,
         {0x04}},
    };
    for (const UsageCase& c : cases) {
        SCOPED_TRACE(c.name);
        HidDescriptorParseResult r = parse(hex(c.descriptor));
        ASSERT_TRUE(r.ok) << r.error;
        const HidCollection& col = r.collections.at(c.collection);
        std::vector<uint8_t> report = hex(c.report);
        // The filler 0xFFFF and the count of 99 are values no row expects. The call must therefore
        // set the count itself, and set it to 0 on the failing rows, for the resized list to
        // match.
        std::vector<uint16_t> usages(16, 0xFFFF);
        uint32_t count = 99;
        EXPECT_EQ(
            col.getUsages(c.kind, c.page, usages.data(), 16, &count, report.data(), report.size()),
            c.status);
        usages.resize(count);
        EXPECT_THAT(usages, ElementsAreArray(c.usages));
    }
}

// Five usages are pressed, two modifiers (03 is bits 0 and 1) and keys 04, 05 and 06, against room
// for two. On BufferTooSmall the count is the number stored, not the number needed, and the first
// usages are valid. A null buffer with room for none is allowed and gives 0.
TEST(HidReportDescriptorTest, GetUsagesReportsBufferTooSmall) {
    HidDescriptorParseResult r = parse(hex(kBootKeyboard));
    const std::vector<uint8_t> report = hex("00 03 00 04 05 06 00 00 00");
    uint16_t usages[2] = {0, 0};
    uint32_t count = 0;
    EXPECT_EQ(r.collections.at(0).getUsages(HidReportKind::Input, 0x07, usages, 2, &count,
                                            report.data(), report.size()),
              hidstatus::BufferTooSmall);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(usages[0], 0xE0);
    EXPECT_EQ(usages[1], 0xE1);
    EXPECT_EQ(r.collections[0].getUsages(HidReportKind::Input, 0x07, nullptr, 0, &count,
                                         report.data(), report.size()),
              hidstatus::BufferTooSmall);
    EXPECT_EQ(count, 0u);
}

TEST(HidReportDescriptorTest, UsageValuesAndScaling) {
    HidDescriptorParseResult ms = parse(hex(kWheelMouse));
    const HidCollection& mouse = ms.collections.at(0);
    const std::vector<uint8_t> report = hex("00 05 0A F6 FF");
    // The raw value is the field's bits without a sign; the scaled value takes the sign from the
    // negative logical minimum. For 0xF6 that is 246 - 256 = -10.
    struct ValueCase {
        uint16_t usage;
        uint32_t raw;
        int32_t scaled;
    };
    for (const ValueCase& c :
         {ValueCase{0x30, 0x0A, 10}, ValueCase{0x31, 0xF6, -10}, ValueCase{0x38, 0xFF, -1}}) {
        SCOPED_TRACE(c.usage);
        uint32_t raw = 0;
        int32_t scaled = 0;
        EXPECT_EQ(mouse.getUsageValue(HidReportKind::Input, 0x01, c.usage, &raw, report.data(),
                                      report.size()),
                  hidstatus::Success);
        EXPECT_EQ(raw, c.raw);
        EXPECT_EQ(mouse.getScaledUsageValue(HidReportKind::Input, 0x01, c.usage, &scaled,
                                            report.data(), report.size()),
                  hidstatus::Success);
        EXPECT_EQ(scaled, c.scaled);
    }
    uint32_t raw = 0;
    // Buttons are not values.
    EXPECT_EQ(
        mouse.getUsageValue(HidReportKind::Input, 0x09, 0x01, &raw, report.data(), report.size()),
        hidstatus::UsageNotFound);
    // The report must have exactly the collection's length. Four bytes are refused although X lies
    // in byte 2 and would be readable.
    EXPECT_EQ(mouse.getUsageValue(HidReportKind::Input, 0x01, 0x30, &raw, report.data(), 4),
              hidstatus::InvalidReportLength);

    // An array field has no value.
    HidDescriptorParseResult c1 = parse(hex(kC1));
    const uint8_t key[] = {0x00, 0xE9, 0x00};
    EXPECT_EQ(c1.collections.at(0).getUsageValue(HidReportKind::Input, 0x0C, 0xE9, &raw, key, 3),
              hidstatus::UsageNotFound);

    // A value array answers with its first field; report ids are matched.
    HidDescriptorParseResult v = parse(hex(kV));
    // 64 bytes are the id and the 63 data bytes. Two different values at the front show that the
    // first field is the one returned.
    std::vector<uint8_t> frame(64, 0);
    frame[0] = 0x04;
    frame[1] = 0xAA;
    frame[2] = 0x55;
    EXPECT_EQ(v.collections.at(0).getUsageValue(HidReportKind::Input, 0xFF1C, 0x01, &raw,
                                                frame.data(), frame.size()),
              hidstatus::Success);
    EXPECT_EQ(raw, 0xAAu);
    frame[0] = 0x05;
    EXPECT_EQ(v.collections[0].getUsageValue(HidReportKind::Input, 0xFF1C, 0x01, &raw, frame.data(),
                                             frame.size()),
              hidstatus::IncompatibleReportId);
    // The id is still the wrong one, 5, and usage 2 exists only for output. The expected status
    // shows that a usage missing from this kind is reported as such, ahead of the mismatched id.
    EXPECT_EQ(v.collections[0].getUsageValue(HidReportKind::Input, 0xFF1C, 0x02, &raw, frame.data(),
                                             frame.size()),
              hidstatus::UsageNotFound);
}

TEST(HidReportDescriptorTest, ValueRangesAndPhysicalScaling) {
    // X..Z as one 16-bit range; then one 8-bit value with a physical range; then one
    // with a Null state and one with a reversed physical range.
    HidDescriptorParseResult r =
        parse(hex("05 01 09 04 A1 01 19 30 29 32 16 00 80 26 FF 7F 75 10 95 03 81 02 "
                  "09 33 15 00 26 FF 00 35 00 46 E8 03 75 08 95 01 81 02 "
                  "09 34 15 00 25 64 35 00 45 00 81 42 "
                  "09 35 35 0A 45 05 81 02 C0"));
    ASSERT_TRUE(r.ok) << r.error;
    const HidCollection& c = r.collections.at(0);
    // Three 16-bit fields and three 8-bit ones make 9 bytes, plus the id byte. The range gives one
    // cap but three data indices, so there are 4 caps and 6 indices.
    ASSERT_EQ(c.caps().inputReportByteLength, 10);
    const auto& vc = c.valueCaps(HidReportKind::Input);
    ASSERT_EQ(vc.size(), 4u);
    EXPECT_TRUE(vc[0].isRange);
    EXPECT_EQ(vc[0].usageMin, 0x30);
    EXPECT_EQ(vc[0].usageMax, 0x32);
    EXPECT_EQ(vc[0].reportCount, 3);
    EXPECT_EQ(c.caps().numberInputDataIndices, 6);

    // After the id come 0x30 = 0x0001, 0x31 = 0xFFFE, 0x32 = 0x8000, then the bytes of 0x33 =
    // 0x80, 0x34 = 0xC8 and 0x35 = 0x0A. Usages inside the range must be found by their offset
    // from 0x30.
    std::vector<uint8_t> report = hex("00 01 00 FE FF 00 80 80 C8 0A");
    uint32_t raw = 0;
    int32_t scaled = 0;
    // Returns the status and leaves the result in scaled, so a check of scaled has to follow
    // directly on the call it belongs to.
    auto scaledOf = [&](uint16_t usage) {
        return c.getScaledUsageValue(HidReportKind::Input, 0x01, usage, &scaled, report.data(),
                                     report.size());
    };
    EXPECT_EQ(c.getUsageValue(HidReportKind::Input, 0x01, 0x31, &raw, report.data(), report.size()),
              hidstatus::Success);
    EXPECT_EQ(raw, 0xFFFEu);
    EXPECT_EQ(scaledOf(0x31), hidstatus::Success);
    EXPECT_EQ(scaled, -2);
    EXPECT_EQ(scaledOf(0x32), hidstatus::Success);
    EXPECT_EQ(scaled, -32768);
    EXPECT_EQ(scaledOf(0x33), hidstatus::Success);  // 128 of 0..255 on 0..1000
    // 128 x 1000 / 255 is 501.96, so the result is rounded to the nearest number, not cut down to
    // 501.
    EXPECT_EQ(scaled, 502);
    EXPECT_EQ(scaledOf(0x34), hidstatus::Null);  // 200 outside 0..100, Null state
    // The value 10 lies within the logical range 0 to 100 that is still in force. The failure
    // comes from the physical range, whose minimum of 10 is above its maximum of 5.
    EXPECT_EQ(scaledOf(0x35), hidstatus::BadLogPhyValues);
    // Byte 8 is the field of usage 0x34. At 100 it sits on the logical maximum, which is
    // inclusive, and since its physical range is 0 to 0 the logical value is returned unscaled.
    report[8] = 0x64;
    EXPECT_EQ(scaledOf(0x34), hidstatus::Success);
    EXPECT_EQ(scaled, 100);

    // Same limits and same value of 200 as for usage 0x34 above, but without the Null state flag
    // (81 02 instead of 81 42), so the answer is ValueOutOfRange and not Null.
    HidDescriptorParseResult strict =
        parse(hex("06 00 FF 09 01 A1 01 09 02 15 00 25 64 75 08 95 01 81 02 C0"));
    const uint8_t over[] = {0x00, 0xC8};
    EXPECT_EQ(strict.collections.at(0).getScaledUsageValue(HidReportKind::Input, 0xFF00, 0x02,
                                                           &scaled, over, 2),
              hidstatus::ValueOutOfRange);
}

TEST(HidReportDescriptorTest, MalformedDescriptorsFailWithAMessage) {
    // The first row ends after one of the two data bytes that item 26 needs; the second announces
    // five bytes of long item data and has one. The last row asks for 255 x 65535 bits in one
    // item, and then adds more.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"05 0C 09 01 A1 01 19 00 2A 3C 02 15 00 26 3C", "truncated item"},
        {"05 0C 09 01 A1 01 FE 05 10 AA", "truncated long item"},
        {"05 0C 09 01 A1 01 75 08 95 01 81 01", "collection not closed"},
        {"05 0C 09 01 A1 01 75 08 95 01 81 01 C0 C0", "End Collection without Collection"},
        {"05 0C B4 09 01 A1 01 C0", "Pop without Push"},
        {"05 0C 09 01 A1 01 85 00 C0", "invalid Report ID 0"},
        {"05 0C 09 01 A1 01 75 FF 96 FF FF 81 01 75 FF 81 01 C0", "report too long"},
    };
    for (const auto& [descriptor, message] : cases) {
        SCOPED_TRACE(descriptor);
        HidDescriptorParseResult r = parse(hex(descriptor));
        EXPECT_FALSE(r.ok);
        EXPECT_THAT(r.error, HasSubstr(message));
        // No partial result is handed out. The row with a surplus End Collection had already
        // closed one collection properly, and even that one must not appear.
        EXPECT_TRUE(r.collections.empty());
    }
}

TEST(HidReportDescriptorTest, CollectionWithoutParsedDataAnswersInvalid) {
    // A collection without data must answer like an empty one: zero lengths, no caps, and a status
    // that tells it apart from a bad report. The count starts at 5 to prove that it is reset.
    HidCollection empty(nullptr);
    const uint8_t report[] = {0, 0, 0};
    uint32_t count = 5;
    EXPECT_EQ(empty.getUsages(HidReportKind::Input, 0x0C, nullptr, 0, &count, report, 3),
              hidstatus::InvalidPreparsedData);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(empty.caps().inputReportByteLength, 0);
    EXPECT_TRUE(empty.buttonCaps(HidReportKind::Input).empty());

    HidDescriptorParseResult c1 = parse(hex(kC1));
    // A value outside the enum is refused by status, so it must not be used to index anything
    // before that check.
    EXPECT_EQ(c1.collections.at(0).getUsages(static_cast<HidReportKind>(7), 0x0C, nullptr, 0,
                                             &count, report, 3),
              hidstatus::InvalidReportType);
}

// Every prefix of every fixture and random noise must parse or fail cleanly, and
// decoding random reports must stay inside the report.
TEST(HidReportDescriptorTest, SurvivesTruncationAndNoise) {
    std::vector<std::vector<uint8_t>> inputs;
    for (const std::string& d : {kC1, kC2, kV, kBootKeyboard, kWheelMouse, kConsumerBitmap}) {
        std::vector<uint8_t> bytes = hex(d);
        // The bound is inclusive, so the list runs from the empty prefix to the whole fixture.
        for (size_t n = 0; n <= bytes.size(); ++n) {
            inputs.emplace_back(bytes.begin(), bytes.begin() + static_cast<long>(n));
        }
    }
    // A fixed seed makes the generator yield the same numbers on each run, so a failing input
    // comes back. Adding or removing a call to rng() changes the inputs that follow it.
    std::mt19937 rng(1234);
    for (int i = 0; i < 2000; ++i) {
        // Lengths run from 0 to 95 bytes.
        std::vector<uint8_t> noise(rng() % 96);
        for (uint8_t& b : noise) {
            b = static_cast<uint8_t>(rng());
        }
        inputs.push_back(std::move(noise));
    }
    size_t parsed = 0;
    for (const auto& input : inputs) {
        HidDescriptorParseResult r = parseReportDescriptor(input.data(), input.size());
        if (!r.ok) {
            EXPECT_FALSE(r.error.empty());
            continue;
        }
        ++parsed;
        for (const HidCollection& c : r.collections) {
            for (HidReportKind kind :
                 {HidReportKind::Input, HidReportKind::Output, HidReportKind::Feature}) {
                uint16_t length = kind == HidReportKind::Input ? c.caps().inputReportByteLength
                                  : kind == HidReportKind::Output
                                      ? c.caps().outputReportByteLength
                                      : c.caps().featureReportByteLength;
                // The report gets exactly the length the collection states, because other lengths
                // are turned down before any field is read. A kind without reports gives an empty
                // vector.
                std::vector<uint8_t> report(length);
                for (uint8_t& b : report) {
                    b = static_cast<uint8_t>(rng());
                }
                if (!report.empty() && !c.reportIds(kind).empty()) {
                    // A random id would mostly be rejected at once. Putting in a declared one lets
                    // the decoding reach the fields.
                    report[0] = c.reportIds(kind).front();
                }
                uint16_t usages[8];
                uint32_t count = 0;
                for (const HidButtonCaps& b : c.buttonCaps(kind)) {
                    // The status is of no interest here, as random data may fail in several ways.
                    // What must hold is that the count stays within the eight entries offered.
                    c.getUsages(kind, b.usagePage, usages, 8, &count, report.data(), report.size());
                    EXPECT_LE(count, 8u);
                }
                for (const HidValueCaps& v : c.valueCaps(kind)) {
                    uint32_t raw = 0;
                    int32_t scaled = 0;
                    // One call asks for the end of a usage range and the other for its start, so
                    // the fields at both edges of the report are read.
                    c.getUsageValue(kind, v.usagePage, v.usageMax, &raw, report.data(),
                                    report.size());
                    c.getScaledUsageValue(kind, v.usagePage, v.usageMin, &scaled, report.data(),
                                          report.size());
                }
            }
        }
    }
    EXPECT_GT(parsed, 6u);  // at least the complete fixtures
}

}  // namespace
}  // namespace qm::platform
