#include "ui/PanelPicture.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace qm::ui {

void paintFocusRing(QPainter& painter, const QRect& rect) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0, 0, 0, 200), 4));
    painter.drawRoundedRect(QRectF(rect).adjusted(2, 2, -2, -2), 3, 3);
    painter.setPen(QPen(QColor(0xff, 0x82, 0x00), 2));
    painter.drawRoundedRect(QRectF(rect).adjusted(2, 2, -2, -2), 3, 3);
    painter.restore();
}

PanelPicture::PanelPicture(int controlId, QWidget* parent)
    : QWidget(parent), controlId_(controlId) {
    // Reached with Tab and pressed with Space or Enter, like a button; a click
    // leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
}

void PanelPicture::setPicture(const QPixmap& picture, const QString& name) {
    if (name == name_ && picture.cacheKey() == picture_.cacheKey()) {
        return;
    }
    picture_ = picture;
    name_ = name;
    update();
}

void PanelPicture::paintEvent(QPaintEvent*) {
    if (picture_.isNull()) {
        return;
    }
    QPainter painter(this);
    // Filtered where the screen's ratio differs from the picture's (1.25, 1.5).
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QPoint(0, 0), picture_);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (hasFocus()) {
        paintFocusRing(painter, rect());
    }
}

void PanelPicture::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        event->accept();
        emit clicked(controlId_);
        return;
    }
    QWidget::keyPressEvent(event);
}

void PanelPicture::focusInEvent(QFocusEvent* event) {
    update();
    QWidget::focusInEvent(event);
}

void PanelPicture::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

void PanelPicture::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void PanelPicture::mouseReleaseEvent(QMouseEvent* event) {
    // A click counts when the button comes up over the picture, as with a push button.
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    event->accept();
    if (click) {
        emit clicked(controlId_);
    }
}

}  // namespace qm::ui
