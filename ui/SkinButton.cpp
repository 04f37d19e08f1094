#include "ui/SkinButton.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "ui/KeyFaces.h"
#include "ui/TintLayer.h"
#include "ui/WinColour.h"

namespace qm::ui {

namespace {

Qt::Alignment alignmentFor(unsigned format) {
    Qt::Alignment a;
    a |= (format & drawtext::Center)  ? Qt::AlignHCenter
         : (format & drawtext::Right) ? Qt::AlignRight
                                      : Qt::AlignLeft;
    a |= (format & drawtext::VCenter)  ? Qt::AlignVCenter
         : (format & drawtext::Bottom) ? Qt::AlignBottom
                                       : Qt::AlignTop;
    return a;
}

}  // namespace

SkinButton::SkinButton(QWidget* parent) : QAbstractButton(parent) {
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_NoSystemBackground);
    // Reached with Tab (a click leaves the focus where it was, as the skins
    // expect); Space and Enter then press it, and a ring shows where it is.
    setFocusPolicy(Qt::TabFocus);
    tooltipTimer_.setSingleShot(true);
    tooltipTimer_.setInterval(300);
    connect(&tooltipTimer_, &QTimer::timeout, this, [this] {
        if (hovered_ && tooltipActive_ && !tooltip_.isEmpty()) {
            QToolTip::showText(mapToGlobal(QPoint(0, height())), tooltip_, this);
        }
    });
}

void SkinButton::setSurfaces(const StateSurfaces& surfaces) {
    surfaces_ = surfaces;
    refreshOpacity();
    refreshFace();
}

void SkinButton::setSelectionPair(const SkinSurface* unselected, const SkinSurface* selected,
                                  bool selectionMode, bool isSelected) {
    unselectedSurface_ = unselected;
    selectedSurface_ = selected;
    selectionMode_ = selectionMode;
    selected_ = isSelected;
    refreshOpacity();
    refreshFace();
}

void SkinButton::setSelected(bool isSelected) {
    selected_ = isSelected;
    refreshFace();
}

void SkinButton::setPictureOrigin(QPoint origin) {
    origin_ = origin;
    refreshOpacity();
    refreshFace();
}

void SkinButton::setMarked(bool marked) {
    marked_ = marked;
    refreshOpacity();
    refreshFace();
}

void SkinButton::setFrameMode(bool on, QColor colour) {
    frameMode_ = on;
    frameColour_ = colour;
    refreshOpacity();
    refreshFace();
}

void SkinButton::setOverlay(std::optional<QColor> colour) {
    if (overlay_ == colour) {
        return;
    }
    overlay_ = colour;
    refreshFace();
}

void SkinButton::setTextStyle(bool textOn, int pointSize, const QString& face,
                              const TextColours& colours, unsigned format) {
    textOn_ = textOn;
    pointSize_ = pointSize;
    face_ = face;
    colours_ = colours;
    format_ = format;
    refreshFace();
}

void SkinButton::setTextOn(bool on) {
    textOn_ = on;
    refreshFace();
}

void SkinButton::setPadding(QMargins padding) {
    padding_ = padding;
    refreshFace();
}

void SkinButton::setAngle(int tenthsOfDegree) {
    angle_ = tenthsOfDegree;
    refreshFace();
}

void SkinButton::setBold(bool bold) {
    bold_ = bold;
    refreshFace();
}

void SkinButton::setTooltipText(const QString& text, bool active) {
    tooltip_ = text;
    tooltipActive_ = active;
    // Kept for accessibility tools and QWhatsThis; showing is our own, with the
    // 300 ms delay the skins expect.
    setToolTip(QString());
    setAccessibleDescription(text);
    // A button whose label is in its picture is named by its tooltip.
    if (this->text().isEmpty() && !nameGiven_) {
        setAccessibleName(text);
    }
    if (!active) {
        tooltipTimer_.stop();
    }
}

void SkinButton::refreshOpacity() {
    // A button whose every look covers its whole rectangle with a picture needs
    // nothing of the window painted beneath it, so a change of its own (a tint
    // each preview step) repaints the button alone.
    const QRect cut = cutRect();
    auto covers = [&cut](const SkinSurface* s) {
        return s != nullptr && !s->isNull() && s->pixmap().rect().contains(s->pixels(cut));
    };
    const bool opaque =
        !frameMode_ && covers(surfaces_.normal) && covers(surfaces_.over) &&
        covers(surfaces_.down) && covers(surfaces_.disabled) &&
        (!marked_ || covers(surfaces_.marked)) &&
        (!selectionMode_ || (covers(unselectedSurface_) && covers(selectedSurface_)));
    coversItself_ = opaque;
    // A hosted button is not painted by Qt: were it marked opaque, Qt would
    // cut its rectangle out of the host's repaints.
    setAttribute(Qt::WA_OpaquePaintEvent, opaque && faceHost_ == nullptr);
}

