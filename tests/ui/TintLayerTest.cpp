#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include "ui/TintLayer.h"

using qm::ui::TintLayer;

namespace {

// A picture in which neighbouring pixels differ in every channel.
QPixmap variedPicture(QSize size, uint32_t seed = 0) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const uint32_t h = uint32_t(x * 2654435761u) ^ uint32_t(y * 40503u * 7919u) ^ seed;
            image.setPixel(x, y, qRgb(int(h & 0xFF), int((h >> 8) & 0xFF), int((h >> 16) & 0xFF)));
        }
    }
    return QPixmap::fromImage(image);
}

QImage canvas(QImage::Format format = QImage::Format_RGB32) {
    QImage target(200, 120, format);
    target.fill(QColor(12, 34, 56));
    return target;
}

// The picture in the form the screen's format gives it: premultiplied ARGB,
// opaque or not, where that is the screen's format (Wayland). With `holes`,
// a translucent pixel every 20 pixels, so every piece of 20 x 20 or more
// holds one.
QPixmap premultiplied(const QPixmap& picture, bool holes) {
    QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; holes && y < image.height(); y += 20) {
        for (int x = 0; x < image.width(); x += 20) {
            image.setPixel(x, y, qPremultiply(qRgba(250, 120, 10, 128)));
        }
    }
    return QPixmap::fromImage(image, Qt::NoOpaqueDetection);
}

}  // namespace

TEST(TintLayer, OnePassGivesThePixelsOfThePictureWithTheLayerDrawnOverIt) {
    const QPixmap varied = variedPicture(QSize(300, 200));
    const struct {
        const char* what;
        QPixmap picture;
        QImage::Format canvas;
        bool onePass;  // whether darkened pieces are kept
    } forms[] = {
        {"as on X11", varied, QImage::Format_RGB32, true},
        {"opaque, premultiplied, as on Wayland", premultiplied(varied, false),
         QImage::Format_ARGB32_Premultiplied, true},
        // A translucent pixel under a face: only the two steps are exact.
        {"translucent in places", premultiplied(varied, true), QImage::Format_ARGB32_Premultiplied,
         false},
    };
    const struct {
        QSize size;
        QPoint from;  // in the picture
        QPoint at;    // on the canvas
        QColor colour;
        QRect clip;  // on the canvas; none when null
    } cases[] = {
        {{40, 40}, {0, 0}, {0, 0}, QColor(255, 0, 0), {}},
        {{40, 40}, {17, 23}, {5, 9}, QColor(200, 100, 0), {}},
        {{61, 38}, {120, 80}, {100, 50}, QColor(1, 3, 5), {}},
        {{38, 61}, {250, 130}, {150, 40}, QColor(255, 255, 255), {}},
        {{24, 24}, {3, 170}, {0, 90}, QColor(0, 0, 0), {}},
        {{90, 40}, {200, 5}, {60, 70}, QColor(127, 128, 129), {}},
        // A clip that cuts the face: nothing is written outside it.
        {{40, 40}, {30, 30}, {20, 20}, QColor(10, 200, 30), QRect(35, 25, 12, 50)},
        // The face at the canvas's edge: no pixel beyond it.
        {{40, 40}, {60, 60}, {170, 90}, QColor(90, 90, 250), {}},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.what);
        const QPixmap& picture = form.picture;
        // The pixmap kept the form it was made in.
        ASSERT_EQ(picture.toImage().format() == QImage::Format_ARGB32_Premultiplied,
                  form.canvas == QImage::Format_ARGB32_Premultiplied);
        TintLayer tint;
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message()
                         << c.size.width() << "x" << c.size.height() << " at " << c.at.x() << ","
                         << c.at.y() << " colour " << c.colour.name().toStdString());
            const QRect source(c.from, c.size);
            QImage expected = canvas(form.canvas);
            {
                QPainter p(&expected);
                if (!c.clip.isNull()) {
                    p.setClipRect(c.clip);
                }
                p.drawPixmap(c.at, picture, source);
                p.drawImage(c.at, TintLayer().layer(c.size, c.colour));
            }
            // Twice: the second draw takes the darkened piece kept by the first.
            for (int round = 0; round < 2; ++round) {
                QImage shown = canvas(form.canvas);
                QPainter p(&shown);
                if (!c.clip.isNull()) {
                    p.setClipRect(c.clip);
                }
                p.translate(c.at);
                tint.drawOver(p, c.size, picture, source, c.colour);
                p.end();
                ASSERT_EQ(shown, expected) << "round " << round;
            }
        }
        EXPECT_EQ(tint.darkenedPieces() > 0, form.onePass);
    }
}

