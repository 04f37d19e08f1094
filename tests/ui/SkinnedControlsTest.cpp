#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include "ui/ReportTable.h"
#include "ui/SkinButton.h"
#include "ui/SkinnedDialog.h"
#include "ui/WindowMask.h"

using namespace qm::ui;

namespace {

// A state picture whose every pixel encodes its own coordinates, so a cut can be
// read back exactly: red = x, green = y (both below 256 here).
QString writeCoordinatePicture(const QTemporaryDir& dir, const QString& name) {
    QImage img(200, 120, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            img.setPixel(x, y, qRgb(x, y, 7));
        }
    }
    const QString path = dir.filePath(name);
    img.save(path, "PNG");
    return path;
}

QImage render(QWidget& w) {
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

TEST(SkinButton, CutsItsRectangleFromTheStatePictureOneLeftAndAboveItsOrigin) {
    QTemporaryDir dir;
    SkinSurface normal;
    ASSERT_TRUE(normal.load(writeCoordinatePicture(dir, "normal.png"), QSize(200, 120)));
    EXPECT_EQ(normal.pixmap().size(), QSize(300, 220));

    SkinButton button;
    button.setSurfaces({&normal, &normal, &normal, &normal, &normal});
    button.setGeometry(40, 60, 80, 24);
    button.setPictureOrigin(QPoint(40, 60));
    EXPECT_EQ(button.cutRect(), QRect(39, 59, 80, 24));

    const QImage shown = render(button);
    ASSERT_EQ(shown.size(), QSize(80, 24));
    EXPECT_EQ(shown.pixel(0, 0), qRgb(39, 59, 7));
    EXPECT_EQ(shown.pixel(79, 23), qRgb(118, 82, 7));
}

// On a screen with two device pixels per window pixel the button shows the
// picture with twice the pixels, one of its pixels to each device pixel; on
// one with one it shows the plain picture. Blue tells the pictures apart.
TEST(SkinButton, TakesThePictureWithTwiceThePixelsAboveRatioOne) {
    QTemporaryDir dir;
    auto write = [&](const QString& name, QSize size, int blue) {
        QImage img(size, QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                img.setPixel(x, y, qRgb(x, y, blue));
            }
        }
        ASSERT_TRUE(img.save(dir.filePath(name), "PNG"));
    };
    write("normal.png", QSize(100, 60), 1);
    write("normal@2x.png", QSize(200, 120), 2);
    write("alone.png", QSize(100, 60), 1);
    const struct {
        const char* file;
        qreal ratio;
        qreal expectedRatio;
        int blue;
    } cases[] = {{"normal.png", 2.0, 2.0, 2},
                 {"normal.png", 1.25, 2.0, 2},
                 {"normal.png", 1.0, 1.0, 1},
                 {"alone.png", 2.0, 1.0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.ratio));
        SkinSurface normal;
        ASSERT_TRUE(normal.load(dir.filePath(c.file), QSize(100, 60), c.ratio));
        EXPECT_EQ(normal.pixmap().devicePixelRatio(), c.expectedRatio);
        EXPECT_EQ(normal.pixmap().deviceIndependentSize(), QSizeF(200, 160));

        SkinButton button;
        button.setSurfaces({&normal, &normal, &normal, &normal, &normal});
        button.setGeometry(20, 10, 30, 20);
        button.setPictureOrigin(QPoint(20, 10));
        // Drawn for a screen of ratio 2: 60 x 40 device pixels.
        QImage shown(QSize(60, 40), QImage::Format_RGB32);
        shown.setDevicePixelRatio(2.0);
        shown.fill(Qt::black);
        button.render(&shown);
        EXPECT_EQ(qBlue(shown.pixel(30, 20)), c.blue);
        if (c.expectedRatio == 2.0) {
            // One picture pixel to each device pixel, the cut starting at
            // window pixel 19, 9: device pixel 38, 18.
            EXPECT_EQ(shown.pixel(0, 0), qRgb(38, 18, 2));
            EXPECT_EQ(shown.pixel(1, 0), qRgb(39, 18, 2));
            EXPECT_EQ(shown.pixel(59, 39), qRgb(97, 57, 2));
        }
    }
}

