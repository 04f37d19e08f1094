// The colour layer a key button lays over its picture (lighting preview,
// per-key colours): a rounded rectangle of the tint colour at a fixed
// translucency. The preview shows thousands of distinct colours, so no layer
// is kept per colour: the shape's coverage is worked out once per button size,
// and one reused layer of that size is coloured in for each paint, a table
// look-up per pixel with no allocation.
#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

class QPainter;

namespace qm::ui {

class TintLayer {
    struct Shape;

  public:
    static constexpr int kTintAlpha = 150;

    // What a caller keeps between paints of one button, so the next paint of
    // the same piece finds its darkened pixels without a search. Opaque.
    class Piece {
        friend class TintLayer;
        qint64 picture = 0;
        QRect source;
        uint64_t generation = 0;  // 0: nothing remembered
        const Shape* shape = nullptr;
        const std::vector<QRgb>* beneath = nullptr;
    };

    // The layer every skinned button of the user-interface thread shares.
    static TintLayer& shared();

    // The layer for a button of this size in this colour: premultiplied,
    // transparent outside the rounded rectangle. Valid until the next call.
    const QImage& layer(QSize size, QColor colour);

    // Draws the piece `source` of `picture` at the painter's origin with the
    // layer of `colour` over it: the very pixels of drawing the piece and then
    // layer(). Where it can, it makes them in one pass from the piece darkened
    // once by the shape, so a new colour costs an add per pixel.
    // `size` is the button's, `source` in the picture's own pixels.
    // `remembered`, when given, is the caller's Piece for this button.
    void drawOver(QPainter& painter, QSize size, const QPixmap& picture, QRect source,
                  QColor colour, Piece* remembered = nullptr);

    // Drops the shapes, layers and darkened pieces, e.g. while no window
    // shows them.
    void clear();
    // How many button sizes it holds a shape and layer for.
    size_t sizes() const { return bySize_.size(); }
    // How many darkened pieces it holds (bounded by kMaxDarkened).
    size_t darkenedPieces() const { return darkened_.size(); }
    static constexpr size_t kMaxDarkened = 1024;

  private:
    // The rounded rectangle of one size as coverage (the translucency
    // included): its few distinct levels and, per pixel, which level it has.
    struct Shape {
        std::vector<uint8_t> levels;
        std::vector<uint8_t> levelOfPixel;
        // The shape row by row as runs of pixels at one level, so that each
        // run is composed with one colour: the margin and the inside are a
        // few long runs, the anti-aliased edge a few short ones.
        struct Run {
            uint16_t length;
            uint8_t level;  // index into levels
        };
        std::vector<Run> runs;
        std::vector<uint32_t> firstRunOfRow;  // one past the last row too
        QImage image;                         // coloured in place for each request
        mutable QImage face;                  // composed here where not in place
    };
    Shape& shape(QSize size);
    // Paints the darkened piece with the colour added, at the painter's origin.
    static void composeOver(QPainter& painter, QSize size, const Shape& coverage,
                            const std::vector<QRgb>& beneath, QColor colour);
    // Each picture pixel under the layer as the layer's blend leaves it
    // before the colour is added: scaled by 255 minus the coverage.
    const std::vector<QRgb>& darkened(const QImage& picture, QRect source, const Shape& shape);

    struct PieceKey {
        qint64 picture;
        int x, y, w, h;
        bool operator<(const PieceKey& o) const {
            return std::tie(picture, x, y, w, h) < std::tie(o.picture, o.x, o.y, o.w, o.h);
        }
    };

    // Counts the times shapes or darkened pieces were dropped: a Piece from an
    // earlier count points at nothing.
    uint64_t generation_ = 1;
    // One per distinct button size of the skin: a handful.
    std::map<std::pair<int, int>, Shape> bySize_;
    // One per key and look shown: a few hundred.
    std::map<PieceKey, std::vector<QRgb>> darkened_;
};

}  // namespace qm::ui
