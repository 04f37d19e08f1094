/*
 * Shows rows of text cells, optionally with check boxes of which one at a time is ticked, and
 * edits cells in place through callbacks instead of Qt's own item editors. A left press either
 * toggles a box through setChecked(), whose data change comes back to onItemChanged() to untick
 * the others, or opens an editor through editCell(). Enter, a pick, a lost focus, another press or
 * Escape all lead to finishEdit(), which takes the editor down and stores an accepted text. A
 * row's number, its tick and its last known tick live in roles of its column 0 item, so they
 * travel with that item.
 */
#include "ui/ReportTable.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTimer>
#include <limits>

#include "ui/WinColour.h"

namespace qm::ui {

namespace {
constexpr int kRowDataRole = Qt::UserRole + 1;
}

ReportTable::ReportTable(QWidget* parent) : QTableWidget(parent) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Qt's own triggers are off, so an edit begins through editCell() and its callbacks.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the list for the next control; the arrow keys move inside it.
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    setShowGrid(false);
    setWordWrap(false);
    connect(this, &QTableWidget::itemChanged, this, &ReportTable::onItemChanged);
}

// The column's alignment is kept in its header item alone; cell() copies it from there to the
// items it creates later.
int ReportTable::insertColumn(int position, const QString& title, Qt::Alignment format, int width) {
    position = std::clamp(position, 0, columnCount());
    QTableWidget::insertColumn(position);
    auto* header = new QTableWidgetItem(title);
    header->setTextAlignment(format | Qt::AlignVCenter);
    setHorizontalHeaderItem(position, header);
    setColumnWidth(position, width);
    return position;
}

// Creates a missing item on demand and gives null for a cell outside the table, which the callers
// test for. The flags leave out ItemIsUserCheckable, so Qt does not toggle a box itself and
// mousePressEvent() can do it exactly once.
QTableWidgetItem* ReportTable::cell(int row, int column) {
    QTableWidgetItem* it = item(row, column);
    if (it == nullptr && row >= 0 && row < rowCount() && column >= 0 && column < columnCount()) {
        it = new QTableWidgetItem();
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        if (horizontalHeaderItem(column) != nullptr) {
            it->setTextAlignment(Qt::Alignment(horizontalHeaderItem(column)->textAlignment()));
        }
        setItem(row, column, it);
    }
    return it;
}

int ReportTable::insertRow(int position, const QString& firstCell) {
    position = std::clamp(position, 0, rowCount());
    QTableWidget::insertRow(position);
    for (int c = 0; c < columnCount(); ++c) {
        cell(position, c);
    }
    updatingChecks_ = true;
    if (checkMode_ == SingleChoice) {
        cell(position, 0)->setData(Qt::CheckStateRole, Qt::Unchecked);
    }
    updatingChecks_ = false;
    // Runs with the guard off, yet reports no check: a new row's state and its remembered state
    // are both 0, so onItemChanged() returns.
    setCellText(position, 0, firstCell);
    return position;
}

void ReportTable::setCellText(int row, int column, const QString& text) {
    if (QTableWidgetItem* it = cell(row, column)) {
        it->setText(text);
    }
}

QString ReportTable::cellText(int row, int column) const {
    const QTableWidgetItem* it = item(row, column);
    return it != nullptr ? it->text() : QString();
}

void ReportTable::setRowData(int row, qulonglong data) {
    if (QTableWidgetItem* it = cell(row, 0)) {
        it->setData(kRowDataRole, data);
    }
}

// A row whose number was never set also gives 0, so a stored 0 cannot be told apart from none.
qulonglong ReportTable::rowData(int row) const {
    const QTableWidgetItem* it = item(row, 0);
    return it != nullptr ? it->data(kRowDataRole).toULongLong() : 0;
}

void ReportTable::setCellTextColour(int row, int column, uint32_t colourRef) {
    if (QTableWidgetItem* it = cell(row, column)) {
        it->setForeground(fromColourRef(colourRef));
    }
}

