// A whole-window state picture ("normal", "over", "down", ...) rendered once into
// an off-screen surface 100 pixels wider and taller than the window, so that a
// button near the right or bottom edge still cuts a full rectangle (blank beyond
// the picture). Buttons cut their look for one state from such a surface.
#pragma once

#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>

namespace qm::ui {

class SkinSurface {
  public:
    SkinSurface() = default;

    // Loads the picture and renders it onto a surface of clientSize + 100 pixels.
    // False when the file cannot be read or decoded.
    bool load(const QString& path, QSize clientSize);

    bool isNull() const { return surface_.isNull(); }
    const QPixmap& pixmap() const { return surface_; }

    // The rectangle of a button with picture origin (x, y): the picture is cut at
    // (x - 1, y - 1), so a button at 40,60 of 80 x 24 shows pixels 39..118 x 59..82.
    static QRect cutRect(QPoint origin, QSize size) {
        return QRect(origin.x() - 1, origin.y() - 1, size.width(), size.height());
    }

  private:
    QPixmap surface_;
};

}  // namespace qm::ui