TEST(SkinButton, LookFollowsTheFirstMatchingState) {
    SkinButton button;
    button.resize(20, 20);
    EXPECT_EQ(button.currentLook(), SkinButton::Look::Normal);
    button.setMarked(true);
    EXPECT_EQ(button.currentLook(), SkinButton::Look::Marked);
    button.setDown(true);
    EXPECT_EQ(button.currentLook(), SkinButton::Look::Down);
    button.setDown(false);

    // Hovered: the over look wins over marked; disabled wins over everything.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&button, &enter);
    EXPECT_EQ(button.currentLook(), SkinButton::Look::Over);
    button.setEnabled(false);
    EXPECT_EQ(button.currentLook(), SkinButton::Look::Disabled);
    button.setEnabled(true);

    button.setSelectionPair(nullptr, nullptr, true, true);
    EXPECT_EQ(button.currentLook(), SkinButton::Look::Selected);
    button.setSelected(false);
    EXPECT_EQ(button.currentLook(), SkinButton::Look::Unselected);
}

TEST(SkinButton, DoubleClickCountsAsTwoPresses) {
    SkinButton button;
    button.resize(30, 20);
    button.show();
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    // What a real double-click delivers: press, release, double-click, release.
    const QPoint at(5, 5);
    QTest::mousePress(&button, Qt::LeftButton, {}, at);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, at);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, button.mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&button, &dbl);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, at);
    EXPECT_EQ(clicks.count(), 2);
}

TEST(SkinButton, FrameModeAndOverlayDrawOverThePicture) {
    QTemporaryDir dir;
    SkinSurface normal;
    ASSERT_TRUE(normal.load(writeCoordinatePicture(dir, "n.png"), QSize(200, 120)));
    SkinButton button;
    button.setSurfaces({&normal, &normal, &normal, &normal, &normal});
    button.setGeometry(10, 10, 30, 20);
    button.setPictureOrigin(QPoint(10, 10));

    button.setFrameMode(true, QColor(255, 0, 0));
    QImage shown = render(button);
    EXPECT_EQ(shown.pixel(1, 10), qRgb(255, 0, 0));   // the frame
    EXPECT_NE(shown.pixel(15, 10), qRgb(24, 19, 7));  // no picture inside a frame

    button.setFrameMode(false);
    button.setOverlay(QColor(0, 0, 255));
    shown = render(button);
    EXPECT_GT(qBlue(shown.pixel(15, 10)), 100);  // tinted
    button.setOverlay(std::nullopt);
    EXPECT_EQ(render(button).pixel(15, 10), qRgb(24, 19, 7));
}

TEST(WindowMask, WhitePixelsAreCutOut) {
    QImage mask(60, 40, QImage::Format_RGB32);
    mask.fill(Qt::white);
    QPainter p(&mask);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRoundedRect(QRect(5, 5, 50, 30), 8, 8);
    p.end();

    const QRegion region = regionFromMask(mask);
    EXPECT_TRUE(region.contains(QPoint(30, 20)));
    EXPECT_FALSE(region.contains(QPoint(1, 1)));  // outside the shape
    EXPECT_FALSE(region.contains(QPoint(5, 5)));  // the rounded corner is cut
    EXPECT_TRUE(region.contains(QPoint(30, 5)));  // top edge between the corners
    EXPECT_FALSE(region.contains(QPoint(58, 20)));

    // Almost-white is not white: only exactly 0xFFFFFF is cut.
    QImage nearWhite(4, 1, QImage::Format_RGB32);
    nearWhite.fill(qRgb(255, 255, 254));
    EXPECT_EQ(regionFromMask(nearWhite).boundingRect(), QRect(0, 0, 4, 1));
}

namespace {

struct ReportFixture : ::testing::Test {
    ReportTable list;
    void SetUp() override {
        list.resize(300, 200);
        list.insertColumn(0, "Name", Qt::AlignLeft, 120);
        list.insertColumn(1, "Delay", Qt::AlignRight, 80);
        for (int r = 0; r < 3; ++r) {
            list.insertRow(r, QString("row%1").arg(r));
            list.setCellText(r, 1, QString::number(r * 10));
            list.setRowData(r, 100 + r);
        }
        list.show();
    }
    QPoint cellCentre(int row, int column) {
        return list.visualRect(list.model()->index(row, column)).center();
    }
};

}  // namespace

TEST_F(ReportFixture, SingleChoiceChecksClearTheOthersAndReportEachChange) {
    list.setCheckMode(ReportTable::SingleChoice);
    std::vector<int> changes;
    list.setCheckChanged([&](int row) { changes.push_back(row); });
    list.setChecked(0, true);
    list.setChecked(2, true);
    EXPECT_FALSE(list.isChecked(0));
    EXPECT_TRUE(list.isChecked(2));
    EXPECT_EQ(list.firstRowWith(ReportTable::Checked), 2);
    // Checking row 2 clears row 0 first, then reports row 2 itself.
    EXPECT_EQ(changes, (std::vector<int>{0, 0, 2}));
    list.setCellText(2, 1, "changed");  // a text change is not a check change
    EXPECT_EQ(changes.size(), 3u);
}