// An index out of range, -1 included, clears the selection but leaves the current cell where it
// was.
void ReportTable::selectRow(int row) {
    if (row < 0 || row >= rowCount()) {
        clearSelection();
        return;
    }
    setCurrentCell(row, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int ReportTable::firstRowWith(RowState state, int from) const {
    for (int r = std::max(from, 0); r < rowCount(); ++r) {
        if (state == Selected && selectionModel()->isRowSelected(r, QModelIndex())) {
            return r;
        }
        if (state == Checked && isChecked(r)) {
            return r;
        }
    }
    return -1;
}

void ReportTable::deleteRowSelectNeighbour(int row) {
    if (row < 0 || row >= rowCount()) {
        return;
    }
    if (isEditing() && editRow_ == row) {
        finishEdit(false);
    }
    removeRow(row);
    // With 4 rows, deleting row 3 leaves 3 and selects min(3, 2) = 2; deleting row 1 selects the
    // row that moved up into 1. Deleting the sole row gives -1, which clears the selection.
    selectRow(std::min(row, rowCount() - 1));
}

// The target is the row's index after the move: in A B C D E, moving row 1 to 3 first leaves A C D
// E, then inserts at 3 to give A C D B E.
int ReportTable::moveRow(int row, int target) {
    if (row < 0 || row >= rowCount()) {
        return -1;
    }
    if (isEditing()) {
        // The edit is stored first, while its row index still names the right row.
        finishEdit(true);
    }
    target = std::clamp(target, 0, rowCount() - 1);
    if (target == row) {
        return row;
    }
    const bool wasSelected = selectionModel()->isRowSelected(row, QModelIndex());
    QList<QTableWidgetItem*> items;
    for (int c = 0; c < columnCount(); ++c) {
        // takeItem() hands over ownership, so removeRow() below does not delete the items and they
        // keep all their roles.
        items.append(takeItem(row, c));
    }
    removeRow(row);
    QTableWidget::insertRow(target);
    // setItem() raises itemChanged; the guard keeps a ticked row that is put back from being
    // handled as a new tick.
    updatingChecks_ = true;
    for (int c = 0; c < columnCount(); ++c) {
        setItem(target, c, items[c]);
    }
    updatingChecks_ = false;
    if (wasSelected) {
        selectRow(target);
    }
    return target;
}

void ReportTable::setCheckMode(CheckMode mode) {
    checkMode_ = mode;
    updatingChecks_ = true;
    for (int r = 0; r < rowCount(); ++r) {
        if (mode == SingleChoice) {
            cell(r, 0)->setData(Qt::CheckStateRole, Qt::Unchecked);
        } else if (QTableWidgetItem* it = item(r, 0)) {
            // An invalid value removes the box, where Qt::Unchecked would still draw an empty one.
            it->setData(Qt::CheckStateRole, QVariant());
        }
    }
    updatingChecks_ = false;
}

bool ReportTable::isChecked(int row) const {
    const QTableWidgetItem* it = item(row, 0);
    return it != nullptr && it->data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

void ReportTable::setChecked(int row, bool checked) {
    if (checkMode_ != SingleChoice || row < 0 || row >= rowCount()) {
        return;
    }
    // Set without the guard on purpose: onItemChanged() has to see it to untick the other rows and
    // call checkChanged_.
    cell(row, 0)->setData(Qt::CheckStateRole, checked ? Qt::Checked : Qt::Unchecked);
}

// Runs for a change of any role of any item, so it first filters out all but real check changes in
// column 0. If row 0 is ticked and row 2 gets ticked, unticking row 0 re-enters this method, and
// the callback gets 0 first and then 2.
void ReportTable::onItemChanged(QTableWidgetItem* changed) {
    if (updatingChecks_ || checkMode_ != SingleChoice || changed->column() != 0) {
        return;
    }
    const int row = changed->row();
    const QVariant state = changed->data(Qt::CheckStateRole);
    if (!state.isValid()) {
        return;
    }
    // Remember the last known state so that text changes do not count as checks.
    const int last = changed->data(Qt::UserRole + 2).toInt();
    const int now = state.toInt();
    if (last == now) {
        return;
    }
    // Storing the remembered state raises itemChanged again; the guard stops that from recursing.
    updatingChecks_ = true;
    changed->setData(Qt::UserRole + 2, now);
    updatingChecks_ = false;
    if (now == Qt::Checked) {
        for (int r = 0; r < rowCount(); ++r) {
            if (r != row && isChecked(r)) {
                cell(r, 0)->setData(Qt::CheckStateRole, Qt::Unchecked);
            }
        }
    }
    if (checkChanged_) {
        checkChanged_(row);
    }
}

void ReportTable::editCell(int row, int column) {
    if (isEditing()) {
        finishEdit(true);
    }
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) {
        return;
    }
    // The number and the cell are set before the callback runs, because placeDropDown() called
    // from it needs an open edit, its cell and its number.
    ++editNumber_;
    editRow_ = row;
    editColumn_ = column;
    const unsigned style = beginEdit_ ? beginEdit_(row, column, 0) : 1;
    // The edit stays open, so finishEdit() can collect the text of a drop-down placed by the
    // callback. Without any editor it merely resets the cell indexes.
    if (style == 0) {
        return;  // the owner placed its own editor (or refused the edit)
    }
    // The viewport is the parent because visualRect() gives viewport coordinates.
    editor_ = new QLineEdit(viewport());
    if (style & kDigitsOnly) {
        editor_->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), editor_));
    }
    editor_->setText(cellText(row, column));
    editor_->setGeometry(visualRect(model()->index(row, column)));
    editor_->installEventFilter(this);
    connect(editor_, &QLineEdit::returnPressed, this, [this] { finishEdit(true); });
    editor_->show();
    editor_->selectAll();
    editor_->setFocus();
}

