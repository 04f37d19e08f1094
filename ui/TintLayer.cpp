#include "ui/TintLayer.h"

#include <QPainter>
#include <array>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ui/RasterTarget.h"

namespace qm::ui {

namespace {

// The colour at each of a shape's coverage levels, premultiplied.
std::array<QRgb, 256> premultipliedPerLevel(const std::vector<uint8_t>& levels, QColor colour) {
    const QRgb rgb = colour.rgb();
    std::array<QRgb, 256> pixelOfLevel{};
    for (size_t i = 0; i < levels.size(); ++i) {
        pixelOfLevel[i] = qPremultiply(qRgba(qRed(rgb), qGreen(rgb), qBlue(rgb), levels[i]));
    }
    return pixelOfLevel;
}

}  // namespace

TintLayer& TintLayer::shared() {
    static TintLayer layer;
    return layer;
}

TintLayer::Shape& TintLayer::shape(QSize size) {
    auto [it, added] = bySize_.try_emplace({size.width(), size.height()});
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
        const uint8_t* level = shape.levelOfPixel.data();
        for (int y = 0; y < size.height(); ++y, level += size.width()) {
            shape.firstRunOfRow.push_back(uint32_t(shape.runs.size()));
            for (int x = 0; x < size.width();) {
                int end = x + 1;
                while (end < size.width() && level[end] == level[x] && end - x < 0xffff) {
                    ++end;
                }
                shape.runs.push_back({uint16_t(end - x), level[x]});
                x = end;
            }
        }
        shape.firstRunOfRow.push_back(uint32_t(shape.runs.size()));
        shape.image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        shape.face = QImage(size, QImage::Format_RGB32);
    }
    return it->second;
}

const QImage& TintLayer::layer(QSize size, QColor colour) {
    Shape& coverage = shape(size);
    // Each pixel is the colour at the shape's coverage, premultiplied once per
    // level rather than once per pixel.
    const std::array<QRgb, 256> pixelOfLevel = premultipliedPerLevel(coverage.levels, colour);
    QImage& image = coverage.image;
    const uint8_t* level = coverage.levelOfPixel.data();
    uchar* bits = image.bits();
    for (int y = 0; y < size.height(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(bits + y * image.bytesPerLine());
        for (int x = 0; x < size.width(); ++x) {
            out[x] = pixelOfLevel[*level++];
        }
    }
    return image;
}

namespace {

// x * a / 255 per channel, rounded exactly as the raster engine's
// source-over blend scales what lies beneath.
inline QRgb scaled(QRgb x, uint a) {
    uint64_t t = ((uint64_t(x) | (uint64_t(x) << 24)) & 0x00ff00ff00ff00ffULL) * a;
    t = (t + ((t >> 8) & 0x00ff00ff00ff00ffULL) + 0x0080008000800080ULL) >> 8;
    t &= 0x00ff00ff00ff00ffULL;
    return QRgb(uint32_t(t) | uint32_t(t >> 24));
}

}  // namespace

const std::vector<QRgb>& TintLayer::darkened(const QImage& picture, QRect source,
                                             const Shape& shape) {
    const PieceKey key{picture.cacheKey(), source.x(), source.y(), source.width(), source.height()};
    auto found = darkened_.find(key);
    if (found != darkened_.end()) {
        return found->second;
    }
    if (darkened_.size() >= kMaxDarkened) {
        // Pictures read again leave their pieces behind: start afresh.
        darkened_.clear();
        ++generation_;
    }
    std::vector<QRgb>& out = darkened_[key];
    out.reserve(size_t(source.width()) * size_t(source.height()));
    const uint8_t* level = shape.levelOfPixel.data();
    for (int y = 0; y < source.height(); ++y) {
        const auto* in =
            reinterpret_cast<const QRgb*>(picture.constScanLine(source.y() + y)) + source.x();
        for (int x = 0; x < source.width(); ++x) {
            out.push_back(scaled(in[x], 255u - shape.levels[*level++]));
        }
    }
    return out;
}

namespace {

// out[x] = under[x] + add for a run; no channel carries (see drawOver).
inline void addRun(QRgb* out, const QRgb* under, int n, QRgb add) {
    int x = 0;
#if defined(__SSE2__)
    const __m128i a = _mm_set1_epi32(int(add));
    for (; x + 4 <= n; x += 4) {
        const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(under + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_add_epi32(u, a));
    }
#endif
    for (; x < n; ++x) {
        out[x] = under[x] + add;
    }
}

}  // namespace

void TintLayer::drawOver(QPainter& painter, QSize size, const QPixmap& picture, QRect source,
                         QColor colour, Piece* remembered) {
    const bool onePassPainter = paintsOneToOne(painter) && source.size() == size;
    const qint64 pictureKey = picture.cacheKey();
    const bool known = remembered != nullptr && remembered->generation == generation_ &&
                       remembered->picture == pictureKey && remembered->source == source;
    if (onePassPainter) {
        Piece fresh;
        if (!known) {
            const QImage image = picture.toImage();  // shares the pixmap's pixels
            fresh.picture = pictureKey;
            fresh.source = source;
            // A picture one pass cannot take is remembered without pixels.
            if (storableAsIs(image, source)) {
                fresh.shape = &shape(size);
                fresh.beneath = &darkened(image, source, *fresh.shape);
            }
            // After darkened(), which may have dropped every piece.
            fresh.generation = generation_;
            if (remembered != nullptr) {
                *remembered = fresh;
            }
        }
        const Piece& piece = known ? *remembered : fresh;
        if (piece.beneath != nullptr) {
            composeOver(painter, size, *piece.shape, *piece.beneath, colour);
            return;
        }
    }
    // Scaled screens and unusual pictures: the plain two steps. Filtered
    // where the screen's ratio differs from the picture's.
    const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QPoint(0, 0), picture, source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    painter.drawImage(QPoint(0, 0), layer(size, colour));
}

void TintLayer::composeOver(QPainter& painter, QSize size, const Shape& coverage,
                            const std::vector<QRgb>& beneath, QColor colour) {
    // Composed straight into the painter's image where the whole face may be
    // written there: a preview step then moves each pixel once. Otherwise
    // into the shape's face, drawn as an image.
    const RasterPixels direct = writablePixels(painter, QRect(QPoint(0, 0), size));
    QImage& face = coverage.face;
    uchar* bits = direct ? direct.topLeft : face.bits();
    const qsizetype stride = direct ? direct.stride : face.bytesPerLine();

    // The layer's premultiplied pixel per coverage level, as layer() makes it;
    // added to the darkened picture it is the blend's result, channel by
    // channel with no carry (a premultiplied colour plus 255 - alpha of it).
    const std::array<QRgb, 256> pixelOfLevel = premultipliedPerLevel(coverage.levels, colour);
    const QRgb* under = beneath.data();
    const Shape::Run* run = coverage.runs.data();
    for (int y = 0; y < size.height(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(bits + y * stride);
        const Shape::Run* rowEnd = coverage.runs.data() + coverage.firstRunOfRow[size_t(y) + 1];
        for (; run != rowEnd; ++run) {
            addRun(out, under, run->length, pixelOfLevel[run->level]);
            out += run->length;
            under += run->length;
        }
    }
    if (!direct) {
        painter.drawImage(QPoint(0, 0), face);
    }
}

void TintLayer::clear() {
    ++generation_;
    bySize_.clear();
    darkened_.clear();
}

}  // namespace qm::ui
