/*
 * Checks the byte image that a list of macro records is packed into, and how it is read back. The
 * image is a 16-byte header, a table of two-byte block offsets, then one block per macro: event
 * count, cycles, name length, four bytes per event and the UTF-16 name. The first tests compare
 * written bytes and event words with fixed values. Later ones send records through build and
 * decode, or hand the decoder damaged and random bytes, and check that the records keep their
 * limits.
 */
#include "macros/MacroAreaImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "wire/ByteOrder.h"

namespace qm::macros {
namespace {

using Bytes = std::vector<uint8_t>;

std::vector<MacroRecord> macros(size_t n) {
    return std::vector<MacroRecord>(n);
}

// The buffer gets the length macroImageSizes predicts and the builder must return that same
// length, so a test that builds through here also checks that the size calculation and the writer
// agree.
Bytes build(const std::vector<MacroRecord>& m, bool names) {
    MacroImageSize s = macroImageSizes(m);
    Bytes image(names ? s.withNames : s.withoutNames);
    EXPECT_EQ(buildMacroAreaImage(m, image.data(), image.size(), names), image.size());
    return image;
}

TEST(MacroAreaImage, EmptyMacroWithoutName) {
    auto m = macros(1);
    m[0].setCycles(1);
    MacroImageSize s = macroImageSizes(m);
    EXPECT_EQ(s.withoutNames, 22u);
    // A missing name costs nothing, so both sizes are 16 header + 2 offset + 4 block header = 22.
    EXPECT_EQ(s.withNames, 22u);
    EXPECT_EQ(build(m, false), (Bytes{0xAA, 0x55, 22, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
                                      18,   0,    0,  0, 1, 0}));
}

TEST(MacroAreaImage, TwoEventsWithNameByteForByte) {
    auto m = macros(1);
    m[0].setName(u"Hi");
    m[0].setCycles(3);
    m[0].appendEvent({123, 0x01E, kPress});
    m[0].appendEvent({0, 0x01E, kRelease});
    MacroImageSize s = macroImageSizes(m);
    // 16 + 2 + 4 + two events of 4 bytes make 30; the two UTF-16 characters of the name add 4.
    EXPECT_EQ(s.withNames, 34u);
    EXPECT_EQ(s.withoutNames, 30u);
    // The delay is stored in tens of milliseconds: 123 / 10 gives 12, or 0x0C. A press also sets
    // the top bit, hence 0xA00C against 0x2000 for the release, each word low byte first.
    EXPECT_EQ(build(m, true), (Bytes{0xAA, 0x55, 34,   0,    1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
                                     18,   0,                                                     //
                                     2,    0,    3,    2,                                         //
                                     0x0C, 0xA0, 0x02, 0x04,                                      //
                                     0x00, 0x20, 0x02, 0x04,                                      //
                                     'H',  0,    'i',  0}));
    // Without names the name-length byte is 0 and no characters follow.
    Bytes plain = build(m, false);
    ASSERT_EQ(plain.size(), 30u);
    // Byte 6 of the header tells whether names are present.
    EXPECT_EQ(plain[6], 0);
    EXPECT_EQ(plain[21], 0);
}

struct WordCase {
    MacroEvent event;
    uint16_t word0, word1;
};

// The first word holds the press in bit 15, the kind of event in the next three bits and delay /
// 10 in the low twelve. The longest delay, 40000, gives 4000 = 0xFA0, which still fits. Wheel up
// and down share the low byte 0x05 of the second word and differ in the high byte, 1 against 0xFF.
TEST(MacroAreaImage, EventWordsByKind) {
    const WordCase cases[] = {
        {{0, 0x01D, kPress}, 0xA000, 0x0101},      // left Ctrl
        {{0, 0x036, kPress}, 0xA000, 0x2001},      // right Shift
        {{0, 0x15C, kRelease}, 0x2000, 0x8001},    // right Win
        {{0, 0x173, kRelease}, 0x1000, 0x0401},    // middle button released
        {{50, 0x171, kPress}, 0x9005, 0x0101},     // left button
        {{0, 0x161, kPress}, 0x9000, 0x0105},      // wheel up
        {{0, 0x162, kPress}, 0x9000, 0xFF05},      // wheel down
        {{0, 0x15E, kPress}, 0xC000, 0x0081},      // power
        {{0, 0x176, kPress}, 0x8000, 0x0000},      // Copy: no device code
        {{40000, 0x01E, kPress}, 0xAFA0, 0x0402},  // longest delay
        {{125, 0x120, kPress}, 0xA00C, 0xCD02},    // Mute goes as its device code
    };
    for (const WordCase& c : cases) {
        uint16_t w0 = 0, w1 = 0;
        encodeMacroEvent(c.event, w0, w1);
        EXPECT_EQ(w0, c.word0) << std::hex << c.event.code;
        EXPECT_EQ(w1, c.word1) << std::hex << c.event.code;
    }
}

// Decoding knows more forms than the encoder writes: Mute is encoded with the kind used for keys,
// yet is also recognised as a consumer usage. Word pairs that match nothing give code 0 instead of
// an error.
TEST(MacroAreaImage, EventWordsDecodeBack) {
    EXPECT_EQ(decodeMacroEvent(0x0FA0 | 0xA000, 0x0402), (MacroEvent{40000, 0x01E, kPress}));
    EXPECT_EQ(decodeMacroEvent(0x200C, 0x0402).delay, 120u);  // 125 ms was stored as 12
    EXPECT_EQ(decodeMacroEvent(0x2000, 0x2001), (MacroEvent{0, 0x036, kRelease}));
    EXPECT_EQ(decodeMacroEvent(0x1000, 0x0401).code, 0x173);
    EXPECT_EQ(decodeMacroEvent(0x1000, 0xFF05).code, 0x162);
    EXPECT_EQ(decodeMacroEvent(0x4000, 0x0083).code, 0x163);
    EXPECT_EQ(decodeMacroEvent(0x3000, 0x00E2).code, 0x120);  // consumer usage
    EXPECT_EQ(decodeMacroEvent(0x6000, 0x03A2).code, 0x202);  // G3
    EXPECT_EQ(decodeMacroEvent(0x7000, 0x0402).code, 0);
    EXPECT_EQ(decodeMacroEvent(0x0000, 0x0000).code, 0);
}

std::vector<MacroRecord> decode(const Bytes& image, size_t n) {
    auto records = macros(n);
    decodeMacroAreaImage(records, image, u"Macro");
    return records;
}

TEST(MacroAreaImage, RoundTripKeepsEventsNamesAndGivesPositionIds) {
    auto m = macros(3);
    // The list mixes modifiers, a mouse button and the wheel, so several event kinds pass through
    // each block.
    const keys::KeyCode codes[] = {0x01D, 0x02A, 0x15C, 0x171, 0x162, 0x15F, 0x04F, 0x137};
    for (int i = 0; i < 3; ++i) {
        m[i].setId(static_cast<uint16_t>(10 + i));  // ids do not survive: positions do
        m[i].setCycles(static_cast<uint8_t>(i + 1));
        if (i != 1) {
            m[i].setName(i == 0 ? u"Ação" : u"x");
        }
        for (int j = 0; j < 50; ++j) {
            // Delays are multiples of 10, so the division by 10 loses nothing and the events can
            // be compared whole.
            m[i].appendEvent(
                {static_cast<uint32_t>(j * 10), codes[j % 8], static_cast<uint16_t>(j % 2)});
        }
    }
    auto back = decode(build(m, true), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back[i].id(), i + 1);
        EXPECT_EQ(back[i].cycles(), i + 1);
        ASSERT_EQ(back[i].eventCount(), 50);
        for (int j = 0; j < 50; ++j) {
            EXPECT_EQ(back[i].event(j), m[i].event(j));
        }
    }
    EXPECT_EQ(back[0].name(), u"Ação");
    EXPECT_EQ(back[1].name(), u"Macro2");  // no name: default with position + 1
    EXPECT_EQ(back[2].name(), u"x");
    // Without names every macro gets the default name.
    auto plain = decode(build(m, false), 3);
    EXPECT_EQ(plain[0].name(), u"Macro1");
}

// setName cuts 300 characters down to 249, which also fits the one-byte name length of a block.
// The 4001st appendEvent returns false and leaves the record at 4000 events.
TEST(MacroAreaImage, LongestRecordFitsAndLongNameIsKept) {
    auto m = macros(1);
    std::u16string name(300, u'n');
    m[0].setName(name);
    EXPECT_EQ(m[0].nameLength(), MacroRecord::kMaxNameChars);
    for (int j = 0; j < MacroRecord::kMaxEvents; ++j) {
        ASSERT_TRUE(m[0].appendEvent({10, 0x01E, static_cast<uint16_t>(j % 2)}));
    }
    EXPECT_FALSE(m[0].appendEvent({10, 0x01E, 0}));
    Bytes image = build(m, true);
    EXPECT_EQ(image.size(), 16u + 2 + 4 + 16000 + 2 * 249);
    auto back = decode(image, 1);
    EXPECT_EQ(back[0].eventCount(), 4000);
    EXPECT_EQ(back[0].name(), std::u16string(249, u'n'));
}

// The two macros need 16 + 4 + 8 + 10 = 38 bytes and the builder is given 33, which ends inside
// the name "abc". The 0xEE fill reveals a write at byte 33 or later, and the header must state the
// shortened length.
TEST(MacroAreaImage, BuilderNeverWritesPastTheGivenLength) {
    auto m = macros(2);
    m[0].appendEvent({0, 0x01E, 0});
    m[1].setName(u"abc");
    size_t full = macroImageSizes(m).withNames;
    Bytes buffer(full + 8, 0xEE);
    buildMacroAreaImage(m, buffer.data(), full - 5, true);
    for (size_t i = full - 5; i < buffer.size(); ++i) {
        EXPECT_EQ(buffer[i], 0xEE) << i;
    }
    EXPECT_EQ(wire::getU16(&buffer[2]), full - 5);
}

// A macro area that does not keep the format: decoded without reading past
// the image or writing past a record.
struct BrokenImage {
    const char* what;
    Bytes image;
    size_t n;
    // The expectations describe the first record only.
    uint16_t expectedEvents0;
    std::u16string expectedName0;
};

// The length field stays 0, so in these tests the decoder's bounds come from the real size of the
// image. Byte 6 is 1 to announce names.
Bytes header(uint16_t n) {
    return Bytes{0xAA, 0x55, 0, 0, uint8_t(n), uint8_t(n >> 8), 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}

Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Events and name are clipped separately. A count of 0xFFFF with four bytes left yields one event;
// a name length of 200 with five bytes left yields "ab", as half of the third character is
// dropped. With 9 events declared the name would start at 18 + 4 + 36 = 58, past the 26-byte
// image, so the default name is used.
TEST(MacroAreaImage, DecoderClipsWhatLiesOutsideTheImage) {
    const BrokenImage cases[] = {
        {"offset table cut off", header(2), 2, 0, u"Macro1"},
        {"offset past the end", concat(header(1), {0xFF, 0x7F}), 1, 0, u"Macro1"},
        {"block header cut", concat(header(1), {18, 0, 1, 0}), 1, 0, u"Macro1"},
        {"event count larger than the image",
         concat(header(1), {18, 0, 0xFF, 0xFF, 1, 0, 0x00, 0xA0, 0x02, 0x04}), 1, 1, u"Macro1"},
        {"name longer than the image",
         concat(header(1), {18, 0, 0, 0, 1, 200, 'a', 0, 'b', 0, 'c'}), 1, 0, u"ab"},
        {"name starts past the end", concat(header(1), {18, 0, 9, 0, 1, 4, 0, 0xA0, 2, 4}), 1, 1,
         u"Macro1"},
    };
    for (const BrokenImage& c : cases) {
        SCOPED_TRACE(c.what);
        // An allocation of exactly n records lets a memory checker notice a write past the last
        // one.
        auto records = std::make_unique<MacroRecord[]>(c.n);
        decodeMacroAreaImage({records.get(), c.n}, c.image, u"Macro");
        EXPECT_EQ(records[0].eventCount(), c.expectedEvents0);
        EXPECT_EQ(records[0].name(), c.expectedName0);
        // The id comes from the position, so it is set even when nothing of the macro can be read.
        EXPECT_EQ(records[0].id(), 1);
    }
}

TEST(MacroAreaImage, DecoderClipsEventCountToTheRecord) {
    // 4001 events declared and present: only 4000 fit the record.
    Bytes image = concat(header(1), {18, 0, 0xA1, 0x0F, 1, 0});
    for (int j = 0; j < 4001; ++j) {
        // The words are 0xA001 and 0x0402: a press of 0x01E after a delay of 1 * 10.
        image.insert(image.end(), {0x01, 0xA0, 0x02, 0x04});
    }
    auto back = decode(image, 1);
    EXPECT_EQ(back[0].eventCount(), 4000);
    EXPECT_EQ(back[0].event(3999), (MacroEvent{10, 0x01E, kPress}));
}

}  // namespace
}  // namespace qm::macros

