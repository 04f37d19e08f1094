#include "ui/KeyFaces.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include "ui/SkinButton.h"

namespace qm::ui {

KeyFaces::KeyFaces(QWidget* parent, const QImage& background)
    : QWidget(parent), background_(background) {
    setObjectName(QStringLiteral("keyFaces"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    // Every pixel of the mask is painted here: the window beneath is not.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

void KeyFaces::paintFor(const std::vector<SkinButton*>& buttons) {
    buttons_ = buttons;
    for (SkinButton* b : buttons_) {
        b->installEventFilter(this);
        b->setFaceHost(this);
    }
    fitToButtons();
    lower();
}

void KeyFaces::fitToButtons() {
    fitPending_ = false;
    changed_.clear();
    QRegion covered;
    for (const SkinButton* b : buttons_) {
        if (!b->isHidden()) {
            covered += b->geometry();
        }
    }
    const QRect bounds = covered.boundingRect();
    setGeometry(bounds);
    // Only the keys: the window's own picture shows between them.
    setMask(covered.isEmpty() ? QRegion(0, 0, 1, 1) : covered.translated(-bounds.topLeft()));
    setVisible(!covered.isEmpty());
    update();
}

void KeyFaces::faceChanged(const SkinButton& button) {
    // A preview step changes about a hundred faces one after the other: their
    // rectangles are handed to Qt as one region once the step is over, not as
    // a hundred updates each merged into the widget's dirty region.
    changed_.push_back(button.geometry().translated(-pos()));
    if (changed_.size() == 1) {
        QMetaObject::invokeMethod(this, &KeyFaces::updateChanged, Qt::QueuedConnection);
    }
}

void KeyFaces::updateChanged() {
    // In reading order, most rectangles join the region at its end.
    std::sort(changed_.begin(), changed_.end(), [](const QRect& a, const QRect& b) {
        return a.top() != b.top() ? a.top() < b.top() : a.left() < b.left();
    });
    QRegion region;
    for (const QRect& r : changed_) {
        region += r;
    }
    changed_.clear();
    update(region);
}

bool KeyFaces::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            // Laying out moves every button: fit once, after the last.
            if (!fitPending_) {
                fitPending_ = true;
                QMetaObject::invokeMethod(this, &KeyFaces::fitToButtons, Qt::QueuedConnection);
            }
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void KeyFaces::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRegion& dirty = event->region();
    const QPoint origin = pos();
    for (const SkinButton* b : buttons_) {
        const QRect place = b->geometry().translated(-origin);
        if (b->isHidden() || !dirty.intersects(place)) {
            continue;
        }
        // A face stays within its rectangle unless a caption runs over:
        // only then is the painter's state kept and the face clipped.
        const bool caption = !b->text().isEmpty();
        if (caption) {
            painter.save();
            painter.setClipRect(place, Qt::IntersectClip);
        }
        if (!b->coversItself()) {
            // A face that leaves parts uncovered shows the window beneath.
            painter.save();
            painter.setClipRect(place, Qt::IntersectClip);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(-origin, background_);
            painter.restore();
        }
        painter.translate(place.topLeft());
        b->paintFace(painter);
        if (caption) {
            painter.restore();
        } else {
            painter.translate(-place.topLeft());
        }
    }
}

}  // namespace qm::ui
