#include <gtest/gtest.h>

#include <QFrame>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "ui/BitmapSlider.h"
#include "ui/ColourPickerButton.h"
#include "ui/PanelPicture.h"
#include "ui/SkinPictureFile.h"

using namespace qm::ui;

namespace {
QVector<QPixmap> sixPictures() {
    QVector<QPixmap> pictures;
    for (int i = 0; i < 6; ++i) {
        QPixmap p(60, 10);
        p.fill(QColor(i * 40, 0, 0));
        pictures.append(p);
    }
    return pictures;
}
}  // namespace

TEST(BitmapSlider, ReportsEveryUserMoveButNotRedrawsFromTheState) {
    BitmapSlider slider(1178);
    slider.setPictures(sixPictures());
    slider.resize(100, 10);
    slider.show();
    QSignalSpy moved(&slider, &BitmapSlider::positionChanged);

    slider.setPosition(3);  // redraw from the state: silent
    EXPECT_EQ(moved.count(), 0);

    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(99, 5));  // far right: position 5
    QTest::keyClick(&slider, Qt::Key_Left);
    QTest::keyClick(&slider, Qt::Key_Home);
    QTest::keyClick(&slider, Qt::Key_Home);  // no change, no report
    ASSERT_EQ(moved.count(), 3);
    EXPECT_EQ(moved.at(0), (QList<QVariant>{1178, 5}));
    EXPECT_EQ(moved.at(1), (QList<QVariant>{1178, 4}));
    EXPECT_EQ(moved.at(2), (QList<QVariant>{1178, 0}));
    EXPECT_EQ(slider.grab().toImage().pixelColor(30, 5), QColor(0, 0, 0));
}

TEST(ColourPickerButton, PaletteHasTenColumnsAndPicksReportTheColour) {
    ColourPickerButton button(1155);
    button.setAutomaticColour(QColor(1, 2, 3));
    QSignalSpy picked(&button, &ColourPickerButton::colourPicked);
    EXPECT_EQ(ColourPickerButton::palette().size() % 10, 0);

    QFrame* popup = button.openPalette();
    auto* swatch = popup->findChild<QToolButton*>("swatch12");
    ASSERT_NE(swatch, nullptr);
    swatch->click();
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked.at(0).at(1).value<QColor>(), ColourPickerButton::palette()[12]);
    EXPECT_EQ(button.colour(), ColourPickerButton::palette()[12]);

    popup = button.openPalette();
    popup->findChild<QToolButton*>("automatic")->click();
    EXPECT_EQ(picked.at(1).at(1).value<QColor>(), QColor(1, 2, 3));
}

namespace {
// A picture whose pixels encode where they are: red = x, green = y, blue = tag.
QImage coordinatePicture(QSize size, int tag) {
    QImage img(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            img.setPixel(x, y, qRgb(x, y, tag));
        }
    }
    return img;
}
}  // namespace

// On a scaled screen the lighting panel's pictures come from their twins with
// twice the pixels and keep their size in the window; both drawing controls
// show such a twin one picture pixel per device pixel, neither cropped nor
// shrunk, and at ratio 1 the plain picture exactly as before.
TEST(PanelPictures, TwinWithTwiceThePixelsIsTakenAboveRatioOneAndDrawnAtTheSameSize) {
    QTemporaryDir dir;
    const QSize size(30, 20);
    ASSERT_TRUE(coordinatePicture(size, 1).save(dir.filePath("tile.bmp"), "BMP"));
    ASSERT_TRUE(coordinatePicture(size * 2, 2).save(dir.filePath("tile@2x.bmp"), "BMP"));
    ASSERT_TRUE(coordinatePicture(size, 1).save(dir.filePath("alone.bmp"), "BMP"));
    const struct {
        const char* file;
        qreal ratio;
        int tag;  // which picture is shown
    } cases[] = {
        {"tile.bmp", 1.0, 1}, {"tile.bmp", 1.5, 2}, {"tile.bmp", 2.0, 2}, {"alone.bmp", 2.0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.ratio));
        QPixmap picture;
        ASSERT_TRUE(loadSkinPixmapForRatio(dir.filePath(c.file), picture, c.ratio, "BMP"));
        EXPECT_EQ(picture.devicePixelRatio(), qreal(c.tag));
        EXPECT_EQ(picture.deviceIndependentSize(), QSizeF(size));

        PanelPicture tile(1149);
        tile.setPicture(picture, c.file);
        tile.resize(size);
        BitmapSlider slider(1178);
        slider.setPictures(QVector<QPixmap>(6, picture));
        slider.resize(size);
        for (QWidget* control : {static_cast<QWidget*>(&tile), static_cast<QWidget*>(&slider)}) {
            SCOPED_TRACE(control == &tile ? "picture" : "slider");
            const QSize device = (QSizeF(size) * c.ratio).toSize();
            QImage shown(device, QImage::Format_RGB32);
            shown.setDevicePixelRatio(c.ratio);
            shown.fill(Qt::black);
            control->render(&shown);
            const QPoint last(device.width() - 1, device.height() - 1);
            // Covered to the last device pixel, from the chosen picture.
            EXPECT_EQ(qBlue(shown.pixel(0, 0)), c.tag);
            EXPECT_EQ(qBlue(shown.pixel(last)), c.tag);
            if (c.ratio == c.tag) {
                EXPECT_EQ(shown.pixel(0, 0), qRgb(0, 0, c.tag));
                EXPECT_EQ(shown.pixel(last), qRgb(last.x(), last.y(), c.tag));
                EXPECT_EQ(shown.pixel(7, 5), qRgb(7, 5, c.tag));
            }
        }
    }
}
