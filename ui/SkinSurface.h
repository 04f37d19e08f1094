// A whole-window state picture ("normal", "over", "down", ...) rendered once into
// an off-screen surface 100 pixels wider and taller than the window, so that a
// button near the right or bottom edge still cuts a full rectangle (blank beyond
// the picture). Buttons cut their look for one state from such a surface.
#pragma once

#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>

#include "ui/SkinPictureFile.h"

namespace qm::ui {

class SkinSurface {
  public:
    SkinSurface() = default;

    // Loads the picture and renders it onto a surface of clientSize + 100 pixels.
    // Above ratio 1 the picture with twice the pixels is taken where the skin
    // has it. False when the file cannot be read or decoded.
    bool load(const QString& path, QSize clientSize, qreal ratio = skinPixelRatio());

    // The part of this surface at rect as a surface of its own, for looks that
    // lie side by side in one picture (the arrow sheet).
    SkinSurface cell(QRect rect) const;

    bool isNull() const { return surface_.isNull(); }
    const QPixmap& pixmap() const { return surface_; }

    // The device pixels of the surface under rect (window pixels).
    QRect pixels(const QRect& rect) const {
        const qreal r = surface_.devicePixelRatio();
        return QRect(qRound(rect.x() * r), qRound(rect.y() * r), qRound(rect.width() * r),
                     qRound(rect.height() * r));
    }

    // The rectangle of a button with picture origin (x, y): the picture is cut at
    // (x - 1, y - 1), so a button at 40,60 of 80 x 24 shows pixels 39..118 x 59..82.
    static QRect cutRect(QPoint origin, QSize size) {
        return QRect(origin.x() - 1, origin.y() - 1, size.width(), size.height());
    }

  private:
    QPixmap surface_;
};

}  // namespace qm::ui
