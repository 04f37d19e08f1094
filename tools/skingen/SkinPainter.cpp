/*
 * Draws the controls of the skin with QPainter calls, choosing the colours from a state.
 * paintControl is the dispatcher: it reduces the state, converts the rectangle and calls the
 * painter that fits the control's look; scenes can also call those painters directly. Rounded
 * gradient faces go through fillRounded and symbols through paintIcon. Apart from paintIcon, the
 * painters leave their pen, brush and font set, so each one must set what it needs before it
 * draws.
 */
#include "SkinPainter.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

#include "Theme.h"

namespace qm::tools {

namespace {

using namespace theme;

// Unpacks 0xRRGGBB into an opaque colour: 0x353a44 gives red 0x35, green 0x3a and blue 0x44.
QColor rgb(int v) {
    return QColor((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

// Fills r with a vertical gradient. An invalid border, such as a default QColor(), means no
// outline. A valid one is stroked one unit wide, centred on the edge, so half of it falls outside
// r; callers that want the outline inside their rectangle pass it half a unit smaller on each
// side.
void fillRounded(QPainter& p, const QRectF& r, qreal radius, const QColor& top,
                 const QColor& bottom, const QColor& border) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setBrush(g);
    if (border.isValid()) {
        p.setPen(QPen(border, 1));
    } else {
        p.setPen(Qt::NoPen);
    }
    p.drawRoundedRect(r, radius, radius);
}

// capColours fills these by position, so the order of the fields matters. The body is the rim of
// the cap, the face is the raised top, and the legend is the printed text.
struct CapColours {
    QColor bodyTop, bodyBottom, border, faceTop, faceBottom, legend;
};

CapColours capColours(State s) {
    switch (s) {
        case State::Over:
            return {rgb(0x353a44), rgb(0x272a31), kAccent, rgb(0x3b414c), rgb(0x323741), kAccent};
        case State::Down:
            return {rgb(0x2c1b06), rgb(0x1f1304), kAccentDown,
                    rgb(0x4d2f09), rgb(0x3d2507), rgb(0xffb02a)};
        case State::Disabled:
            return {rgb(0x1b1d21), rgb(0x17191c), rgb(0x25282d),
                    rgb(0x1f2226), rgb(0x1c1e22), rgb(0x55595f)};
        case State::Colour0:
            return {rgb(0x1e2126), rgb(0x181a1e), rgb(0x4a505a),
                    rgb(0x24272d), rgb(0x202328), rgb(0xa9afb8)};
        case State::Colour1:
            return {rgb(0xb85a00), rgb(0x8a4300), rgb(0xffc27a),
                    rgb(0xffa23a), rgb(0xf07c00), rgb(0x1a1410)};
        // Both leave the switch for the colours at the end. Without a default label, a compiler
        // can warn when a new state has no case.
        case State::Normal:
        case State::Other:
            break;
    }
    return {rgb(0x2d3139), rgb(0x202328), rgb(0x3a3f48), rgb(0x343840), rgb(0x2a2e35), kText};
}

}  // namespace

QRect toQRect(const Rect& r) {
    return QRect(r.x, r.y, r.w, r.h);
}

// Normal, Other and the two colour states share the white default. paintButton uses the result for
// its label and its icon alike.
QColor captionColour(State state) {
    switch (state) {
        case State::Over:
            return kAccent;
        case State::Down:
            return kAccentDown;
        case State::Disabled:
            return kTextDisabled;
        default:
            return QColor(0xff, 0xff, 0xff);
    }
}

// Paints from back to front: the gradient, the title bar over its top, the hairline just below the
// bar, the accent over the hairline's left part, and the outline last so that the title bar does
// not hide it.
void paintWindowFrame(QPainter& p, int width, int height, int titleHeight) {
    QLinearGradient g(0, 0, 0, height);
    g.setColorAt(0, kWindowTop);
    g.setColorAt(1, kWindowBottom);
    p.fillRect(0, 0, width, height, g);
    p.fillRect(0, 0, width, titleHeight, kTitleBar);
    p.fillRect(0, titleHeight, width, 1, kHairline);
    // A thin accent under the title bar's left end gives the window its signature.
    QLinearGradient accent(0, 0, width * 0.45, 0);
    accent.setColorAt(0, kAccent);
    // The same colour with alpha 0, so the line fades out into the hairline beneath it.
    accent.setColorAt(1, QColor(kAccent.red(), kAccent.green(), kAccent.blue(), 0));
    p.fillRect(QRectF(0, titleHeight, width * 0.45, 1), accent);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(rgb(0x30343c), 1));
    // The radius of 14 matches the one in renderMask. Change both together, or the outline no
    // longer follows the edge where the window is cut.
    p.drawRoundedRect(QRectF(0.5, 0.5, width - 1, height - 1), 14, 14);
}

void paintCard(QPainter& p, const QRect& r, int radius) {
    p.setBrush(kCard);
    p.setPen(QPen(kCardBorder, 1));
    // Half a unit inwards puts the one-unit pen on pixel centres, so the straight edges are crisp
    // at scale 1 and the border stays within r.
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

// Unlike paintCard, this draws outside r. The pen is centred 1.5 units out, so the border covers
// the band from 1 to 2 units beyond the rectangle, and a field needs that much free space on each
// side.
void paintWell(QPainter& p, const QRect& r) {
    // One pixel of frame shows around the control so it reads as an inset field.
    const QRectF w = QRectF(r).adjusted(-1.5, -1.5, 1.5, 1.5);
    p.setBrush(kWell);
    p.setPen(QPen(kWellBorder, 1));
    p.drawRoundedRect(w, 4, 4);
}

// Works inwards from the cell to the body and then to the face. The legend is placed from the
// edges of the face, so it moves along when the face sinks.
void paintKeyCap(QPainter& p, const KeyCap& key, State state) {
    const QRectF cell = toQRect(key.rect);
    const QRectF body = cell.adjusted(kCapInset, kCapInset, -kCapInset, -kCapInset);
    const CapColours c = capColours(state);
    fillRounded(p, body.adjusted(0.5, 0.5, -0.5, -0.5), 5, c.bodyTop, c.bodyBottom, c.border);
    // The top face sits higher than the rim; pressed, it sinks.
    const bool pressed = state == State::Down;
    // The face keeps 2 units above and 5 below at rest, and 3 and 3 when pressed. Its centre
    // therefore moves down by 1.5 units.
    const QRectF face = body.adjusted(2.5, pressed ? 3 : 2, -2.5, pressed ? -3 : -5);
    fillRounded(p, face, 4, c.faceTop, c.faceBottom, QColor());
    p.setPen(c.legend);
    // With start position 0, rfind can match only at the beginning, so this is a prefix test that
    // does not search the rest of the string.
    const bool isGKey = key.layoutKey.rfind("FUNC_G", 0) == 0;
    if (!key.bottom.empty()) {
        // Shifted symbol small above, the base symbol bold below, as printed on caps.
        QColor shifted = c.legend;
        shifted.setAlpha(190);
        p.setPen(shifted);
        p.setFont(font(10));
        p.drawText(QRectF(face.left(), face.top(), face.width(), 12), Qt::AlignCenter,
                   QString::fromStdString(key.top));
        p.setPen(c.legend);
        p.setFont(font(12, true));
        p.drawText(QRectF(face.left(), face.bottom() - 15, face.width(), 14), Qt::AlignCenter,
                   QString::fromStdString(key.bottom));
    } else if (!key.top.empty()) {
        const QString text = QString::fromStdString(key.top);
        // Starting sizes: 9 for a small key, 14 for a single character, 12 for a longer text. A G
        // key then takes 11 whatever was chosen here.
        int size = key.small ? 9 : (text.size() <= 1 ? 14 : 12);
        if (isGKey) {
            size = 11;
        }
        // Word legends shrink until they fit the face with a little air.
        QFont f = font(size, !key.small);
        // The lower bound ends the loop even when nothing fits: a long word at 12 is tried down to
        // 8 and then drawn at 7, whatever its width there. The font is rebuilt in each round
        // because the width has to be measured at the new size.
        while (size > 7 && QFontMetricsF(f).horizontalAdvance(text) > face.width() - 3) {
            f = font(--size, !key.small);
        }
        p.setFont(f);
        p.drawText(face, Qt::AlignCenter, text);
    }
    // The Colour1 face is itself orange, so the accent line would hardly show on it.
    if (isGKey && state != State::Colour1 && state != State::Disabled) {
        // Macro keys carry a short accent line to set them apart from ordinary keys.
        p.fillRect(QRectF(face.center().x() - 6, face.bottom() - 3, 12, 1.5), kAccent);
    }
}

// Draws the face first, then the icon and the label centred together as one group. Without a label
// the icon is centred alone, and with neither only the face is drawn.
void paintButton(QPainter& p, const QRect& r, State state, const QString& label, Icon icon) {
    const QRectF b = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
    switch (state) {
        case State::Over:
            fillRounded(p, b, 6, rgb(0x333843), rgb(0x292d34), kAccent);
            break;
        case State::Down:
            fillRounded(p, b, 6, rgb(0x45290a), rgb(0x321e06), kAccentDown);
            break;
        case State::Disabled:
            fillRounded(p, b, 6, rgb(0x1e2025), rgb(0x1b1d21), rgb(0x2a2d33));
            break;
        default:
            fillRounded(p, b, 6, rgb(0x2d3139), rgb(0x23262c), rgb(0x3d424c));
            break;
    }
    const QColor colour = captionColour(state);
    if (label.isEmpty()) {
        if (icon != Icon::None) {
            paintIcon(p, QRectF(b.center().x() - 8, b.center().y() - 8, 16, 16), icon, colour);
        }
        return;
    }
    p.setFont(theme::font(12, true));
    // fontMetrics describes the painter's current font, so setFont has to come before this line.
    const int textWidth = p.fontMetrics().horizontalAdvance(label);
    // 16 units of icon and a gap of 6. With a label 60 wide the group is 82 wide, so it starts 41
    // units left of the centre and the text starts 19 units left of it.
    const int iconWidth = icon == Icon::None ? 0 : 22;
    const qreal left = b.center().x() - (textWidth + iconWidth) / 2.0;
    if (icon != Icon::None) {
        paintIcon(p, QRectF(left, b.center().y() - 8, 16, 16), icon, colour);
    }
    p.setPen(colour);
    // The two extra units are slack, since drawText clips to its rectangle by default.
    p.drawText(QRectF(left + iconWidth, b.top(), textWidth + 2, b.height()),
               Qt::AlignVCenter | Qt::AlignLeft, label);
}

// Draws only the surface and the marker bar, no caption. Down gets a solid bar 3 units high, Over
// a translucent one of 2. Both bars stop 8 units from the sides, which keeps them clear of the
// corner radius of 6.
void paintTab(QPainter& p, const QRect& r, State state) {
    const QRectF b = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor top = rgb(0x1d2025), bottom = rgb(0x1a1c21), border = kCardBorder;
    if (state == State::Over) {
        top = rgb(0x262a31);
        bottom = rgb(0x21242a);
    } else if (state == State::Down) {
        top = rgb(0x2a2e36);
        bottom = rgb(0x24272d);
        border = rgb(0x3d424c);
    } else if (state == State::Disabled) {
        top = bottom = rgb(0x17191d);
    }
    fillRounded(p, b, 6, top, bottom, border);
    if (state == State::Down) {
        p.fillRect(QRectF(b.left() + 8, b.bottom() - 3, b.width() - 16, 3), kAccent);
    } else if (state == State::Over) {
        p.fillRect(QRectF(b.left() + 8, b.bottom() - 2, b.width() - 16, 2),
                   QColor(kAccent.red(), kAccent.green(), kAccent.blue(), 110));
    }
}

// Normal and Disabled draw no face, so whatever the scene painted underneath shows around the
// icon. Close differs from the other icons: its face turns red for Over and Down, and its icon is
// white in both.
void paintIconButton(QPainter& p, const QRect& r, State state, Icon icon) {
    const QRectF b = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor iconColour = rgb(0xb8bdc6);
    p.setPen(Qt::NoPen);
    if (state == State::Over) {
        p.setBrush(icon == Icon::Close ? kDanger : rgb(0x2b3038));
        p.drawRoundedRect(b, 6, 6);
        iconColour = QColor(0xff, 0xff, 0xff);
    } else if (state == State::Down) {
        p.setBrush(icon == Icon::Close ? rgb(0x9e2a22) : rgb(0x3b2407));
        p.drawRoundedRect(b, 6, 6);
        iconColour = icon == Icon::Close ? QColor(0xff, 0xff, 0xff) : kAccentDown;
    } else if (state == State::Disabled) {
        iconColour = rgb(0x4a4e55);
    }
    paintIcon(p, QRectF(b.center().x() - 8, b.center().y() - 8, 16, 16), icon, iconColour);
}

// save and restore keep the pen, brush, font and the eraser's rotation inside this call. A case
// must therefore leave by break, not by return, or the painter's saved state is never restored.
// Many offsets are fixed units that suit the 16 by 16 box which the buttons pass, so a much
// different size would distort the symbols.
void paintIcon(QPainter& p, const QRectF& r, Icon icon, const QColor& colour) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(colour, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const qreal x = r.left(), y = r.top(), w = r.width(), h = r.height();
    switch (icon) {
        case Icon::Help:
            p.setFont(theme::font(15, true));
            p.drawText(r, Qt::AlignCenter, QStringLiteral("?"));
            break;
        case Icon::Menu:
            for (int i = 0; i < 3; ++i) {
                // In a 16-unit box the lines lie at 3.5, 8 and 12.5, evenly around the middle.
                const qreal ly = y + 3.5 + i * 4.5;
                p.drawLine(QPointF(x + 2, ly), QPointF(x + w - 2, ly));
            }
            break;
        case Icon::Minimize:
            p.drawLine(QPointF(x + 3, y + h - 4), QPointF(x + w - 3, y + h - 4));
            break;
        case Icon::Close:
            p.drawLine(QPointF(x + 3.5, y + 3.5), QPointF(x + w - 3.5, y + h - 3.5));
            p.drawLine(QPointF(x + w - 3.5, y + 3.5), QPointF(x + 3.5, y + h - 3.5));
            break;
        // A plus is this vertical stroke and then the horizontal stroke of the minus.
        case Icon::Plus:
            p.drawLine(QPointF(x + w / 2, y + 3), QPointF(x + w / 2, y + h - 3));
            [[fallthrough]];
        case Icon::Minus:
            p.drawLine(QPointF(x + 3, y + h / 2), QPointF(x + w - 3, y + h / 2));
            break;
        case Icon::Keyboard: {
            p.setPen(QPen(colour, 1.4));
            p.drawRoundedRect(QRectF(x, y + 3, w, h - 6), 2, 2);
            p.setPen(Qt::NoPen);
            p.setBrush(colour);
            for (int row = 0; row < 2; ++row) {
                for (int col = 0; col < 5; ++col) {
                    // Five columns of dots, 2.4 apart: the last starts at 2.5 + 4 * 2.4 = 12.1 and
                    // ends at 13.5, inside the outline of a 16-unit box.
                    p.drawRect(QRectF(x + 2.5 + col * 2.4, y + 5.5 + row * 2.6, 1.4, 1.4));
                }
            }
            p.drawRect(QRectF(x + 4.5, y + h - 5.8, w - 9, 1.4));
            break;
        }
        case Icon::Eraser: {
            // Moving the origin to the centre first makes the rotation turn about it. The shapes
            // below are then given in coordinates around zero.
            p.translate(r.center());
            p.rotate(-40);
            p.setPen(QPen(colour, 1.5));
            p.drawRoundedRect(QRectF(-7, -3.5, 14, 7), 1.5, 1.5);
            p.drawLine(QPointF(-1, -3.5), QPointF(-1, 3.5));
            break;
        }
        case Icon::Folder: {
            QPainterPath path;
            path.moveTo(x + 1, y + 3.5);
            path.lineTo(x + 6, y + 3.5);
            path.lineTo(x + 7.5, y + 5.5);
            path.lineTo(x + w - 1, y + 5.5);
            path.lineTo(x + w - 1, y + h - 2.5);
            path.lineTo(x + 1, y + h - 2.5);
            path.closeSubpath();
            p.setPen(QPen(colour, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPath(path);
            break;
        }
        case Icon::Record:
            p.setPen(Qt::NoPen);
            p.setBrush(colour);
            // The last two arguments are radii, so a 16-unit box gets a dot about 10.7 units
            // across.
            p.drawEllipse(r.center(), w / 3, h / 3);
            break;
        case Icon::None:
            break;
    }
    p.restore();
}

// Over changes only the text colour, Down changes the badge and the text, and the other states
// look like Normal. The badge has a fixed size of 26 and is centred on the height of r.
void paintLogo(QPainter& p, const QRect& r, State state) {
    const QRectF badge(r.left() + 2, r.center().y() - 13, 26, 26);
    QColor a = kAccent, b = rgb(0xd96a00);
    if (state == State::Down) {
        a = rgb(0xc86600);
        b = rgb(0x9a4f00);
    }
    fillRounded(p, badge, 6, a, b, QColor());
    // A key-cap glyph: the product is about keys.
    p.setPen(QPen(rgb(0x1a1208), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(badge.adjusted(7, 7, -7, -7), 2.5, 2.5);
    p.drawLine(QPointF(badge.center().x() + 2, badge.center().y() + 2),
               QPointF(badge.right() - 5, badge.bottom() - 5));
    const QColor textColour = state == State::Over   ? kAccent
                              : state == State::Down ? kAccentDown
                                                     : QColor(0xff, 0xff, 0xff);
    p.setPen(textColour);
    p.setFont(theme::font(19, true));
    // The text starts at 2 + 26 + 10 = 38 units from the left of r. The width less 40 makes its
    // box end 2 units before the right edge.
    p.drawText(QRectF(badge.right() + 10, r.top(), r.width() - 40, r.height()),
               Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("quillmap"));
}

// Down means lit. The vertical offsets are fixed: the lamp's centre lies 13 units below the top
// and the label runs from 22 to 36, whatever the height of r. The glow is painted before the lamp
// so that the lamp covers its middle.
void paintLed(QPainter& p, const QRect& r, State state, const QString& label) {
    // QRect::center works in whole pixels, and half a unit more gives the middle of that pixel.
    // With x 0 and width 21 the result is 10.5, the exact centre.
    const QPointF centre(r.center().x() + 0.5, r.top() + 13);
    const bool lit = state == State::Down;
    if (lit) {
        QRadialGradient glow(centre, 11);
        glow.setColorAt(0, QColor(0xff, 0xa0, 0x30, 150));
        glow.setColorAt(1, QColor(0xff, 0xa0, 0x30, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(centre, 11, 11);
    }
    p.setBrush(lit ? QColor(0xff, 0xb0, 0x40) : rgb(0x26292e));
    p.setPen(QPen(state == State::Over ? kAccent : rgb(0x3c4149), 1));
    p.drawEllipse(centre, 4.5, 4.5);
    p.setPen(lit ? kAccentDown : (state == State::Disabled ? rgb(0x4a4e55) : kTextDim));
    p.setFont(theme::font(9, true));
    p.drawText(QRectF(r.left(), r.top() + 22, r.width(), 14), Qt::AlignCenter, label);
}

void paintFlip(QPainter& p, const QRect& r, State state) {
    QColor c = rgb(0x30343c);
    if (state == State::Over) {
        c = rgb(0x5a606b);
    } else if (state == State::Down) {
        c = kAccent;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(r).adjusted(0, 1, 0, -1), 1.5, 1.5);
}

// The radii are fixed, and with its pen the ring is 17.6 units across, so a smaller rectangle does
// not contain it. Over and Down share the accent ring; only Down adds the inner dot.
void paintRadio(QPainter& p, const QRect& r, State state) {
    const QPointF centre = QRectF(r).center();
    QColor ring = rgb(0x7a808a);
    if (state == State::Over || state == State::Down) {
        ring = kAccent;
    } else if (state == State::Disabled) {
        ring = rgb(0x3a3e45);
    }
    p.setBrush(kWell);
    p.setPen(QPen(ring, 1.6));
    p.drawEllipse(centre, 8, 8);
    if (state == State::Down) {
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawEllipse(centre, 4, 4);
    }
}

// Takes flags in place of a state, so Over looks like Normal here. If both flags were set, the
// face would be the pressed one and the stroke the dimmed one; paintControl cannot set both.
void paintArrow(QPainter& p, const QRect& r, bool right, bool pressed, bool dimmed) {
    const QRectF b = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
    if (pressed) {
        fillRounded(p, b, 6, rgb(0x45290a), rgb(0x321e06), kAccentDown);
    } else if (dimmed) {
        fillRounded(p, b, 6, rgb(0x1b1d21), rgb(0x18191d), rgb(0x25282d));
    } else {
        fillRounded(p, b, 6, rgb(0x2d3139), rgb(0x23262c), rgb(0x3d424c));
    }
    const QColor c = dimmed ? rgb(0x4a4e55) : (pressed ? kAccentDown : kText);
    p.setPen(QPen(c, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QPointF m = b.center();
    // The sign mirrors the arrow: for right, the two ends lie 3 units left of the centre and the
    // tip 3 units right of it.
    const qreal dx = right ? 3 : -3;
    p.drawPolyline(QPolygonF{QPointF(m.x() - dx, m.y() - 6), QPointF(m.x() + dx, m.y()),
                             QPointF(m.x() - dx, m.y() + 6)});
}

void paintControl(QPainter& p, const Control& c, State state) {
    const QRect r = toQRect(c.rect);
    // The colour states and Other have no look of their own for these controls, so a picture in
    // such a state shows them at rest.
    const State s = (state == State::Other || state == State::Colour0 || state == State::Colour1)
                        ? State::Normal
                        : state;
    switch (c.look) {
        case Look::Button:
            paintButton(p, r, s);
            break;
        case Look::LabelButton:
            paintButton(p, r, s, QString::fromStdString(c.label), c.icon);
            break;
        case Look::IconButton:
            paintIconButton(p, r, s, c.icon);
            break;
        case Look::Tab:
            paintTab(p, r, s);
            break;
        case Look::Radio:
            paintRadio(p, r, s);
            break;
        case Look::Logo:
            paintLogo(p, r, s);
            break;
        case Look::Led:
            paintLed(p, r, s, QString::fromStdString(c.label));
            break;
        case Look::Flip:
            paintFlip(p, r, s);
            break;
        case Look::Arrow:
            // Only the exact key RIGHT_ARROW points right; an arrow control with another key
            // points left.
            paintArrow(p, r, c.key == "RIGHT_ARROW", s == State::Down, s == State::Disabled);
            break;
        case Look::Field:
            // A field looks the same in every state.
            paintWell(p, r);
            break;
        // Nothing is drawn here for these looks. They are listed by name, without a default, so
        // that a compiler can warn when a new look has no case.
        case Look::KeyCap:
        case Look::Plain:
        case Look::Text:
        case Look::Picture:
        case Look::Swatch:
        case Look::Page:
        case Look::Hidden:
            break;
    }
}

}  // namespace qm::tools
