// Direct access to the pixels a painter paints into, for the few places that
// write many pixels each frame (the lighting preview's keys). Where a widget
// paints into the window's backing store (an image on X11 and Wayland), a
// rectangle it may wholly paint can be written with plain stores, skipping
// the painter's per-call work and a second copy through a scratch image.
#pragma once

#include <QRect>
#include <QRgb>
#include <QtGlobal>

class QImage;
class QPainter;

namespace qm::ui {

// 32-bit pixels of the painter's image for a rectangle in the painter's
// logical coordinates, or nothing (null) where they cannot be written
// directly: a scaled or rotated painter, one not painting into an opaque
// 32-bit image, a clip that leaves out any part of the rectangle, a blend
// other than plain source-over.
struct RasterPixels {
    uchar* topLeft = nullptr;
    qsizetype stride = 0;  // bytes from one row to the next
    QRgb* row(int y) const { return reinterpret_cast<QRgb*>(topLeft + y * stride); }
    explicit operator bool() const { return topLeft != nullptr; }
};
RasterPixels writablePixels(const QPainter& painter, const QRect& rect);

// Whether the painter puts a pixel of an image on exactly one pixel of its
// device, as it is: a whole-pixel translation, plain source-over, opaque.
bool paintsOneToOne(const QPainter& painter);

// Whether the pixels of `part` of this image may be stored as they are into
// what writablePixels() hands out: opaque 32-bit, one pixel per device pixel.
bool storableAsIs(const QImage& image, const QRect& part);

}  // namespace qm::ui
