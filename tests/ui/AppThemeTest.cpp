// The application-wide look: every text colour of the palette against the
// background it is drawn on keeps a contrast of at least 4.5:1, in every colour
// group, and the theme reaches the popups Qt draws itself.
#include "ui/AppTheme.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QMenu>

using namespace qm::ui;

namespace {

// Tests the palette and the application theme through contrastRatio(), which is itself checked
// first because the later tests judge colours by it. The palette test works on the colours alone,
// without a widget. The popup test applies the theme to the running application and reads the
// colours that real widgets end up with, then restores the look it found. The two greys here lie
// on either side of the 4.5 limit, 4.48 and 4.54, and the tolerance of 0.01 keeps them apart.
TEST(AppTheme, TheContrastFormulaMatchesKnownPairs) {
    const struct {
        QColor a;
        QColor b;
        double ratio;
    } cases[] = {{Qt::black, Qt::white, 21.0},
                 {Qt::white, Qt::white, 1.0},
                 {QColor(0x77, 0x77, 0x77), Qt::white, 4.48},
                 {QColor(0x76, 0x76, 0x76), Qt::white, 4.54}};
    for (const auto& c : cases) {
        EXPECT_NEAR(contrastRatio(c.a, c.b), c.ratio, 0.01) << c.a.name().toStdString();
        EXPECT_DOUBLE_EQ(contrastRatio(c.a, c.b), contrastRatio(c.b, c.a));
    }
}

TEST(AppTheme, EveryTextOfThePaletteReadsOnItsBackground) {
    const QPalette p = appPalette();
    // Nine pairs in three colour groups make 27 comparisons. A role that is drawn on two
    // backgrounds, such as Link, is listed once for each.
    const struct {
        QPalette::ColorRole text;
        QPalette::ColorRole background;
        const char* what;
    } pairs[] = {
        {QPalette::WindowText, QPalette::Window, "window text"},
        {QPalette::Text, QPalette::Base, "field text"},
        {QPalette::Text, QPalette::AlternateBase, "alternate rows"},
        {QPalette::PlaceholderText, QPalette::Base, "placeholder"},
        {QPalette::ButtonText, QPalette::Button, "buttons"},
        {QPalette::ToolTipText, QPalette::ToolTipBase, "tooltips"},
        {QPalette::HighlightedText, QPalette::Highlight, "selection"},
        {QPalette::Link, QPalette::Base, "links"},
        {QPalette::Link, QPalette::Window, "links on the window"},
    };
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (const auto& pair : pairs) {
            const QColor text = p.color(group, pair.text);
            const QColor back = p.color(group, pair.background);
            EXPECT_GE(contrastRatio(text, back), 4.5)
                << pair.what << " in group " << int(group) << ": " << text.name().toStdString()
                << " on " << back.name().toStdString();
        }
        // Dark: the window is the darker of the two.
        EXPECT_LT(p.color(group, QPalette::Window).lightness(),
                  p.color(group, QPalette::WindowText).lightness());
    }
}

TEST(AppTheme, PopupsAndDropDownListsTakeTheDarkLook) {
    // Palette and style sheet belong to the whole application, so they are kept here for the tests
    // that run later in this process.
    const QPalette saved = QApplication::palette();
    const QString savedSheet = qApp->styleSheet();
    applyAppTheme(*qApp);
    QMenu menu;
    menu.addAction("Open");
    QComboBox combo;
    combo.addItems({"Left mouse button", "Right mouse button"});
    // Polishing applies the style and palette without showing the widgets.
    combo.ensurePolished();
    menu.ensurePolished();
    combo.view()->ensurePolished();
    // An item view paints its rows on the viewport, so that is the widget whose colours count for
    // the drop-down list.
    for (QWidget* w : {static_cast<QWidget*>(&menu), combo.view()->viewport()}) {
        const QColor back = w->palette().color(w->backgroundRole());
        const QColor text = w->palette().color(w->foregroundRole());
        // Lightness runs from 0 to 255, so the limit of 80 is just under a third.
        EXPECT_LT(back.lightness(), 80) << w->metaObject()->className();
        EXPECT_GE(contrastRatio(text, back), 4.5) << w->metaObject()->className();
    }
    // Only EXPECT checks stand above; an ASSERT that failed there would return before the look is
    // restored.
    qApp->setStyleSheet(savedSheet);
    QApplication::setPalette(saved);
}

}  // namespace
