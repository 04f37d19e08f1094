/*
 * Checks a bounded cache of tinted images keyed by size and colour, using its counter of layers
 * made to tell a hit from a miss. Requests run in a deliberate order, since each one can change
 * which entry is dropped next. A last check reads pixels of one layer to confirm its shape and
 * translucency.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include "ui/TintLayerCache.h"

using qm::ui::TintLayerCache;

namespace {

QColor nth(int i) {
    // The multiplier is odd, so the low 24 bits differ for every i below 2^24; no two requests in
    // a run share a colour.
    return QColor::fromRgb(QRgb(0xFF000000u | uint32_t(i * 2654435761u & 0xFFFFFFu)));
}

}  // namespace

TEST(TintLayerCache, StaysWithinItsCapacityWhateverItIsAskedFor) {
    const struct {
        size_t capacity;
        int colours;
        int sizes;
    } cases[] = {{1, 10, 1}, {16, 15, 1}, {16, 17, 1}, {64, 1000, 3}, {300, 5000, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "capacity " << c.capacity << ", " << c.colours
                                          << " colours, " << c.sizes << " sizes");
        TintLayerCache cache(c.capacity);
        for (int i = 0; i < c.colours; ++i) {
            const QSize size(30 + 10 * (i % c.sizes), 40);
            const QImage& layer = cache.layer(size, nth(i));
            ASSERT_EQ(layer.size(), size);
            ASSERT_LE(cache.size(), c.capacity);
        }
        // Every request was a miss, so the cache ends full or holds one layer per colour: capacity
        // 16 gives 15 after 15 colours and 16 after 17.
        EXPECT_EQ(cache.size(), std::min<size_t>(c.capacity, size_t(c.colours)));
        EXPECT_EQ(cache.layersMade(), uint64_t(c.colours));
    }
}

TEST(TintLayerCache, AColourSeenBeforeIsNotTintedAgainUntilItIsTheOldest) {
    TintLayerCache cache(3);
    const QSize key(40, 40);
    cache.layer(key, Qt::red);
    cache.layer(key, Qt::green);
    cache.layer(key, Qt::blue);
    EXPECT_EQ(cache.layersMade(), 3u);

    cache.layer(key, Qt::red);  // used again: now the newest
    cache.layer(key, Qt::green);
    EXPECT_EQ(cache.layersMade(), 3u);
    cache.layer(QSize(80, 40), Qt::red);  // another size is another layer
    EXPECT_EQ(cache.layersMade(), 4u);

    // Blue was the least recently used: it went for the wide red one.
    cache.layer(key, Qt::red);
    EXPECT_EQ(cache.layersMade(), 4u);
    cache.layer(key, Qt::blue);
    EXPECT_EQ(cache.layersMade(), 5u);

    cache.clear();
    EXPECT_EQ(cache.size(), 0u);
    // Clearing drops the layers but not the running count, so red is made anew and 5 becomes 6.
    cache.layer(key, Qt::red);
    EXPECT_EQ(cache.layersMade(), 6u);
}

TEST(TintLayerCache, LayerIsTheTranslucentRoundedRectangleInTheColour) {
    TintLayerCache cache;
    const QImage layer =
        cache.layer(QSize(40, 30), QColor(200, 100, 0)).convertToFormat(QImage::Format_ARGB32);
    // Inside: the colour at the tint's translucency.
    const QRgb centre = layer.pixel(20, 15);
    EXPECT_EQ(qAlpha(centre), TintLayerCache::kTintAlpha);
    // One step of tolerance allows for rounding when a channel is scaled by alpha and back; zero
    // blue survives that exactly.
    EXPECT_NEAR(qRed(centre), 200, 1);
    EXPECT_NEAR(qGreen(centre), 100, 1);
    EXPECT_EQ(qBlue(centre), 0);
    // The 2-pixel margin and the rounded corners stay clear.
    EXPECT_EQ(qAlpha(layer.pixel(0, 15)), 0);
    EXPECT_EQ(qAlpha(layer.pixel(39, 15)), 0);
    EXPECT_EQ(qAlpha(layer.pixel(20, 1)), 0);
    EXPECT_LT(qAlpha(layer.pixel(2, 2)), TintLayerCache::kTintAlpha);
}