TEST(TintLayer, ARememberedPieceFollowsItsPictureAndOutlivesNothing) {
    // One button's remembered piece across the changes it meets: another
    // picture (a hover look), another piece of it, the layer cleared (the
    // window hidden), the bound on kept pieces reached by other buttons.
    const QPixmap normal = variedPicture(QSize(300, 200));
    const QPixmap hovered = variedPicture(QSize(300, 200), 0x00a5a5a5);
    TintLayer tint;
    TintLayer::Piece piece;
    const auto expectDrawn = [&](const QPixmap& picture, QRect source, QColor colour) {
        QImage expected = canvas();
        {
            QPainter p(&expected);
            p.drawPixmap(QPoint(7, 9), picture, source);
            p.drawImage(QPoint(7, 9), TintLayer().layer(source.size(), colour));
        }
        QImage shown = canvas();
        QPainter p(&shown);
        p.translate(7, 9);
        tint.drawOver(p, source.size(), picture, source, colour, &piece);
        p.end();
        EXPECT_EQ(shown, expected);
    };
    const QRect first(10, 10, 40, 40);
    expectDrawn(normal, first, QColor(200, 0, 0));
    expectDrawn(normal, first, QColor(0, 200, 0));  // from the remembered piece
    expectDrawn(hovered, first, QColor(0, 200, 0));
    expectDrawn(hovered, QRect(50, 10, 40, 40), QColor(0, 0, 200));
    tint.clear();
    expectDrawn(hovered, QRect(50, 10, 40, 40), QColor(1, 2, 3));
    QImage other = canvas();
    QPainter p(&other);
    for (size_t i = 0; i < TintLayer::kMaxDarkened; ++i) {
        tint.drawOver(p, QSize(40, 40), normal, QRect(int(i % 250), int(i / 250), 40, 40),
                      QColor(9, 9, 9));
    }
    p.end();
    expectDrawn(hovered, QRect(50, 10, 40, 40), QColor(4, 5, 6));
}

TEST(TintLayer, ScaledPaintingDrawsThePictureAndTheLayer) {
    // Twice the pixels: the piece is 80 x 80 device pixels for a 40 x 40 button.
    QPixmap picture = variedPicture(QSize(200, 200));
    picture.setDevicePixelRatio(2);
    const QRect source(20, 20, 80, 80);
    QImage expected(100, 100, QImage::Format_RGB32);
    expected.setDevicePixelRatio(2);
    expected.fill(Qt::black);
    QImage shown = expected;
    {
        QPainter p(&expected);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(QPoint(0, 0), picture, source);
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(QPoint(0, 0), TintLayer().layer(QSize(40, 40), QColor(0, 200, 90)));
    }
    TintLayer tint;
    QPainter p(&shown);
    tint.drawOver(p, QSize(40, 40), picture, source, QColor(0, 200, 90));
    p.end();
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(tint.darkenedPieces(), 0u);
}

TEST(TintLayer, KeepsABoundedNumberOfDarkenedPieces) {
    const QPixmap picture = variedPicture(QSize(300, 200));
    TintLayer tint;
    QImage target = canvas();
    QPainter p(&target);
    for (size_t i = 0; i < TintLayer::kMaxDarkened + 10; ++i) {
        const QRect source(int(i % 250), int(i / 250), 40, 40);
        tint.drawOver(p, QSize(40, 40), picture, source, QColor(int(i % 256), 0, 0));
        ASSERT_LE(tint.darkenedPieces(), TintLayer::kMaxDarkened);
    }
    p.end();
    EXPECT_GT(tint.darkenedPieces(), 0u);
    tint.clear();
    EXPECT_EQ(tint.darkenedPieces(), 0u);
    EXPECT_EQ(tint.sizes(), 0u);
}

TEST(TintLayer, LayerIsTheTranslucentRoundedRectangleInTheColour) {
    TintLayer tint;
    const QImage layer =
        tint.layer(QSize(40, 30), QColor(200, 100, 0)).convertToFormat(QImage::Format_ARGB32);
    // Inside: the colour at the tint's translucency.
    const QRgb centre = layer.pixel(20, 15);
    EXPECT_EQ(qAlpha(centre), TintLayer::kTintAlpha);
    EXPECT_NEAR(qRed(centre), 200, 1);
    EXPECT_NEAR(qGreen(centre), 100, 1);
    EXPECT_EQ(qBlue(centre), 0);
    // The 2-pixel margin and the rounded corners stay clear.
    EXPECT_EQ(qAlpha(layer.pixel(0, 15)), 0);
    EXPECT_EQ(qAlpha(layer.pixel(39, 15)), 0);
    EXPECT_EQ(qAlpha(layer.pixel(20, 1)), 0);
    EXPECT_LT(qAlpha(layer.pixel(2, 2)), TintLayer::kTintAlpha);
}
