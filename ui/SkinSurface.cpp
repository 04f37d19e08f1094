#include "ui/SkinSurface.h"

#include <QImage>
#include <QPainter>

#include "ui/SkinPictureFile.h"

namespace qm::ui {

bool SkinSurface::load(const QString& path, QSize clientSize) {
    QImage picture;
    if (!loadSkinImage(path, picture)) {
        surface_ = QPixmap();
        return false;
    }
    QPixmap surface(clientSize + QSize(100, 100));
    surface.fill(Qt::black);
    QPainter painter(&surface);
    painter.drawImage(0, 0, picture);
    painter.end();
    surface_ = surface;
    return true;
}

}  // namespace qm::ui
