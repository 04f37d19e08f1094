/*
 * Turns mouse, wheel and key input into a position and draws the picture of that position. Input
 * goes through userMove, which clamps, ignores a move to the same place and emits positionChanged;
 * setPictures and setPosition clamp too but stay silent, so a redraw from the program's state does
 * not echo back.
 */
#include "ui/BitmapSlider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

namespace qm::ui {

BitmapSlider::BitmapSlider(int controlId, QWidget* parent)
    : QWidget(parent), controlId_(controlId) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoSystemBackground);
}

void BitmapSlider::setPictures(const QVector<QPixmap>& pictures) {
    pictures_ = pictures;
    // A shorter list pulls the position back: at 7 with five pictures it becomes 4. With no
    // pictures the range is just 0, so a position set before the pictures is lost.
    position_ = std::clamp(position_, 0, std::max(0, positions() - 1));
    update();
}

void BitmapSlider::setPosition(int position) {
    position_ = std::clamp(position, 0, std::max(0, positions() - 1));
    update();
}

int BitmapSlider::positionAt(int x) const {
    if (positions() <= 1 || width() <= 0) {
        return 0;
    }
    // Positions sit evenly from the left edge to the right edge.
    const double step = double(width()) / double(positions() - 1);
    // Rounds to the nearest position. Width 100 with five positions gives a step of 25: x = 40 is
    // 1.6, plus 0.5 is 2.1, so 2. The clamp covers a drag beyond either edge.
    return std::clamp(int(x / step + 0.5), 0, positions() - 1);
}

void BitmapSlider::userMove(int position) {
    position = std::clamp(position, 0, std::max(0, positions() - 1));
    if (position == position_) {
        return;
    }
    position_ = position;
    update();
    emit positionChanged(controlId_, position_);
}

void BitmapSlider::paintEvent(QPaintEvent*) {
    // True while there are no pictures, when position_ is 0 and so is the count.
    if (position_ < 0 || position_ >= positions()) {
        return;
    }
    QPainter painter(this);
    // The whole picture into the control: a picture with twice the pixels
    // (device pixel ratio 2) fills it as one with the window's pixels does.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), pictures_[position_]);
}

void BitmapSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        userMove(positionAt(int(event->position().x())));
    }
}

void BitmapSlider::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) {
        userMove(positionAt(int(event->position().x())));
    }
}

void BitmapSlider::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    if (delta != 0) {
        // One position per event, whatever the size of the delta; the clamp in userMove stops it
        // at both ends.
        userMove(position_ + (delta > 0 ? 1 : -1));
    }
}

void BitmapSlider::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Down:
            userMove(position_ - 1);
            break;
        case Qt::Key_Right:
        case Qt::Key_Up:
            userMove(position_ + 1);
            break;
        case Qt::Key_Home:
            userMove(0);
            break;
        case Qt::Key_End:
            userMove(positions() - 1);
            break;
        default:
            // Other keys go to the base class, which ignores them so that the parent can have
            // them.
            QWidget::keyPressEvent(event);
    }
}

}  // namespace qm::ui
