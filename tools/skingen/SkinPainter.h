// Drawing of every control look in every state. Each whole-window picture is
// one state of all controls at once, so these functions draw a single control
// in a single state at its rectangle.
#pragma once

#include <QPainter>
#include <QRect>
#include <QString>

#include "Layout.h"

namespace qm::tools {

enum class State { Normal, Over, Down, Disabled, Colour0, Colour1, Other };

QRect toQRect(const Rect& r);

// Window chrome: background gradient, title bar and hairline border.
void paintWindowFrame(QPainter& p, int width, int height, int titleHeight);
void paintCard(QPainter& p, const QRect& r, int radius = 10);
void paintWell(QPainter& p, const QRect& r);

void paintKeyCap(QPainter& p, const KeyCap& key, State state);
// A push button face; with a label, the label too (in the state's colour).
void paintButton(QPainter& p, const QRect& r, State state, const QString& label = {},
                 Icon icon = Icon::None);
void paintTab(QPainter& p, const QRect& r, State state);
void paintIconButton(QPainter& p, const QRect& r, State state, Icon icon);
void paintLogo(QPainter& p, const QRect& r, State state);
void paintLed(QPainter& p, const QRect& r, State state, const QString& label);
void paintFlip(QPainter& p, const QRect& r, State state);
void paintRadio(QPainter& p, const QRect& r, State state);
void paintArrow(QPainter& p, const QRect& r, bool right, bool pressed, bool dimmed);
void paintIcon(QPainter& p, const QRectF& r, Icon icon, const QColor& colour);

// Caption colour of a state (the program uses the same for its captions).
QColor captionColour(State state);

// Draws a control of a window in a state (KeyCap looks are drawn separately).
void paintControl(QPainter& p, const Control& c, State state);

}  // namespace qm::tools