SkinButton::Look SkinButton::currentLook() const {
    if (!isEnabled()) {
        return Look::Disabled;
    }
    if (selectionMode_) {
        return selected_ ? Look::Selected : Look::Unselected;
    }
    if (isDown()) {
        return Look::Down;
    }
    if (hovered_) {
        return Look::Over;
    }
    if (marked_) {
        return Look::Marked;
    }
    return Look::Normal;
}

const SkinSurface* SkinButton::surfaceFor(Look look) const {
    switch (look) {
        case Look::Disabled:
            return surfaces_.disabled;
        case Look::Selected:
            return selectedSurface_;
        case Look::Unselected:
            return unselectedSurface_;
        case Look::Down:
            return surfaces_.down;
        case Look::Over:
            return surfaces_.over;
        case Look::Marked:
            return surfaces_.marked;
        case Look::Normal:
            break;
    }
    return surfaces_.normal;
}

uint32_t SkinButton::textColourFor(Look look) const {
    switch (look) {
        case Look::Disabled:
            return colours_[3];
        case Look::Down:
            return colours_[2];
        case Look::Over:
            return colours_[1];
        case Look::Marked:
            return colours_[4];
        case Look::Selected:
        case Look::Unselected:
        case Look::Normal:
            break;
    }
    return colours_[0];
}

QSize SkinButton::sizeHint() const {
    return size();
}

void SkinButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool usedNormal = paintFace(painter);
    painter.end();

    if (afterPaint_) {
        afterPaint_(this, usedNormal);
    }
}

bool SkinButton::paintFace(QPainter& painter) const {
    const Look look = currentLook();
    const SkinSurface* surface = surfaceFor(look);
    const bool usedNormal = surface != nullptr && surface == surfaces_.normal;

    if (frameMode_) {
        painter.setPen(QPen(frameColour_, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(
            QRect(QPoint(1, 1), QPoint(width() - 1, height() - 1)).adjusted(0, 0, -1, -1));
    } else if (surface != nullptr && !surface->isNull() && overlay_) {
        TintLayer::shared().drawOver(painter, size(), surface->pixmap(), surface->pixels(cutRect()),
                                     *overlay_, &tintPiece_);
    } else if (surface != nullptr && !surface->isNull()) {
        // Filtered where the screen's ratio differs from the picture's (1.25,
        // 1.5): an unfiltered scale drops or doubles lines of the captions.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QPoint(0, 0), surface->pixmap(), surface->pixels(cutRect()));
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    }

    if (overlay_ && (frameMode_ || surface == nullptr || surface->isNull())) {
        painter.drawImage(QPoint(0, 0), TintLayer::shared().layer(size(), *overlay_));
    }

    if (!capNote_.isEmpty() && !frameMode_) {
        paintCapNote(painter);
    }

    if (textOn_ && !text().isEmpty()) {
        QFont font(face_);
        font.setPointSize(pointSize_);
        font.setWeight(bold_ ? QFont::Black : QFont::Normal);
        painter.setFont(font);
        painter.setPen(fromColourRef(textColourFor(look)));
        QRect textRect =
            rect().adjusted(padding_.left(), padding_.top(), padding_.right(), padding_.bottom());
        const int flags =
            int(alignmentFor(format_)) | ((format_ & drawtext::SingleLine)  ? Qt::TextSingleLine
                                          : (format_ & drawtext::WordBreak) ? Qt::TextWordWrap
                                                                            : 0);
        const QString caption = text().left(259);
        painter.save();
        if (angle_ != 0) {
            // Rotate about the centre so rotated captions stay centred on the button.
            painter.translate(textRect.center());
            painter.rotate(-angle_ / 10.0);
            textRect.moveCenter(QPoint(0, 0));
        }
        painter.drawText(textRect, flags, caption);
        painter.restore();
    }
    if (hasFocus() && keyboardFocus_) {
        paintFocusRing(painter);
    }
    return usedNormal;
}

void SkinButton::setFaceHost(KeyFaces* host) {
    faceHost_ = host;
    // Qt paints the button no more; the host paints its face and learns of
    // every change through refreshFace().
    setUpdatesEnabled(host == nullptr);
    refreshOpacity();
    if (host != nullptr) {
        // A click by Enter comes back up from a timer, outside any event here.
        connect(this, &QAbstractButton::pressed, this, &SkinButton::refreshFace,
                Qt::UniqueConnection);
        connect(this, &QAbstractButton::released, this, &SkinButton::refreshFace,
                Qt::UniqueConnection);
    }
    refreshFace();
}

void SkinButton::refreshFace() {
    if (faceHost_ == nullptr) {
        update();
    } else if (isVisible()) {
        faceHost_->faceChanged(*this);
    }
}

SkinButton::FaceState SkinButton::faceState() const {
    return {currentLook(), hasFocus() && keyboardFocus_};
}

bool SkinButton::event(QEvent* event) {
    if (faceHost_ == nullptr) {
        return QAbstractButton::event(event);
    }
    // The base class changes the look (pressed, enabled, ...) and asks for
    // an update the disabled updates drop: compare and pass it on.
    const FaceState before = faceState();
    const bool handled = QAbstractButton::event(event);
    if (faceState() != before) {
        refreshFace();
    }
    return handled;
}

void SkinButton::setName(const QString& name) {
    nameGiven_ = true;
    setAccessibleName(name);
}

void SkinButton::paintFocusRing(QPainter& painter) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // Dark under light: the ring shows on bright and on dark pictures alike.
    painter.setPen(QPen(QColor(0, 0, 0, 200), 4));
    painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 3, 3);
    painter.setPen(QPen(QColor(0xff, 0x82, 0x00), 2));
    painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 3, 3);
    painter.restore();
}

