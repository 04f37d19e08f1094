/*
 * Paints the icons in code: drawIcon draws a keyboard with a status light at one size, and appIcon
 * picks the light's colour and collects several sizes in one QIcon.
 */
#include "ui/AppIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "ui/MainWindowIds.h"

namespace qm::ui {

namespace {

QPixmap drawIcon(int size, const QColor& status) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Coordinates are laid out on a 32 by 32 grid. At size 16 the scale is 0.5, so the 30 by 17
    // body becomes 15 by 8.5 pixels.
    const qreal s = size / 32.0;
    // A keyboard body with three rows of keys.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2b, 0x2f, 0x36));
    p.drawRoundedRect(QRectF(1 * s, 8 * s, 30 * s, 17 * s), 3 * s, 3 * s);
    p.setBrush(QColor(0xd8, 0xdc, 0xe2));
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 6; ++col) {
            p.drawRect(QRectF((4 + col * 4.2) * s, (11 + row * 4.2) * s, 3 * s, 3 * s));
        }
    }
    // The status light.
    p.setBrush(status);
    p.setPen(QPen(QColor(0x10, 0x10, 0x10), 1.2 * s));
    p.drawEllipse(QPointF(26 * s, 7 * s), 5 * s, 5 * s);
    return pixmap;
}

}  // namespace

QIcon appIcon(int resource) {
    QColor status;
    switch (resource) {
        case ids::kIconDevice:
            status = QColor(0x3c, 0xc8, 0x5a);
            break;
        case ids::kIconEvent:
            status = QColor(0xff, 0x9a, 0x1f);
            break;
        // Any other number, the application icon included, gets the grey light, so the result is
        // never an empty icon.
        default:
            status = QColor(0x8a, 0x8f, 0x98);
            break;
    }
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64}) {
        icon.addPixmap(drawIcon(size, status));
    }
    return icon;
}

}  // namespace qm::ui