namespace qm::macros {
namespace {

// Random images of every small length: whatever they hold, the records keep
// their limits and ids (run under a sanitizer this also shows the decoder stays
// inside the image).
TEST(MacroAreaImage, RandomImagesStayWithinTheRecords) {
    // The fixed seed makes a failing round repeatable. The multiplication wraps modulo 2^32, and
    // the shift drops the low bits, which repeat with short periods in this kind of generator.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int round = 0; round < 400; ++round) {
        Bytes image(next() % 160);
        for (auto& b : image) {
            b = static_cast<uint8_t>(next());
        }
        // Noise would rarely begin with the 0xAA 0x55 mark, so even rounds with room for a header
        // get it and a count of 0 to 7, while the offsets and blocks stay random.
        if (image.size() >= 16 && round % 2 == 0) {
            image[0] = 0xAA;
            image[1] = 0x55;
            image[4] = static_cast<uint8_t>(next() % 8);
            image[5] = 0;
        }
        // One to five records against a count of 0 to 7 covers images with fewer and with more
        // macros than the caller has room for.
        const size_t n = 1 + next() % 5;
        std::vector<MacroRecord> records(n);
        decodeMacroAreaImage(records, image, u"M");
        for (size_t i = 0; i < n; ++i) {
            EXPECT_EQ(records[i].id(), i + 1);
            EXPECT_LE(records[i].eventCount(), 4000);
            // A record cannot hold more events than fit in the image after a four-byte block
            // header. The maximum with 4 keeps the bound true for an empty image, where the event
            // count is 0.
            EXPECT_LE(4u + 4u * records[i].eventCount(), std::max<size_t>(image.size(), 4));
            EXPECT_GE(records[i].nameLength(), 1u);
            EXPECT_LE(records[i].nameLength(), MacroRecord::kMaxNameChars);
        }
    }
}

}  // namespace
}  // namespace qm::macros
