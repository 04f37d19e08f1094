#include "ui/PanelPicture.h"

#include <QMouseEvent>
#include <QPainter>

namespace qm::ui {

PanelPicture::PanelPicture(int controlId, QWidget* parent)
    : QWidget(parent), controlId_(controlId) {
    setFocusPolicy(Qt::NoFocus);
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
    painter.drawPixmap(QPoint(0, 0), picture_);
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