TEST_F(ReportFixture, FirstClickSelectsSecondClickEditsAndEndEditAnnouncesTheCell) {
    list.setEditingEnabled(true);
    std::vector<std::pair<int, int>> begun;
    list.setBeginEdit([&](int row, int column, unsigned) -> unsigned {
        begun.push_back({row, column});
        return column == 1 ? ReportTable::kDigitsOnly : 1;
    });
    list.setEndEdit([](int, int, const QString& text) { return !text.isEmpty(); });
    QSignalSpy edited(&list, &ReportTable::cellEdited);

    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cellCentre(1, 1));
    EXPECT_EQ(list.currentRow(), 1);
    EXPECT_FALSE(list.isEditing());

    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cellCentre(1, 1));
    ASSERT_TRUE(list.isEditing());
    ASSERT_EQ(begun.size(), 1u);
    QLineEdit* field = list.editField();
    ASSERT_NE(field, nullptr);
    field->selectAll();
    QTest::keyClicks(field, "4a5");  // digits only: the letter is refused
    EXPECT_EQ(field->text(), "45");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(list.isEditing());
    EXPECT_EQ(list.cellText(1, 1), "45");
    ASSERT_EQ(edited.count(), 1);
    EXPECT_EQ(edited.at(0).at(0).toInt(), 1);
    EXPECT_EQ(edited.at(0).at(1).toInt(), 1);

    // The end-edit callback can refuse the text: the cell keeps its old text.
    list.editCell(1, 1);
    list.editField()->clear();
    list.endEdit();
    EXPECT_EQ(list.cellText(1, 1), "45");
    EXPECT_EQ(edited.count(), 1);
}

// With a cell being edited, a click on another cell of the same row ends that
// edit first; the new one then starts and stays, whichever editor each uses
// (the old editor's focus-out must not end the new edit).
TEST_F(ReportFixture, AClickOnAnotherCellOfTheEditedRowMovesTheEditThere) {
    list.insertColumn(2, "Key", Qt::AlignLeft, 80);
    list.setEditingEnabled(true);
    list.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&list));
    struct Case {
        const char* what;
        bool firstIsDropDown;
        bool secondIsDropDown;
    };
    const Case cases[] = {{"field, then field", false, false},
                          {"field, then drop-down", false, true},
                          {"drop-down, then field", true, false}};
    for (const Case& c : cases) {
        const int first = c.firstIsDropDown ? 2 : 0;
        const int second = c.secondIsDropDown ? 2 : 1;
        list.setBeginEdit([&](int, int column, unsigned) -> unsigned {
            if (column == 2) {
                list.placeDropDown({"A", "B", "C"}, 1);
                return 0;
            }
            return 1;
        });
        std::vector<int> ended;
        list.setEndEdit([&](int, int column, const QString&) {
            ended.push_back(column);
            return false;
        });
        list.selectRow(1);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cellCentre(1, first));
        ASSERT_TRUE(list.isEditing()) << c.what;
        QApplication::processEvents();

        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cellCentre(1, second));
        // Let every queued reaction to the old editor's focus-out run.
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
        }
        EXPECT_TRUE(list.isEditing()) << c.what;
        EXPECT_EQ(ended, std::vector<int>{first}) << c.what;
        if (c.secondIsDropDown) {
            auto* dropDown = list.viewport()->findChild<QComboBox*>();
            ASSERT_NE(dropDown, nullptr) << c.what;
            EXPECT_TRUE(dropDown->isVisible()) << c.what;
            EXPECT_TRUE(dropDown->view()->isVisible()) << c.what << ": its list is open";
        } else {
            ASSERT_NE(list.editField(), nullptr) << c.what;
            EXPECT_TRUE(list.editField()->isVisible()) << c.what;
            EXPECT_TRUE(list.editField()->hasFocus()) << c.what;
        }
        list.endEdit();
        QApplication::processEvents();
    }
}

