/*
 * Works out the order in which Tab visits a window's controls and hands it to Qt as a chain of
 * neighbours. Known groups are taken as given or sorted by position, and the remaining direct
 * children are gathered into columns. The placed set lets each widget into the chain once, at its
 * first place.
 */
#include "ui/MainFocusOrder.h"

#include <algorithm>
#include <set>

namespace qm::ui {

namespace {

// Tests a bit, because policies such as Qt::StrongFocus contain Qt::TabFocus along with other
// flags.
bool takesTab(const QWidget* w) {
    return (w->focusPolicy() & Qt::TabFocus) != 0;
}

}  // namespace

bool readsBefore(const QWidget* a, const QWidget* b) {
    const QPoint pa = a->geometry().topLeft();
    const QPoint pb = b->geometry().topLeft();
    return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
}

std::vector<QWidget*> panelReadingOrder(std::vector<QWidget*> controls) {
    std::stable_sort(controls.begin(), controls.end(), [](const QWidget* a, const QWidget* b) {
        return a->geometry().left() < b->geometry().left();
    });
    std::vector<std::vector<QWidget*>> columns;
    int columnLeft = 0;
    for (QWidget* w : controls) {
        // Measured from the column's first control, not from the previous one: left edges 700, 780
        // and 930 give two columns, since 930 - 700 = 230 although 930 - 780 is just 150.
        if (columns.empty() || w->geometry().left() - columnLeft >= kPanelColumnWidth) {
            columns.emplace_back();
            columnLeft = w->geometry().left();
        }
        columns.back().push_back(w);
    }
    std::vector<QWidget*> order;
    for (auto& column : columns) {
        std::stable_sort(column.begin(), column.end(), readsBefore);
        order.insert(order.end(), column.begin(), column.end());
    }
    return order;
}

std::vector<QWidget*> setMainFocusOrder(QWidget* window, const FocusGroups& groups) {
    std::vector<QWidget*> chain;
    std::set<QWidget*> placed;
    auto add = [&](const std::vector<QWidget*>& widgets) {
        for (QWidget* w : widgets) {
            // Null entries are tolerated, and insert() comes last so that a widget is recorded as
            // placed only when it joins the chain.
            if (w != nullptr && takesTab(w) && placed.insert(w).second) {
                chain.push_back(w);
            }
        }
    };
    add(groups.titleBar);
    add(groups.profileRow);
    std::vector<QWidget*> keys = groups.keys;
    std::stable_sort(keys.begin(), keys.end(), readsBefore);
    add(keys);
    // The bottom row is placed last; everything else that takes Tab is the panel.
    std::set<QWidget*> bottom(groups.bottom.begin(), groups.bottom.end());
    std::vector<QWidget*> panel;
    // Direct children only, so that parts inside a control, such as a combo's line edit, do not
    // become stops of their own.
    for (QWidget* w : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (takesTab(w) && placed.count(w) == 0 && bottom.count(w) == 0) {
            panel.push_back(w);
        }
    }
    add(panelReadingOrder(panel));
    add(groups.bottom);
    // Starts at 1 to link pairs, so an empty or single-widget chain sets nothing.
    for (size_t i = 1; i < chain.size(); ++i) {
        QWidget::setTabOrder(chain[i - 1], chain[i]);
    }
    return chain;
}

}  // namespace qm::ui
