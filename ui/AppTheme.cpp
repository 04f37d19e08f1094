/*
 * Gives Qt's own widgets one dark look from a single set of colour constants. applyAppTheme
 * installs the Fusion style, then the palette from appPalette, then the rules from appStyleSheet.
 * Palette and style sheet draw on the same constants, so a colour changed here changes in both.
 * contrastRatio stands apart from that path and measures how readable a pair of colours is.
 */
#include "ui/AppTheme.h"

#include <QApplication>
#include <QStyleFactory>
#include <algorithm>
#include <cmath>

namespace qm::ui {

namespace {

// The skin's surfaces and texts (the generated pictures use the same values).
const QColor kWindow{0x1c, 0x1f, 0x25};
const QColor kBase{0x10, 0x12, 0x16};
const QColor kAlternateBase{0x17, 0x1a, 0x1f};
const QColor kButton{0x26, 0x2a, 0x31};
const QColor kBorder{0x3a, 0x3f, 0x48};
const QColor kText{0xe8, 0xea, 0xed};
const QColor kTextDim{0xa8, 0xae, 0xb7};
const QColor kTextDisabled{0x8c, 0x91, 0x9a};
const QColor kAccent{0xff, 0x82, 0x00};
const QColor kOnAccent{0x11, 0x11, 0x11};
const QColor kLink{0xff, 0xa8, 0x4d};

// Turns an sRGB channel from 0 to 255 into linear light from 0 to 1. Dark values take the straight
// part of the curve: 10 gives about 0.039 and is divided, 11 gives about 0.043 and goes through
// the power.
double channel(int value) {
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so black gives 0 and white gives 1.
double luminance(const QColor& c) {
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

}  // namespace

// The lighter colour goes on top, so the order of the arguments does not matter. Black and white
// give 1.05 / 0.05 = 21, equal colours give 1, and the added 0.05 keeps the divisor above zero.
double contrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPalette appPalette() {
    QPalette p;
    // Active and Inactive get the same colours, so a window does not change its look when it loses
    // focus. Disabled dims the texts and drops the accent from the selection.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool off = group == QPalette::Disabled;
        const QColor text = off ? kTextDisabled : kText;
        p.setColor(group, QPalette::Window, kWindow);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, kBase);
        p.setColor(group, QPalette::AlternateBase, kAlternateBase);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::PlaceholderText, off ? kTextDisabled : kTextDim);
        p.setColor(group, QPalette::Button, kButton);
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::BrightText, Qt::white);
        p.setColor(group, QPalette::ToolTipBase, kButton);
        p.setColor(group, QPalette::ToolTipText, kText);
        p.setColor(group, QPalette::Highlight, off ? kButton : kAccent);
        p.setColor(group, QPalette::HighlightedText, off ? kTextDisabled : kOnAccent);
        p.setColor(group, QPalette::Link, kLink);
        p.setColor(group, QPalette::LinkVisited, kLink);
        p.setColor(group, QPalette::Light, kBorder.lighter(130));
        p.setColor(group, QPalette::Midlight, kBorder);
        p.setColor(group, QPalette::Mid, kButton);
        p.setColor(group, QPalette::Dark, kBase);
        p.setColor(group, QPalette::Shadow, Qt::black);
    }
    return p;
}

// The placeholders follow the order of the arg list: %1 is kText and %8 is kBase. A new colour
// belongs at the end of that list, or the numbers in the rules shift.
QString appStyleSheet() {
    // Only what the palette cannot say: borders, the menus' hover, and a focus
    // ring that shows on the dark surface. Skinned windows draw themselves.
    return QStringLiteral(
               "QToolTip { color: %1; background: %2; border: 1px solid %3; padding: 3px; }"
               "QMenu { color: %1; background: %4; border: 1px solid %3; padding: 3px; }"
               "QMenu::item { padding: 4px 18px 4px 18px; }"
               "QMenu::item:selected { color: %5; background: %6; }"
               "QMenu::item:disabled { color: %7; }"
               "QMenu::separator { height: 1px; background: %3; margin: 3px 6px; }"
               "QComboBox QAbstractItemView { color: %1; background: %8;"
               " selection-color: %5; selection-background-color: %6; border: 1px solid %3; }"
               "QPushButton { color: %1; background: %2; border: 1px solid %3;"
               " border-radius: 3px; padding: 4px 14px; min-width: 60px; }"
               "QPushButton:hover { border-color: %6; }"
               "QPushButton:disabled { color: %7; }"
               "QPushButton:focus, QToolButton:focus, QCheckBox:focus, QRadioButton:focus,"
               " QComboBox:focus, QLineEdit:focus, QListWidget:focus, QTableWidget:focus,"
               " QSlider:focus, QAbstractItemView:focus { border: 2px solid %6; }")
        .arg(kText.name(), kButton.name(), kBorder.name(), kWindow.name(), kOnAccent.name(),
             kAccent.name(), kTextDisabled.name(), kBase.name());
}

void applyAppTheme(QApplication& application) {
    // create returns null for a style it does not know; the current style then stays and the
    // colours are still applied. setStyle takes ownership of the new style.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        QApplication::setStyle(fusion);
    }
    QApplication::setPalette(appPalette());
    application.setStyleSheet(appStyleSheet());
}

}  // namespace qm::ui
