#include <gtest/gtest.h>

#include <QFrame>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "ui/BitmapSlider.h"
#include "ui/ColourPickerButton.h"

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
