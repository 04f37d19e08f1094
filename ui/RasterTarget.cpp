#include "ui/RasterTarget.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <cmath>

namespace qm::ui {

namespace {

// The image the painter writes its pixels to, when it writes them straight
// into one whose format takes opaque 32-bit pixels as they are.
const QImage* rasterImage(const QPainter& painter) {
    const QPaintEngine* engine = painter.paintEngine();
    if (engine == nullptr || engine->type() != QPaintEngine::Raster) {
        return nullptr;
    }
    const QPaintDevice* device = engine->paintDevice();
    if (device == nullptr || device->devType() != QInternal::Image) {
        return nullptr;
    }
    const auto* image = static_cast<const QImage*>(device);
    const QImage::Format f = image->format();
    return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32_Premultiplied ? image : nullptr;
}

// The device rectangle lies wholly inside what the painter may paint: no
// clip of its own, and a system clip (the region Qt repaints, less what lies
// above) that is absent or whose disjoint parts cover all of it.
bool wholeInClip(const QPainter& painter, const QRect& r) {
    if (painter.hasClipping()) {
        return false;
    }
    const QRegion clip = painter.paintEngine()->systemClip();
    if (clip.isEmpty()) {
        return true;
    }
    qint64 covered = 0;
    for (const QRect& part : clip) {
        if (part.top() > r.bottom()) {
            break;  // the parts come top to bottom
        }
        const QRect common = part.intersected(r);
        covered += qint64(common.width()) * common.height();
    }
    return covered == qint64(r.width()) * r.height();
}

}  // namespace

bool paintsOneToOne(const QPainter& painter) {
    const QTransform& device = painter.deviceTransform();
    return device.type() <= QTransform::TxTranslate && device.dx() == std::floor(device.dx()) &&
           device.dy() == std::floor(device.dy()) &&
           painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
           painter.opacity() == 1.0;
}

RasterPixels writablePixels(const QPainter& painter, const QRect& rect) {
    if (!paintsOneToOne(painter)) {
        return {};
    }
    const QTransform& device = painter.deviceTransform();
    const QImage* image = rasterImage(painter);
    if (image == nullptr || image->devicePixelRatio() != 1.0) {
        return {};
    }
    const QRect place = rect.translated(int(device.dx()), int(device.dy()));
    if (!image->rect().contains(place) || !wholeInClip(painter, place)) {
        return {};
    }
    // The engine writes these very bytes: no detach, no copy.
    RasterPixels pixels;
    pixels.topLeft = const_cast<uchar*>(image->constScanLine(place.y())) + place.x() * sizeof(QRgb);
    pixels.stride = image->bytesPerLine();
    return pixels;
}

bool storableAsIs(const QImage& image, const QRect& part) {
    if (image.devicePixelRatio() != 1.0 || !image.rect().contains(part)) {
        return false;
    }
    if (image.format() == QImage::Format_RGB32) {
        return true;
    }
    if (image.format() != QImage::Format_ARGB32_Premultiplied) {
        return false;
    }
    // Where the screen's own format has alpha (Wayland), Qt keeps even opaque
    // pictures in it: an opaque pixel there has the very bits it has in RGB32.
    for (int y = part.top(); y <= part.bottom(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y)) + part.x();
        for (int x = 0; x < part.width(); ++x) {
            if (qAlpha(row[x]) != 255) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace qm::ui