TEST_F(ReportFixture, MovesClampAndKeepTheRowWhole) {
    list.setCheckMode(ReportTable::SingleChoice);
    list.setChecked(0, true);
    list.setCellTextColour(0, 1, 0x0000FF);
    list.selectRow(0);
    EXPECT_EQ(list.moveRow(0, std::numeric_limits<int>::max()), 2);  // bottom
    EXPECT_EQ(list.cellText(2, 0), "row0");
    EXPECT_EQ(list.cellText(2, 1), "0");
    EXPECT_EQ(list.rowData(2), 100u);
    EXPECT_TRUE(list.isChecked(2));
    EXPECT_EQ(list.item(2, 1)->foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(list.firstRowWith(ReportTable::Selected), 2);
    EXPECT_EQ(list.moveRow(2, -1), 0);  // top
    EXPECT_EQ(list.cellText(0, 0), "row0");
    EXPECT_EQ(list.cellText(1, 0), "row1");

    list.deleteRowSelectNeighbour(2);
    EXPECT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.firstRowWith(ReportTable::Selected), 1);
}

TEST(SkinnedDialog, TakesSizeAndShapeFromTheSkinPictures) {
    QTemporaryDir dir;
    QImage background(120, 80, QImage::Format_RGB32);
    background.fill(QColor(20, 20, 30));
    background.save(dir.filePath("bg.png"));
    QImage mask(120, 80, QImage::Format_RGB32);
    mask.fill(Qt::white);
    QPainter p(&mask);
    p.fillRect(QRect(10, 10, 100, 60), Qt::black);
    p.end();
    mask.save(dir.filePath("mask.png"));
    QFile ini(dir.filePath("Test.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[SCREEN]\r\nMain=bg.png\r\nMask=mask.png\r\n");
    ini.close();

    SkinnedDialog dialog(102, nullptr, ini.fileName(), dir.path());
    ASSERT_TRUE(dialog.initSkin());
    EXPECT_EQ(dialog.size(), QSize(120, 80));
    EXPECT_TRUE(dialog.windowShape().contains(QPoint(50, 40)));
    EXPECT_FALSE(dialog.windowShape().contains(QPoint(5, 5)));
    // The native window takes the shape; the widget keeps no mask, so its
    // children repaint without clipping against the outline.
    dialog.show();
    ASSERT_NE(dialog.windowHandle(), nullptr);
    EXPECT_EQ(dialog.windowHandle()->mask(), dialog.windowShape());
    EXPECT_TRUE(dialog.mask().isEmpty());
    dialog.hide();

    // A missing picture is reported with its path, not ignored.
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write("[SCREEN]\r\nMain=bg.png\r\nMask=gone.png\r\n");
    ini.close();
    SkinnedDialog broken(102, nullptr, ini.fileName(), dir.path());
    EXPECT_FALSE(broken.initSkin());
    EXPECT_TRUE(broken.skinError().endsWith("gone.png"));
}

namespace {

// One mouse event at a point of the dialog, with the buttons held after it.
void sendMouse(QWidget& target, QEvent::Type type, QPoint at, Qt::MouseButton button,
               Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(at), QPointF(target.mapToGlobal(at)), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(&target, &event);
}

}  // namespace

// Only a drag moves the window: a press and release without movement (or a
// jitter of a pixel or two) must not hand the window to the system's move.
TEST(SkinnedDialog, TheSystemMoveStartsOnlyOnceThePointerHasMovedWithTheButtonHeld) {
    SkinnedDialog dialog(102, nullptr, QString(), QString());
    dialog.resize(120, 80);
    int moves = 0;
    dialog.setSystemMoveStarter([&] { ++moves; });
    const QPoint press(40, 40);
    struct Case {
        const char* what;
        std::vector<QPoint> path;  // moves with the button held, then release
        int moves;
    };
    const Case cases[] = {
        {"click", {}, 0},
        {"jitter", {{41, 40}, {42, 41}}, 0},
        {"drag", {{42, 41}, {46, 40}, {60, 50}}, 1},
        {"drag back and forth", {{40, 50}, {40, 40}, {40, 30}}, 1},
    };
    for (const Case& c : cases) {
        moves = 0;
        sendMouse(dialog, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
        for (const QPoint& p : c.path) {
            sendMouse(dialog, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
        }
        sendMouse(dialog, QEvent::MouseButtonRelease, c.path.empty() ? press : c.path.back(),
                  Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(moves, c.moves) << c.what;
        // After the release, moving without a button never starts a move.
        sendMouse(dialog, QEvent::MouseMove, press + QPoint(30, 30), Qt::NoButton, Qt::NoButton);
        EXPECT_EQ(moves, c.moves) << c.what;
    }
    // The right button does not drag.
    sendMouse(dialog, QEvent::MouseButtonPress, press, Qt::RightButton, Qt::RightButton);
    sendMouse(dialog, QEvent::MouseMove, press + QPoint(30, 0), Qt::NoButton, Qt::RightButton);
    EXPECT_EQ(moves, 1);
}
