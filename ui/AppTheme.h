// The program's one look for everything Qt draws itself: menus, message boxes,
// the colour picker, file dialogs, tooltips, drop-down lists and the focus
// ring. It carries the skin's dark colours so no popup falls back to the
// desktop's light look, and every text colour keeps a contrast of at least
// 4.5:1 against the background it is drawn on.
#pragma once

#include <QPalette>
#include <QString>

class QApplication;

namespace qm::ui {

QPalette appPalette();
QString appStyleSheet();
// Fusion (which honours the palette everywhere), the palette and the style sheet.
void applyAppTheme(QApplication& application);

// The contrast ratio of two colours as the accessibility guidelines define it
// (1 to 21), from their relative luminance.
double contrastRatio(const QColor& a, const QColor& b);

}  // namespace qm::ui
