// The factory key matrix of each model: a full keyboard, every key once, at
// the positions the host's built-in stand-in image expects for model A.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "SimTestSupport.h"
#include "sim/FactoryKeyMatrix.h"

namespace qm::sim::test {
namespace {

using Entry = std::array<uint8_t, 3>;

Entry entryAt(const Bytes& image, size_t position) {
    return {image[3 * position], image[3 * position + 1], image[3 * position + 2]};
}

// The HID usages of the 98 plain keys of a full-size keyboard with K45 and K56.
std::multiset<uint8_t> fullKeyboardUsages() {
    std::multiset<uint8_t> u;
    for (int c = 0x04; c <= 0x31; ++c)
        u.insert(static_cast<uint8_t>(c));  // letters .. backslash
    for (int c = 0x33; c <= 0x65; ++c)
        u.insert(static_cast<uint8_t>(c));  // ; .. App
    u.insert(0x87);                         // K56
    return u;
}

struct Census {
    std::multiset<uint8_t> keys, modifiers, gKeys;
    std::multiset<uint16_t> media;
    int fn = 0, empty = 0, other = 0;
};

Census census(const Bytes& image, size_t keyCount) {
    Census c;
    for (size_t p = 0; p < keyCount; ++p) {
        const Entry e = entryAt(image, p);
        if (e[0] == 0x02 && e[1] == 0x02) {
            c.keys.insert(e[2]);
        } else if (e[0] == 0x02 && e[1] == 0x01) {
            c.modifiers.insert(e[2]);
        } else if (e[0] == 0x03) {
            c.media.insert(static_cast<uint16_t>(e[1] | e[2] << 8));
        } else if (e[0] == 0x06 && e[1] == 0xA2) {
            c.gKeys.insert(e[2]);
        } else if (e == Entry{0x05, 0x02, 0x02}) {
            ++c.fn;
        } else if (e == Entry{0x05, 0x00, 0x00}) {
            ++c.empty;
        } else {
            ++c.other;
        }
    }
    return c;
}

TEST(FactoryKeyMatrix, EveryKeyOfAFullKeyboardOnceOnBothModels) {
    struct Case {
        Variant variant;
        size_t keyCount;
        size_t imageSize;
        std::multiset<uint16_t> media;
        int empty;
    };
    const std::vector<Case> cases{
        {Variant::A, 126, 378, {0x0E2, 0x0E9, 0x0EA}, 6},
        {Variant::B, 128, 512, {0x0E2, 0x0E9, 0x0EA, 0x0CD, 0x0B7, 0x0B6, 0x0B5}, 4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.variant == Variant::A ? "A" : "B");
        const Bytes image = factoryKeyMatrix(k.variant);
        ASSERT_EQ(image.size(), k.imageSize);
        const Census c = census(image, k.keyCount);
        std::multiset<uint8_t> expectedKeys = fullKeyboardUsages();
        expectedKeys.insert(0x32);  // the ISO '#' position, tied to backslash by the host
        EXPECT_EQ(c.keys, expectedKeys);
        EXPECT_EQ(c.modifiers,
                  (std::multiset<uint8_t>{0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}));
        EXPECT_EQ(c.gKeys, (std::multiset<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
        EXPECT_EQ(c.media, k.media);
        EXPECT_EQ(c.fn, 1);
        EXPECT_EQ(c.empty, k.empty);
        EXPECT_EQ(c.other, 0);
        EXPECT_EQ(entryAt(image, 99), (Entry{0x02, 0x02, 0x32}));
        EXPECT_EQ(entryAt(image, 106), (Entry{0x02, 0x02, 0x31}));
        // Past the entries (model B): erased flash that hosts send back as it stands.
        for (size_t i = 3 * k.keyCount; i < k.imageSize; ++i) {
            ASSERT_EQ(image[i], 0xFF) << i;
        }
    }
}

TEST(FactoryKeyMatrix, ModelAKeepsThePositionsOfTheHostsStandInImage) {
    // Position = column x 8 + row; the host's built-in partial image of model A.
    const Bytes image = factoryKeyMatrix(Variant::A);
    const std::map<size_t, Entry> expected{
        {0, {0x05, 0, 0}},        {1, {0x05, 0, 0}},    {5, {0x05, 0, 0}},       {8, {2, 2, 0x29}},
        {9, {2, 2, 0x35}},        {10, {2, 2, 0x2B}},   {11, {2, 2, 0x39}},      {12, {2, 1, 0x02}},
        {13, {2, 1, 0x01}},       {16, {2, 2, 0x3A}},   {17, {2, 2, 0x1E}},      {18, {2, 2, 0x14}},
        {19, {2, 2, 0x04}},       {20, {2, 2, 0x1D}},   {21, {2, 1, 0x08}},      {29, {2, 1, 0x04}},
        {37, {2, 2, 0x2C}},       {38, {2, 2, 0x46}},   {45, {2, 1, 0x40}},      {46, {2, 2, 0x47}},
        {53, {0x05, 0x02, 0x02}}, {54, {2, 2, 0x2E}},   {56, {2, 2, 0x3F}},      {57, {2, 2, 0x23}},
        {58, {2, 2, 0x1C}},       {59, {2, 2, 0x0B}},   {60, {2, 2, 0x11}},      {61, {2, 2, 0x65}},
        {62, {2, 2, 0x48}},       {6, {0x06, 0xA2, 1}}, {63, {0x03, 0xE2, 0x00}}};
    for (const auto& [position, entry] : expected) {
        EXPECT_EQ(entryAt(image, position), entry) << "position " << position;
    }
}

}  // namespace
}  // namespace qm::sim::test
