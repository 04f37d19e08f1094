/*
 * Renders a picture onto a black surface with a margin and copies parts out of it, keeping the
 * picture's pixel ratio.
 */
#include "ui/SkinSurface.h"

#include <QImage>
#include <QPainter>

#include "ui/SkinPictureFile.h"

namespace qm::ui {

bool SkinSurface::load(const QString& path, QSize clientSize, qreal ratio) {
    QImage picture;
    if (!loadSkinImageForRatio(path, picture, ratio)) {
        // A failed load also drops the picture held before.
        surface_ = QPixmap();
        return false;
    }
    const qreal pictureRatio = picture.devicePixelRatio();
    // A 400 x 300 window with a ratio 2 picture gets 1000 x 800 device pixels.
    QPixmap surface((clientSize + QSize(100, 100)) * pictureRatio);
    surface.setDevicePixelRatio(pictureRatio);
    surface.fill(Qt::black);
    QPainter painter(&surface);
    painter.drawImage(0, 0, picture);
    painter.end();
    surface_ = surface;
    return true;
}

SkinSurface SkinSurface::cell(QRect rect) const {
    SkinSurface part;
    // copy() counts device pixels, hence the conversion.
    part.surface_ = surface_.copy(pixels(rect));
    part.surface_.setDevicePixelRatio(surface_.devicePixelRatio());
    return part;
}

}  // namespace qm::ui