void SkinButton::keyPressEvent(QKeyEvent* event) {
    // Enter presses the focused button as Space does (QAbstractButton's).
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        animateClick();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void SkinButton::focusInEvent(QFocusEvent* event) {
    // The ring shows where the keyboard is: after Tab, an arrow key or a
    // shortcut, not after a click or a window opening; coming back to the
    // window keeps what it was.
    switch (event->reason()) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason:
            keyboardFocus_ = true;
            break;
        case Qt::ActiveWindowFocusReason:
        case Qt::PopupFocusReason:
            break;
        default:
            keyboardFocus_ = false;
            break;
    }
    refreshFace();
    QAbstractButton::focusInEvent(event);
}

void SkinButton::focusOutEvent(QFocusEvent* event) {
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason) {
        keyboardFocus_ = false;
    }
    refreshFace();
    QAbstractButton::focusOutEvent(event);
}

void SkinButton::setCapNote(const QString& note) {
    if (note != capNote_) {
        capNote_ = note;
        refreshFace();
    }
}

void SkinButton::paintCapNote(QPainter& painter) const {
    // On a dark band across the cap's lower part, so the note reads on any key
    // picture and under any preview tint.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(std::clamp(height() / 4, 8, 11));
    const QFontMetrics metrics(font);
    const int band = metrics.height() + 1;
    const QRect strip(2, height() - band - 2, width() - 4, band);
    painter.save();
    painter.fillRect(strip, QColor(0, 0, 0, 190));
    painter.setFont(font);
    painter.setPen(QColor(0xFF, 0xD5, 0x80));
    painter.drawText(strip.adjusted(1, 0, -1, 0), Qt::AlignCenter | Qt::TextSingleLine,
                     metrics.elidedText(capNote_, Qt::ElideRight, strip.width() - 2));
    painter.restore();
}

void SkinButton::resizeEvent(QResizeEvent* event) {
    refreshOpacity();
    QAbstractButton::resizeEvent(event);
}

void SkinButton::showEvent(QShowEvent* event) {
    // The window may have loaded its pictures after placing the button.
    refreshOpacity();
    QAbstractButton::showEvent(event);
}

void SkinButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    refreshFace();
    if (tooltipActive_) {
        tooltipTimer_.start();
    }
    QAbstractButton::enterEvent(event);
}

void SkinButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    tooltipTimer_.stop();
    QToolTip::hideText();
    refreshFace();
    QAbstractButton::leaveEvent(event);
}

void SkinButton::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double-click counts as a second press, so quick repeated clicks each act.
    mousePressEvent(event);
}

}  // namespace qm::ui
