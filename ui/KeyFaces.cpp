#include "ui/KeyFaces.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include "ui/MainFocusOrder.h"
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
    changed_.assign(buttons_.size(), 0);
    for (size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->installEventFilter(this);
        buttons_[i]->setFaceSlot(int(i));
        buttons_[i]->setFaceHost(this);
    }
    fitToButtons();
    lower();
}

void KeyFaces::fitToButtons() {
    fitPending_ = false;
    // In reading order, most rectangles join the region at its end.
    std::stable_sort(buttons_.begin(), buttons_.end(), readsBefore);
    QRegion covered;
    shownCount_ = 0;
    for (size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->setFaceSlot(int(i));
        if (!buttons_[i]->isHidden()) {
            covered += buttons_[i]->geometry();
            ++shownCount_;
        }
    }
    changed_.assign(buttons_.size(), 0);
    changedCount_ = 0;
    const QRect bounds = covered.boundingRect();
    setGeometry(bounds);
    shownKeys_ = covered.translated(-bounds.topLeft());
    // Only the keys: the window's own picture shows between them.
    setMask(covered.isEmpty() ? QRegion(0, 0, 1, 1) : shownKeys_);
    setVisible(!covered.isEmpty());
    update();
}

void KeyFaces::faceChanged(const SkinButton& button) {
    // A preview step changes about a hundred faces one after the other: they
    // are handed to Qt as one region once the step is over, not as a hundred
    // updates each merged into the widget's dirty region.
    const int slot = button.faceSlot();
    if (slot < 0 || size_t(slot) >= changed_.size() || changed_[size_t(slot)]) {
        return;
    }
    changed_[size_t(slot)] = 1;
    if (++changedCount_ == 1) {
        QMetaObject::invokeMethod(this, &KeyFaces::updateChanged, Qt::QueuedConnection);
    }
}

void KeyFaces::updateChanged() {
    if (changedCount_ == 0) {
        return;
    }
    QRegion region;
    if (changedCount_ == shownCount_) {
        region = shownKeys_;
    } else {
        for (size_t i = 0; i < buttons_.size(); ++i) {
            if (changed_[i]) {
                region += buttons_[i]->geometry().translated(-pos());
            }
        }
    }
    std::fill(changed_.begin(), changed_.end(), 0);
    changedCount_ = 0;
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
