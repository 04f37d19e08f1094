/*
 * Pins the constant tables and small helper functions of the lighting preview to fixed values. The
 * colour and brightness tables are sampled at their ends and joints, and the layout tables are
 * checked for gaps, duplicates and coverage by collecting ids in sets. In the layout tables an id
 * of 0 marks an empty place, so the loops skip it or stop at it. The tests share no state and can
 * run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "lighting/KeyButtons.h"
#include "lighting/PreviewTables.h"

namespace qm::lighting::preview {
namespace {

// The sampled indices sit at or inside ramps of 32 entries: green rises over 0 to 31, then red
// falls over 32 to 63.
TEST(PreviewTables, WheelSegmentsJoinAtTheRampEnds) {
    EXPECT_EQ(kWheel[0], rgb(255, 1, 0));
    EXPECT_EQ(kWheel[31], rgb(255, 255, 0));
    EXPECT_EQ(kWheel[32], rgb(248, 255, 0));
    EXPECT_EQ(kWheel[63], rgb(0, 255, 0));
    EXPECT_EQ(kWheel[64], rgb(0, 255, 1));
    EXPECT_EQ(kWheel[100], rgb(0, 194, 255));
    EXPECT_EQ(kWheel[140], rgb(50, 0, 255));
    EXPECT_EQ(kWheel[191], rgb(255, 0, 0));
    // The second wheel repeats the first from 192 on.
    EXPECT_EQ(kHueWheel[191], kWheel[191]);
    EXPECT_EQ(kHueWheel[200], kWheel[8]);
    EXPECT_EQ(kHueWheel[254], kWheel[62]);
}

TEST(PreviewTables, WaveAndBreathAreSymmetric) {
    EXPECT_EQ(kWave[0], 22);
    EXPECT_EQ(kWave[47], 255);
    EXPECT_EQ(kWave[48], 255);
    EXPECT_EQ(kWave[95], 22);
    // Entry i mirrors entry 95 - i, so 60 pairs with 35.
    EXPECT_EQ(kWave[60], kWave[35]);
    EXPECT_EQ(kBreath[0], 3);
    EXPECT_EQ(kBreath[15], 20);
    EXPECT_EQ(kBreath[16], 22);
    EXPECT_EQ(kBreath[63], 255);
    EXPECT_EQ(kBreath[64], 255);
    EXPECT_EQ(kBreath[126], 3);
    EXPECT_EQ(kBreath[127], 3);
    // Entry i mirrors entry 127 - i, so 100 pairs with 27.
    EXPECT_EQ(kBreath[100], kBreath[27]);
}

TEST(PreviewTables, PathHasItsEmptyPlacesWhereTheSpiralSkips) {
    std::vector<int> empty;
    for (int p = 0; p < kPathSize; ++p) {
        if (kPath[p] == 0)
            empty.push_back(p);
    }
    EXPECT_EQ(empty, (std::vector<int>{23, 24, 26, 27, 28, 41, 56, 94}));
    EXPECT_EQ(kPath[0], 1093);   // Pause
    EXPECT_EQ(kPath[25], 1090);  // space bar
    EXPECT_EQ(kPath[30], kFnButton);
    EXPECT_EQ(kPath[95], 1070);  // Enter
    // Every key of the path is a distinct key button with a colour slot.
    std::set<int> seen;
    for (int id : kPath) {
        if (id == 0)
            continue;
        EXPECT_TRUE(tintIndexOf(id).has_value()) << id;
        // insert reports false for an id already in the set, which is how a duplicate shows.
        EXPECT_TRUE(seen.insert(id).second) << id;
    }
}

TEST(PreviewTables, RandomOrderVisitsEveryPlaceOnce) {
    std::set<int> places(kRandomOrder.begin(), kRandomOrder.end());
    // 96 distinct values with a largest of 95 are exactly 0 to 95, provided none is negative.
    EXPECT_EQ(places.size(), 96u);
    EXPECT_EQ(*places.rbegin(), 95);
}

TEST(PreviewTables, RingsCoverTheMainBlockOnce) {
    std::set<int> seen;
    size_t total = 0;
    for (const auto& ring : kRings) {
        for (int id : ring) {
            // A ring shorter than its array ends at its first 0.
            if (id == 0)
                break;
            ++total;
            seen.insert(id);
        }
    }
    EXPECT_EQ(total, 87u);
    // Equal counts mean that no key lies in two rings or twice in one.
    EXPECT_EQ(seen.size(), total);
}

// The first index is the column and the second the row.
TEST(PreviewTables, GridRowsAndColumns) {
    EXPECT_EQ(kGrid[1][0], 1022);  // Esc
    EXPECT_EQ(kGrid[9][0], 1015);  // F6
    EXPECT_EQ(kGrid[14][5], 1089);
    EXPECT_EQ(kGrid[15][5], 1089);  // right Ctrl spans two columns
    for (int c = 19; c < kGridColumns; ++c) {
        for (int r = 0; r < kGridRows; ++r)
            EXPECT_EQ(kGrid[c][r], 0);
    }
}

struct FadeCase {
    Fade rule;
    int from;
    int to;
};

TEST(PreviewTables, FadeRules) {
    // The pairs straddle the band edges. Under Normal, 128 loses 20 but 127 loses 16, 63 loses 10,
    // 31 loses 5 and 16 loses 1, and 0 stays 0.
    const FadeCase cases[] = {
        {Fade::Normal, 255, 235}, {Fade::Normal, 128, 108}, {Fade::Normal, 127, 111},
        {Fade::Normal, 64, 48},   {Fade::Normal, 63, 53},   {Fade::Normal, 32, 22},
        {Fade::Normal, 31, 26},   {Fade::Normal, 17, 12},   {Fade::Normal, 16, 15},
        {Fade::Normal, 1, 0},     {Fade::Normal, 0, 0},     {Fade::Fast, 255, 175},
        {Fade::Fast, 100, 50},    {Fade::Fast, 40, 20},     {Fade::Fast, 130, 50},
        {Fade::Medium, 255, 225}, {Fade::Medium, 70, 50},   {Fade::Medium, 33, 23},
        {Fade::Medium, 20, 15},   {Fade::Fast, 17, 12},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(faded(c.from, c.rule), c.to) << static_cast<int>(c.rule) << " from " << c.from;
    }
}

TEST(PreviewTables, AdvanceWrapsBothWays) {
    EXPECT_EQ(advance(0, 2, 192, 0), 190);
    EXPECT_EQ(advance(190, 2, 192, 0xFF), 0);
    EXPECT_EQ(advance(5, 9, 192, 1), 14);  // any non-zero direction is forward
    // A step larger than the table still wraps: 4 - 130 = -126, and -126 + 128 = 2.
    EXPECT_EQ(advance(4, 130, 128, 0), 2);
}

TEST(KeyButtons, SlotsOfKnownAndUnknownButtons) {
    EXPECT_EQ(slotOfButton(1022), 0);    // Esc
    EXPECT_EQ(slotOfButton(1058), 64);   // A
    EXPECT_EQ(slotOfButton(1119), 124);  // Num .
    EXPECT_EQ(slotOfButton(kFnButton), 110);
    EXPECT_EQ(slotOfButton(1000), 125);
    EXPECT_EQ(slotOfButton(1143), 125);
    // An unknown button gets slot 0, the same as Esc, so the slot alone cannot tell the two apart.
    EXPECT_EQ(slotOfButton(1005), 0);
    EXPECT_EQ(slotOfButton(42), 0);
    std::set<int> slots;
    for (const auto& k : kKeyButtonSlots)
        slots.insert(k.slot);
    EXPECT_EQ(slots.size(), 106u);
}

}  // namespace
}  // namespace qm::lighting::preview
