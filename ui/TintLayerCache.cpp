/*
 * Makes tinted rounded-rectangle images and keeps them by width, height and colour. A hit in
 * layer() moves the entry to the front of entries_ and returns its image. A miss takes the size's
 * coverage from shape(), reuses the back entry or adds one, and colours it in pixel by pixel.
 * index_ holds iterators into entries_, which splicing leaves valid, so the two must change
 * together.
 */
#include "ui/TintLayerCache.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <iterator>

namespace qm::ui {

// At least one entry is needed: with a capacity of 0 the first miss would take the back of an
// empty list.
TintLayerCache::TintLayerCache(size_t capacity) : capacity_(std::max<size_t>(capacity, 1)) {}

TintLayerCache& TintLayerCache::shared() {
    static TintLayerCache cache;
    return cache;
}

size_t TintLayerCache::KeyHash::operator()(const Key& k) const noexcept {
    uint64_t h = (uint64_t(uint32_t(k.width)) << 48) ^ (uint64_t(uint32_t(k.height)) << 32) ^ k.rgb;
    // Folds the size, held in the high bits, down into the low bits, so that both halves affect
    // them.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return size_t(h);
}

const TintLayerCache::Shape& TintLayerCache::shape(QSize size) {
    auto [it, added] = shapes_.try_emplace({size.width(), size.height()});
    if (added) {
        // Drawn once per size; the alpha of each pixel is the tint's coverage.
        QImage drawn(size, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        QPainter p(&drawn);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, kTintAlpha));
        p.drawRoundedRect(QRectF(drawn.rect()).adjusted(2, 2, -2, -2), 3, 3);
        p.end();
        const QImage coverage = drawn.convertToFormat(QImage::Format_Alpha8);
        Shape& shape = it->second;
        // Maps an alpha to its index in levels, -1 until first met. Alphas 0, 0, 150 give levels
        // {0, 150} and pixels 0, 0, 1. At most 256 alphas exist, so an index fits uint8_t.
        std::array<int, 256> indexOfLevel;
        indexOfLevel.fill(-1);
        shape.levelOfPixel.reserve(size_t(size.width()) * size_t(size.height()));
        for (int y = 0; y < size.height(); ++y) {
            const uchar* a = coverage.constScanLine(y);
            for (int x = 0; x < size.width(); ++x) {
                if (indexOfLevel[a[x]] < 0) {
                    indexOfLevel[a[x]] = int(shape.levels.size());
                    shape.levels.push_back(a[x]);
                }
                shape.levelOfPixel.push_back(uint8_t(indexOfLevel[a[x]]));
            }
        }
    }
    return it->second;
}

const QImage& TintLayerCache::layer(QSize size, QColor colour) {
    // rgb() ignores the colour's own alpha, so colours differing only in that share a layer.
    const Key key{size.width(), size.height(), colour.rgb()};
    if (auto found = index_.find(key); found != index_.end()) {
        entries_.splice(entries_.begin(), entries_, found->second);
        return found->second->image;
    }
    const Shape& coverage = shape(size);
    if (entries_.size() >= capacity_) {
        // The least recently used layer makes room; its pixels are reused
        // when the size matches, so a full cache allocates nothing.
        index_.erase(entries_.back().key);
        entries_.splice(entries_.begin(), entries_, std::prev(entries_.end()));
        if (entries_.front().image.size() != size) {
            entries_.front().image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        }
        // Overwritten only after index_ has dropped the old key, which is read from this entry.
        entries_.front().key = key;
    } else {
        entries_.push_front(Entry{key, QImage(size, QImage::Format_ARGB32_Premultiplied)});
    }
    index_[key] = entries_.begin();
    // Colour the shape in: each pixel is the colour at the shape's coverage,
    // premultiplied once per level rather than once per pixel.
    QImage& image = entries_.front().image;
    const QRgb rgb = colour.rgb();
    // Only the first levels.size() slots are filled, and no pixel's index goes beyond them. Red
    // 255 at level 150 becomes premultiplied red 150.
    std::array<QRgb, 256> pixelOfLevel;
    for (size_t i = 0; i < coverage.levels.size(); ++i) {
        pixelOfLevel[i] =
            qPremultiply(qRgba(qRed(rgb), qGreen(rgb), qBlue(rgb), coverage.levels[i]));
    }
    const uint8_t* level = coverage.levelOfPixel.data();
    uchar* bits = image.bits();
    for (int y = 0; y < size.height(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(bits + y * image.bytesPerLine());
        for (int x = 0; x < size.width(); ++x) {
            out[x] = pixelOfLevel[*level++];
        }
    }
    ++layersMade_;
    return image;
}

// Images returned by layer() end here too; layersMade_ keeps counting.
void TintLayerCache::clear() {
    index_.clear();
    entries_.clear();
    shapes_.clear();
}

}  // namespace qm::ui
