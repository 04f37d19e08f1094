/*
 * Paints the complete main window for one control state, taking positions from the shared layout
 * tables. Work runs from back to front: frame and title, then key plate and lighting card, then
 * the controls, and last the key caps. The order matters, because later steps paint over earlier
 * ones.
 */
#include <QLinearGradient>

#include "SceneArt.h"
#include "Theme.h"

namespace qm::tools {

namespace {

constexpr int kTitleHeight = 52;

void paintPlate(QPainter& p) {
    // The half-pixel inset centres the one-pixel border on whole pixels, keeping it crisp and
    // inside the plate's rectangle.
    const QRectF plate = QRectF(toQRect(keyboardPlate())).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient g(plate.topLeft(), plate.bottomLeft());
    g.setColorAt(0, QColor(0x10, 0x11, 0x15));
    g.setColorAt(1, theme::kPlate);
    p.setBrush(g);
    p.setPen(QPen(theme::kPlateBorder, 1));
    p.drawRoundedRect(plate, 14, 14);
    // Inner bevel line.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0xff, 0xff, 0xff, 10), 1));
    p.drawRoundedRect(plate.adjusted(3, 3, -3, -3), 11, 11);
    // Model mark in the free corner of the macro row.
    p.setPen(QColor(0x5a, 0x60, 0x6a));
    p.setFont(theme::font(11, true));
    p.drawText(QRectF(800, 130, 160, 30), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("M88-RGB"));
}

void paintLightingCard(QPainter& p) {
    const QRect card = toQRect(lightingCard());
    paintCard(p, card);
    p.setPen(QPen(theme::kHairline, 1));
    // Dividers stop 14 pixels short of the card's top and bottom; the added 0.5 puts each line on
    // a pixel centre.
    for (int x : {256, 500, 740}) {
        p.drawLine(QPointF(x + 0.5, card.top() + 14), QPointF(x + 0.5, card.bottom() - 14));
    }
}

}  // namespace

void paintMainScene(QPainter& p, State state) {
    const Window& w = mainWindow();
    paintWindowFrame(p, w.width, w.height, kTitleHeight);
    p.setPen(theme::kTextDim);
    p.setFont(theme::font(12));
    p.drawText(QRectF(210, 0, 400, kTitleHeight), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("Vantorex M88-RGB Gaming Keyboard"));
    paintPlate(p);
    paintLightingCard(p);
    p.fillRect(QRectF(22, 640, w.width - 44, 1), theme::kHairline);

    // Colour-mode pictures differ from the normal one only in the key caps.
    for (const Control& c : w.controls) {
        paintControl(p, c, state);
    }
    for (const KeyCap& k : mainKeys()) {
        // Only the caps fall back to Normal; the controls above receive State::Other itself.
        paintKeyCap(p, k, state == State::Other ? State::Normal : state);
    }
}

}  // namespace qm::tools