// Meant to be called from the BeginEdit callback, which then returns 0; without an open edit it
// gives null.
QComboBox* ReportTable::placeDropDown(const QStringList& entries, int current) {
    if (!isEditing()) {
        return nullptr;
    }
    dropDown_ = new QComboBox(viewport());
    dropDown_->addItems(entries);
    dropDown_->setCurrentIndex(current);
    dropDown_->setGeometry(visualRect(model()->index(editRow_, editColumn_)));
    dropDown_->installEventFilter(this);
    // Picking an entry ends the edit, as Enter would.
    connect(dropDown_, &QComboBox::activated, this,
            [this, n = editNumber_](int) { finishEditLater(n); });
    dropDown_->show();
    dropDown_->setFocus();
    dropDown_->showPopup();
    return dropDown_;
}

// Waits for the event loop, then checks the number: if edit 5 lost the focus because edit 6 began,
// 5 no longer matches and edit 6 goes on. If edit 5 has ended and none followed, finishEdit()
// finds nothing open.
void ReportTable::finishEditLater(unsigned editNumber) {
    QTimer::singleShot(0, this, [this, editNumber] {
        if (editNumber == editNumber_) {
            finishEdit(true);
        }
    });
}

void ReportTable::endEdit() {
    finishEdit(true);
}

void ReportTable::finishEdit(bool accept) {
    if (!isEditing()) {
        return;
    }
    const int row = editRow_;
    const int column = editColumn_;
    // Cleared before anything else, so a nested call from the widgets or callbacks below returns
    // at once instead of ending the edit twice.
    editRow_ = editColumn_ = -1;
    QString text;
    bool haveEditor = false;
    if (editor_) {
        text = editor_->text();
        haveEditor = true;
        // The filter goes first, since hiding a focused field sends a focus-out that would queue
        // another finish.
        editor_->removeEventFilter(this);
        editor_->hide();
        // Deleted later because this may run inside the editor's own signal or event. The pointer
        // is cleared at once so that the next edit does not meet the old widget.
        editor_->deleteLater();
        editor_.clear();
    }
    if (dropDown_) {
        text = dropDown_->currentText();
        haveEditor = true;
        dropDown_->removeEventFilter(this);
        dropDown_->hidePopup();
        dropDown_->hide();
        dropDown_->deleteLater();
        dropDown_.clear();
    }
    // The row may have gone while the editor was open, so it is checked before endEdit_ is asked.
    // Without a callback the text is accepted; a cancelled edit never reaches it.
    if (accept && haveEditor && row < rowCount() && (!endEdit_ || endEdit_(row, column, text))) {
        setCellText(row, column, text);
        viewport()->update();
        emit cellEdited(row, column);
    }
}

bool ReportTable::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editor_ || watched == dropDown_) {
        // Focus leaving the drop-down is ignored, as opening its list can take the focus away from
        // it.
        if (event->type() == QEvent::FocusOut && watched == editor_) {
            finishEditLater(editNumber_);
        } else if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape) {
                finishEdit(false);
                // Swallowed, so that Escape does not also reach the table or close a surrounding
                // dialog.
                return true;
            }
            if (watched == dropDown_ &&
                (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
                finishEdit(true);
                return true;
            }
        }
    }
    return QTableWidget::eventFilter(watched, event);
}

void ReportTable::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QTableWidget::mousePressEvent(event);
        return;
    }
    if (isEditing()) {
        finishEdit(true);
    }
    // Looked up after the edit has ended, as its callbacks may have changed the rows. The
    // selection test below must come before the base class call, which selects the clicked row and
    // would make a first click look like a second.
    const QModelIndex index = indexAt(event->position().toPoint());
    // Only a click on the row that is already selected and current starts editing.
    const bool onCurrentRow = index.isValid() && index.row() == currentRow() &&
                              selectionModel()->isRowSelected(index.row(), QModelIndex());
    bool onCheckBox = false;
    if (checkMode_ == SingleChoice && index.isValid() && index.column() == 0) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.rect = visualRect(index);
        // The fresh option has no item data, so the style must be told that there is a box to get
        // its rectangle. The margin of 2 makes a 13 by 13 box a 17 by 17 target.
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box =
            style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
        onCheckBox = box.adjusted(-2, -2, 2, 2).contains(event->position().toPoint());
    }
    QTableWidget::mousePressEvent(event);
    if (!index.isValid()) {
        return;
    }
    if (onCheckBox) {
        setChecked(index.row(), !isChecked(index.row()));
        return;
    }
    if (onCurrentRow && editingEnabled_) {
        editCell(index.row(), index.column());
    }
}

// On an unselected row the first press selects and the second can then open the editor; on a check
// box the two presses toggle it twice.
void ReportTable::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double-click acts as a click: it may start an edit, never Qt's own editor.
    mousePressEvent(event);
}

}  // namespace qm::ui
