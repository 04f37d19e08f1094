// The order Tab walks the main window in, as the eye reads it: the title bar,
// the profile row, the keyboard picture row by row, the lighting panel column
// by column (each caption's controls together), then OK, Cancel and Apply.
#pragma once

#include <QWidget>
#include <vector>

namespace qm::ui {

struct FocusGroups {
    std::vector<QWidget*> titleBar;    // in order
    std::vector<QWidget*> profileRow;  // in order
    std::vector<QWidget*> keys;        // any order: walked row by row
    std::vector<QWidget*> bottom;      // in order
};

// Whether a comes before b in reading order: top to bottom, then left to
// right, by their top-left corners.
bool readsBefore(const QWidget* a, const QWidget* b);

// Controls of the panel whose left edges lie closer than this share a column.
inline constexpr int kPanelColumnWidth = 200;

// The panel's controls in reading order: columns left to right (a column
// starts where a control lies kPanelColumnWidth or more right of the column's
// first), each top to bottom, left to right within a line.
std::vector<QWidget*> panelReadingOrder(std::vector<QWidget*> controls);

// Chains every control of window that takes focus with Tab: the groups in
// their order, the rest (the lighting panel) in panelReadingOrder between the
// keys and the bottom row. Returns the chain.
std::vector<QWidget*> setMainFocusOrder(QWidget* window, const FocusGroups& groups);

}  // namespace qm::ui
