// The colour layers the key buttons lay over their pictures (lighting preview,
// per-key colours): a rounded rectangle of the tint colour at a fixed
// translucency. The preview asks for the same few colours again and again, so a
// layer is made once per button size and colour and kept; the least recently
// used layer goes when the cache is full, so memory stays bounded whatever the
// mode shows.
#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <unordered_map>
#include <vector>

namespace qm::ui {

class TintLayerCache {
  public:
    // A key button is about 40 x 40 pixels: 6.4 kB a layer, 6.5 MB when full.
    static constexpr size_t kDefaultCapacity = 1024;
    static constexpr int kTintAlpha = 150;

    explicit TintLayerCache(size_t capacity = kDefaultCapacity);

    // The process's cache, which every skinned button shares.
    static TintLayerCache& shared();

    // The layer for a button of this size: premultiplied, transparent outside
    // the rounded rectangle. Valid until the next call.
    const QImage& layer(QSize size, QColor colour);

    size_t size() const { return entries_.size(); }
    size_t capacity() const { return capacity_; }
    // How many layers were made (each cache miss makes one).
    uint64_t layersMade() const { return layersMade_; }
    // Drops every layer and shape, e.g. while no window shows them.
    void clear();

  private:
    struct Key {
        int width;
        int height;
        QRgb rgb;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const noexcept;
    };
    struct Entry {
        Key key;
        QImage image;
    };

    // The rounded rectangle of one size as coverage (the translucency
    // included): its few distinct levels and, per pixel, which level it has,
    // so that colouring a layer in is a table look-up per pixel.
    struct Shape {
        std::vector<uint8_t> levels;
        std::vector<uint8_t> levelOfPixel;
    };
    const Shape& shape(QSize size);

    size_t capacity_;
    std::list<Entry> entries_;  // most recently used first
    std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> index_;
    // One per distinct button size of the skin: a handful.
    std::map<std::pair<int, int>, Shape> shapes_;
    uint64_t layersMade_ = 0;
};

}  // namespace qm::ui
