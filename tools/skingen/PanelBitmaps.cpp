/*
 * Renders the lighting panel's pictures and the arrow sheet to image files. Small factory
 * functions return drawing closures that know their look but not their size; save() runs one on a
 * fresh image and writes it, and both() does so at single and double resolution. Sizes come from
 * the main window's layout, so a picture matches the control that shows it. A failed write is
 * reported and remembered, but the remaining files are still attempted.
 */
#include "PanelBitmaps.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>
#include <functional>

#include "Layout.h"
#include "SkinPainter.h"
#include "Theme.h"

namespace qm::tools {

namespace {

using Draw = std::function<void(QPainter&, const QRectF&)>;

// Throws std::out_of_range through controlOf when the layout has no such key, so a renamed layout
// key stops the run instead of giving a picture of the wrong size.
QSize sizeOf(const char* key) {
    const Rect& r = controlOf(mainWindow(), key).rect;
    return QSize(r.w, r.h);
}

// Draws in the control's own coordinates whatever the scale: the image has size * scale pixels and
// the painter is scaled to match. A 26 x 32 picture at scale 2 becomes 52 x 64 pixels, while the
// closure still sees a 26 x 32 rectangle starting at 0,0.
bool save(const QString& folder, const QString& name, QSize size, const Draw& draw,
          const char* format = "BMP", int scale = 1) {
    QImage image(size * scale, QImage::Format_RGB32);
    // RGB32 has no transparency, so the area outside rounded corners must already hold the card
    // colour; without this fill it would be uninitialised memory.
    image.fill(theme::kCard);
    {
        // The inner scope destroys the painter before the image is saved, so drawing has finished
        // by then.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.scale(scale, scale);
        draw(p, QRectF(0, 0, size.width(), size.height()));
    }
    const QString path = folder + "/" + name;
    // 95 is the quality setting, which matters for the JPEG arrow sheet.
    if (!image.save(path, format, 95)) {
        std::fprintf(stderr, "skingen: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// A rounded tile; chosen tiles are warm, plain ones quiet.
void tile(QPainter& p, const QRectF& r, bool chosen) {
    // The inset leaves room for the border, whose stroke spreads half its width outside the path
    // and would otherwise be clipped at the picture's edge.
    const QRectF t = r.adjusted(1.5, 1.5, -1.5, -1.5);
    QLinearGradient g(t.topLeft(), t.bottomLeft());
    if (chosen) {
        g.setColorAt(0, QColor(0x4d, 0x2f, 0x09));
        g.setColorAt(1, QColor(0x3a, 0x23, 0x06));
        p.setPen(QPen(theme::kAccent, 1.2));
    } else {
        g.setColorAt(0, QColor(0x2b, 0x2f, 0x37));
        g.setColorAt(1, QColor(0x22, 0x25, 0x2b));
        p.setPen(QPen(QColor(0x3d, 0x42, 0x4c), 1));
    }
    p.setBrush(g);
    p.drawRoundedRect(t, 6, 6);
}

QColor glyphColour(bool chosen) {
    return chosen ? theme::kAccentDown : QColor(0xb8, 0xbd, 0xc6);
}

// A chevron pointing at angle (0 right, 90 down, 180 left, 270 up), centred on c.
void chevron(QPainter& p, QPointF c, qreal angle, const QColor& colour, qreal size = 6) {
    p.save();
    p.translate(c);
    // The shape below points right. As y grows downwards, a positive angle turns clockwise, so 90
    // points down. Save and restore keep the moved origin and pen from leaking into the caller's
    // later drawing.
    p.rotate(angle);
    p.setPen(QPen(colour, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(
        QPolygonF{QPointF(-size / 2, -size), QPointF(size / 2, 0), QPointF(-size / 2, size)});
    p.restore();
}

Draw directionTile(qreal angle, bool chosen) {
    // Captures by value, because the closure runs after this function has returned.
    return [=](QPainter& p, const QRectF& r) {
        tile(p, r, chosen);
        const QPointF c = r.center();
        const qreal rad = angle * 3.14159265358979 / 180.0;
        // Half the distance between the two chevrons, along the pointing direction: 180 gives
        // about (-4, 0), 90 about (0, 4). One chevron goes each side of the centre, so the pair
        // stays centred.
        const QPointF step(std::cos(rad) * 4, std::sin(rad) * 4);
        chevron(p, c - step, angle, glyphColour(chosen));
        chevron(p, c + step, angle, glyphColour(chosen));
    };
}

// Outward: arrows leave the centre; inward: they meet in it.
Draw spreadTile(bool outward, bool chosen) {
    return [=](QPainter& p, const QRectF& r) {
        tile(p, r, chosen);
        const QPointF c = r.center();
        const QColor col = glyphColour(chosen);
        p.setPen(Qt::NoPen);
        p.setBrush(col);
        p.drawEllipse(c, 2.2, 2.2);
        // Outward tips end 12.5 from the centre (10 plus half of size 5); inward tips stop 5.5
        // from it (8 minus 2.5), which keeps them clear of the dot.
        chevron(p, c + QPointF(outward ? 10 : 8, 0), outward ? 0 : 180, col, 5);
        chevron(p, c - QPointF(outward ? 10 : 8, 0), outward ? 180 : 0, col, 5);
    };
}

Draw swatchTile(QColor colour, bool chosen) {
    return [=](QPainter& p, const QRectF& r) {
        const QRectF s = r.adjusted(5, 5, -5, -5);
        // The white ring lies in the margin between the tile's edge and the colour field, so
        // choosing a swatch doesn't change the size of its field.
        if (chosen) {
            p.setPen(QPen(QColor(0xff, 0xff, 0xff), 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(r.adjusted(2, 2, -2, -2), 6, 6);
        }
        p.setPen(QPen(colour.darker(140), 1));
        p.setBrush(colour);
        p.drawRoundedRect(s, 4, 4);
        if (chosen) {
            // Picks a tick that contrasts with the fill. Of the mode colours only the yellow (253,
            // 216, 53), lightness about 153, passes 150 and gets the dark tick; the red, at about
            // 141, gets white.
            const QColor mark =
                colour.lightness() > 150 ? QColor(0x20, 0x20, 0x20) : QColor(0xff, 0xff, 0xff);
            p.setPen(QPen(mark, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const QPointF c = s.center();
            p.drawPolyline(
                QPolygonF{c + QPointF(-5, 0), c + QPointF(-1.5, 3.5), c + QPointF(5, -4)});
        }
    };
}

// A pill switch; "rainbow" fills the on-track with a spectrum (multicolour).
Draw toggle(bool on, bool rainbow) {
    return [=](QPainter& p, const QRectF& r) {
        const QRectF track = r.adjusted(3, 3, -3, -3);
        const qreal radius = track.height() / 2;
        // The off look is the same with or without rainbow; that flag only chooses the gradient of
        // the on-track.
        if (on) {
            QLinearGradient g(track.topLeft(), track.topRight());
            if (rainbow) {
                const QColor stops[] = {QColor(0xff, 0x3b, 0x30), QColor(0xff, 0xcc, 0x00),
                                        QColor(0x34, 0xc7, 0x59), QColor(0x00, 0x7a, 0xff),
                                        QColor(0xaf, 0x52, 0xde)};
                for (int i = 0; i < 5; ++i) {
                    // Spreads the five colours evenly at 0, 0.25, 0.5, 0.75 and 1.
                    g.setColorAt(i / 4.0, stops[i]);
                }
            } else {
                g.setColorAt(0, theme::kAccent);
                g.setColorAt(1, theme::kAccentDown);
            }
            p.setBrush(g);
            p.setPen(Qt::NoPen);
        } else {
            p.setBrush(QColor(0x2a, 0x2e, 0x35));
            p.setPen(QPen(QColor(0x3d, 0x42, 0x4c), 1));
        }
        p.drawRoundedRect(track, radius, radius);
        // The knob sits one radius in from the track's end, concentric with its round cap, leaving
        // a rim of 3. For a control 24 high the track is 18, the radius 9 and the knob's 6.
        // Controls must be taller than 12 for the knob to have any size.
        const qreal knobR = radius - 3;
        const QPointF knob(on ? track.right() - radius : track.left() + radius, track.center().y());
        p.setPen(Qt::NoPen);
        p.setBrush(on ? QColor(0xff, 0xff, 0xff) : QColor(0x8a, 0x90, 0x99));
        p.drawEllipse(knob, knobR, knobR);
    };
}

// Whole slider at position 0..5: track filled up to the knob, six stops.
Draw slider(int position) {
    return [=](QPainter& p, const QRectF& r) {
        // Keeps the knob, radius 7 plus half its 2-pixel pen, inside the picture at both end
        // stops.
        const qreal pad = 10;
        const qreal y = r.center().y();
        // Six stops have five gaps. With a width of 120 the step is 20, so position 3 puts the
        // knob at 10 + 3 * 20 = 70.
        const qreal step = (r.width() - 2 * pad) / 5.0;
        const qreal knobX = pad + position * step;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2a, 0x2e, 0x35));
        p.drawRoundedRect(QRectF(pad, y - 2.5, r.width() - 2 * pad, 5), 2.5, 2.5);
        // The gradient spans the full track rather than the filled part, so a given stop has the
        // same colour at every position. At position 0 the filled part has no width.
        QLinearGradient g(pad, 0, r.width() - pad, 0);
        g.setColorAt(0, QColor(0xb3, 0x55, 0x00));
        g.setColorAt(1, theme::kAccentDown);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(pad, y - 2.5, knobX - pad, 5), 2.5, 2.5);
        // Stops up to the position are lit. The knob is drawn afterwards and covers the dot at its
        // own stop.
        for (int i = 0; i <= 5; ++i) {
            const qreal x = pad + i * step;
            p.setBrush(i <= position ? theme::kAccentDown : QColor(0x4a, 0x4f, 0x58));
            p.drawEllipse(QPointF(x, y), 2, 2);
        }
        p.setBrush(QColor(0xff, 0xff, 0xff));
        p.setPen(QPen(theme::kAccent, 2));
        p.drawEllipse(QPointF(knobX, y), 7, 7);
    };
}

// Tool 1: paint with the paint colour (a brush); tool 2: with the base colour
// (a bucket, since those keys follow the base colour).
Draw toolTile(bool brush, bool chosen) {
    return [=](QPainter& p, const QRectF& r) {
        tile(p, r, chosen);
        const QColor col = glyphColour(chosen);
        const QPointF c = r.center();
        p.setPen(QPen(col, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        if (brush) {
            p.drawLine(c + QPointF(6, -8), c + QPointF(-1, 1));
            // Set only after the handle, so that the tip is filled as well as outlined.
            p.setBrush(col);
            QPainterPath tip;
            tip.moveTo(c + QPointF(-1, 1));
            tip.quadTo(c + QPointF(-3, 0), c + QPointF(-5, 3));
            tip.quadTo(c + QPointF(-6, 7), c + QPointF(-9, 8));
            tip.quadTo(c + QPointF(-3, 9), c + QPointF(0, 4));
            tip.closeSubpath();
            p.drawPath(tip);
        } else {
            QPainterPath bucket;
            bucket.moveTo(c + QPointF(-7, -3));
            bucket.lineTo(c + QPointF(1, -9));
            bucket.lineTo(c + QPointF(8, 0));
            bucket.lineTo(c + QPointF(0, 6));
            bucket.closeSubpath();
            p.drawPath(bucket);
            // The bucket stays an outline; only the drop beside it is filled.
            p.setPen(Qt::NoPen);
            p.setBrush(col);
            p.drawEllipse(c + QPointF(8, 6), 2.2, 2.8);
        }
    };
}

Draw powerSwitch(bool on) {
    return toggle(on, false);
}

// Each panel picture as the window's pixels and with twice the pixels
// ("0@2x.bmp"), taken on screens scaled above 1 so edges stay sharp there.
bool both(const QString& folder, const QString& name, QSize size, const Draw& draw) {
    // The suffix goes before the extension, so the name must contain a dot: "0.bmp" splits at 1
    // into "0" and ".bmp".
    const qsizetype dot = name.lastIndexOf('.');
    bool ok = save(folder, name, size, draw);
    // &= doesn't short-circuit, so the double-size twin is written even when the first file
    // failed. The same holds for the chains of calls below.
    ok &= save(folder, name.left(dot) + "@2x" + name.mid(dot), size, draw, "BMP", 2);
    return ok;
}

}  // namespace

// Looks up every size before writing anything, so a missing layout key throws before the first
// file is touched. Existing files of the same names are overwritten, and the result is true only
// if all writes succeeded.
bool writePanelBitmaps(const QString& folder) {
    bool ok = true;
    const QSize dir = sizeOf("CONTROL_BLFXLStaPic");
    const QSize swatch = sizeOf("CONTROL_HONGPIC");
    const QSize sjs = sizeOf("CONTROL_HXsjsStaPic");
    const QSize deng = sizeOf("CONTROL_DengStaPic");
    const QSize sliderSize = sizeOf("CONTROL_LightSlider");
    const QSize tool = sizeOf("CONTROL_USERgjStaPic1");
    const QSize colour = sizeOf("CONTROL_Color1");

    ok &= both(folder, "dengup.bmp", deng, powerSwitch(false));
    ok &= both(folder, "dengdown.bmp", deng, powerSwitch(true));
    ok &= both(folder, "leftup.bmp", dir, directionTile(180, false));
    ok &= both(folder, "leftdown.bmp", dir, directionTile(180, true));
    ok &= both(folder, "rightup.bmp", dir, directionTile(0, false));
    ok &= both(folder, "rightdown.bmp", dir, directionTile(0, true));
    ok &= both(folder, "upup.bmp", dir, directionTile(270, false));
    ok &= both(folder, "updown.bmp", dir, directionTile(270, true));
    ok &= both(folder, "downup.bmp", dir, directionTile(90, false));
    ok &= both(folder, "downdown.bmp", dir, directionTile(90, true));
    ok &= both(folder, "kuosan.bmp", dir, spreadTile(true, false));
    ok &= both(folder, "kuosandown.bmp", dir, spreadTile(true, true));
    ok &= both(folder, "julong.bmp", dir, spreadTile(false, false));
    ok &= both(folder, "julongdown.bmp", dir, spreadTile(false, true));
    const struct {
        const char* name;
        QColor colour;
    } mode17[] = {{"hong", QColor(0xe5, 0x39, 0x35)},
                  {"huang", QColor(0xfd, 0xd8, 0x35)},
                  {"lv", QColor(0x43, 0xa0, 0x47)},
                  {"lan", QColor(0x1e, 0x88, 0xe5)}};
    // Each colour gives a plain and a chosen picture, such as "hong.bmp" and "hongok.bmp".
    for (const auto& m : mode17) {
        ok &= both(folder, QString("%1.bmp").arg(m.name), swatch, swatchTile(m.colour, false));
        ok &= both(folder, QString("%1ok.bmp").arg(m.name), swatch, swatchTile(m.colour, true));
    }
    ok &= both(folder, "sjsup.bmp", sjs, toggle(false, true));
    ok &= both(folder, "sjsdown.bmp", sjs, toggle(true, true));
    // 0..5 brightness, 6..11 speed; the set runs on to 25.bmp (loaded, not shown).
    for (int n = 0; n <= 25; ++n) {
        // Only the shown ones need the twin.
        const QString name = QString("%1.bmp").arg(n);
        // n % 6 turns the file number into a knob position, so each run of six starts again at the
        // left: 5 is full, 6 is empty, and 11 is full again. Files 12 to 25 are written at single
        // size only.
        ok &= n <= 11 ? both(folder, name, sliderSize, slider(n % 6))
                      : save(folder, name, sliderSize, slider(n % 6));
    }
    ok &= both(folder, "user1up.bmp", tool, toolTile(true, false));
    ok &= both(folder, "user1down.bmp", tool, toolTile(true, true));
    ok &= both(folder, "user2up.bmp", tool, toolTile(false, false));
    ok &= both(folder, "user2down.bmp", tool, toolTile(false, true));
    const QColor palette[8] = {QColor(0xff, 0x00, 0x00), QColor(0xff, 0x80, 0x00),
                               QColor(0xff, 0xff, 0x00), QColor(0x00, 0xff, 0x00),
                               QColor(0x00, 0xff, 0xff), QColor(0x00, 0x00, 0xff),
                               QColor(0xff, 0x00, 0xff), QColor(0xff, 0xff, 0xff)};
    for (int i = 0; i < 8; ++i) {
        // File names count from 1 while the array counts from 0. The closure keeps its own copy of
        // the colour.
        ok &= both(folder, QString("Color%1.bmp").arg(i + 1), colour,
                   [c = palette[i]](QPainter& p, const QRectF& r) {
                       p.setPen(QPen(c.darker(150), 1));
                       p.setBrush(c);
                       p.drawRoundedRect(r.adjusted(1.5, 1.5, -1.5, -1.5), 3, 3);
                   });
    }
    return ok;
}

namespace {

// Released and pressed looks of both arrows, active and dimmed.
void arrowSheet(QPainter& p, const QRectF&) {
    // The arrows sit on the window's background just below the title bar.
    p.fillRect(QRect(0, 0, arrowSheetWidth(), arrowSheetHeight()), QColor(0x1b, 0x1e, 0x24));
    for (const ArrowPoint& a : arrowPoints()) {
        // The look is read from the key's spelling: "UP_ARROW_LEFT1" is left, released and active.
        // A DOWN prefix means pressed and a final 2 means dimmed, so keys must be non-empty and
        // keep this pattern.
        const bool right = a.key.find("RIGHT") != std::string::npos;
        const bool pressed = a.key.rfind("DOWN", 0) == 0;
        const bool dimmed = a.key.back() == '2';
        // The button cuts its look one pixel up and left of its point.
        paintArrow(p, QRect(a.x - 1, a.y - 1, 26, 32), right, pressed, dimmed);
    }
}

}  // namespace

bool writeArrowSheet(const QString& folder) {
    const QSize size(arrowSheetWidth(), arrowSheetHeight());
    bool ok = true;
    for (int scale : {1, 2}) {
        // The same drawing serves both sizes, as save() scales the painter; the points stay in
        // single-size coordinates.
        ok &= save(folder, scale == 1 ? "Arrow.jpg" : "Arrow@2x.jpg", size, arrowSheet, "JPEG",
                   scale);
    }
    return ok;
}

}  // namespace qm::tools
