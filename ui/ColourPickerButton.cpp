/*
 * A button painted in its current colour that opens a popup of swatches when clicked. Each choice
 * in the popup closes it and ends in pick(), which stores the colour and emits colourPicked;
 * setColour() called from outside changes the button silently. The popup is made anew for each
 * opening and deletes itself on closing.
 */
#include "ui/ColourPickerButton.h"

#include <QColorDialog>
#include <QFrame>
#include <QGridLayout>
#include <QPainter>
#include <QToolButton>

#include "ui/PanelPicture.h"

namespace qm::ui {

ColourPickerButton::ColourPickerButton(int controlId, QWidget* parent)
    : QPushButton(parent), controlId_(controlId) {
    // Reached with Tab; Space opens the palette as a click does.
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QPushButton::clicked, this, [this] { openPalette(); });
}

void ColourPickerButton::setColour(const QColor& colour) {
    colour_ = colour;
    update();
}

// Fifty colours in rows of ten, built on the first call and shared by all buttons. It hides
// QWidget::palette() within this class.
const QVector<QColor>& ColourPickerButton::palette() {
    static const QVector<QColor> colours = [] {
        QVector<QColor> c;
        // First row: greys from black to white; then hues at falling lightness.
        for (int i = 0; i < 10; ++i) {
            // Integer steps that reach both ends: 0, 28, 56 and so on up to 255.
            c.append(QColor::fromHsv(0, 0, i * 255 / 9));
        }
        for (int v : {255, 200, 140}) {
            for (int i = 0; i < 10; ++i) {
                // Hues 0 to 324; 360 would be the red of 0 again.
                c.append(QColor::fromHsv(i * 36, 255, v));
            }
        }
        for (int i = 0; i < 10; ++i) {
            c.append(QColor::fromHsv(i * 36, 110, 255));
        }
        return c;
    }();
    return colours;
}

QFrame* ColourPickerButton::openPalette() {
    auto* popup = new QFrame(this, Qt::Popup);
    // The deletion is left to the event loop, so the handlers below can still finish after
    // close().
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setObjectName("colourPalette");
    auto* grid = new QGridLayout(popup);
    grid->setSpacing(2);
    grid->setContentsMargins(4, 4, 4, 4);

    auto* automatic = new QToolButton(popup);
    automatic->setObjectName("automatic");
    automatic->setText(automaticText_);
    connect(automatic, &QToolButton::clicked, popup, [this, popup] {
        popup->close();
        pick(automatic_);
    });
    grid->addWidget(automatic, 0, 0, 1, 10);

    const QVector<QColor>& colours = palette();
    for (int i = 0; i < colours.size(); ++i) {
        auto* swatch = new QToolButton(popup);
        swatch->setFixedSize(16, 16);
        swatch->setStyleSheet(
            QString("background:%1;border:1px solid #444;").arg(colours[i].name()));
        swatch->setObjectName(QString("swatch%1").arg(i));
        const QColor colour = colours[i];
        connect(swatch, &QToolButton::clicked, popup, [this, popup, colour] {
            popup->close();
            pick(colour);
        });
        // Row 0 is the automatic button's. Swatch 23 lands in row 1 + 2 = 3, column 3.
        grid->addWidget(swatch, 1 + i / 10, i % 10);
    }

    auto* other = new QToolButton(popup);
    other->setObjectName("other");
    other->setText(otherText_);
    connect(other, &QToolButton::clicked, popup, [this, popup] {
        popup->close();
        // Closed first, since an open popup would hold the mouse and keyboard while the dialog
        // runs. Cancelling gives an invalid colour, and then nothing changes or is signalled.
        const QColor chosen = QColorDialog::getColor(colour_, window());
        if (chosen.isValid()) {
            pick(chosen);
        }
    });
    // The row after the last swatch: with fifty, 2 + 49 / 10 = 6. The -1 avoids an empty row when
    // the last one is full.
    grid->addWidget(other, 2 + (colours.size() - 1) / 10, 0, 1, 10);

    popup->move(mapToGlobal(QPoint(0, height())));
    popup->show();
    return popup;
}

void ColourPickerButton::pick(const QColor& colour) {
    setColour(colour);
    emit colourPicked(controlId_, colour);
}

void ColourPickerButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(isEnabled() ? QColor(0x9a, 0x9a, 0x9a) : QColor(0x50, 0x50, 0x50), 1));
    painter.setBrush(colour_);
    // The half pixel puts the one-pixel outline on pixel centres.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 3, 3);
    if (hasFocus()) {
        paintFocusRing(painter, rect());
    }
}

}  // namespace qm::ui
