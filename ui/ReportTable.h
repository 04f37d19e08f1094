// The report table: the list of the macro editor and the profile manager: columns, rows
// with item data and per-cell text colours, single-choice check boxes, and
// in-place cell editing driven by callbacks (an edit field, or a drop-down list
// the owner places over the cell). A finished edit is announced with cellEdited.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>
#include <functional>

class QComboBox;

namespace qm::ui {

class ReportTable : public QTableWidget {
    Q_OBJECT
  public:
    enum CheckMode { NoChecks = 0, SingleChoice = 2 };
    enum RowState { Selected = 1, Checked = 2 };
    // Edit-field style bit the macro editor passes for the delay column: digits only.
    static constexpr unsigned kDigitsOnly = 0x2000;

    // Returns 0 when the callback handled the cell itself (e.g. with placeDropDown),
    // else the style bits for an edit field created over the cell.
    using BeginEdit = std::function<unsigned(int row, int column, unsigned style)>;
    // Gets the edited text; returning true makes it the cell's text.
    using EndEdit = std::function<bool(int row, int column, const QString& text)>;
    using CheckChanged = std::function<void(int row)>;

    explicit ReportTable(QWidget* parent = nullptr);

    int insertColumn(int position, const QString& title, Qt::Alignment format, int width);
    int insertRow(int position, const QString& firstCell);
    void setCellText(int row, int column, const QString& text);
    QString cellText(int row, int column) const;
    void setRowData(int row, qulonglong data);
    qulonglong rowData(int row) const;
    void setCellTextColour(int row, int column, uint32_t colourRef);
    void selectRow(int row);
    // First row with the state, at or after `from`; -1 when none.
    int firstRowWith(RowState state, int from = 0) const;
    // Deletes the row and selects its neighbour (the next one, or the new last one).
    void deleteRowSelectNeighbour(int row);
    // Moves a row, clamping the target to first..last, keeping texts, colours,
    // data, check and selection.
    int moveRow(int row, int target);

    void setCheckMode(CheckMode mode);
    void setChecked(int row, bool checked);
    bool isChecked(int row) const;
    void setCheckChanged(CheckChanged callback) { checkChanged_ = std::move(callback); }

    void setEditingEnabled(bool on) { editingEnabled_ = on; }
    void setBeginEdit(BeginEdit callback) { beginEdit_ = std::move(callback); }
    void setEndEdit(EndEdit callback) { endEdit_ = std::move(callback); }
    // Starts editing a cell as a click on the selected row would.
    void editCell(int row, int column);
    // Ends an edit in progress (as Enter would).
    void endEdit();
    bool isEditing() const { return editRow_ >= 0; }
    QLineEdit* editField() const { return editor_; }
    // Places a drop-down list over the cell being edited and opens it; picking an
    // entry ends the edit with that entry's text.
    QComboBox* placeDropDown(const QStringList& entries, int current);

  signals:
    void cellEdited(int row, int column);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void onItemChanged(QTableWidgetItem* item);
    void finishEdit(bool accept);
    QTableWidgetItem* cell(int row, int column);

    CheckMode checkMode_ = NoChecks;
    bool editingEnabled_ = false;
    bool updatingChecks_ = false;
    BeginEdit beginEdit_;
    EndEdit endEdit_;
    CheckChanged checkChanged_;
    QPointer<QLineEdit> editor_;
    QPointer<QComboBox> dropDown_;
    int editRow_ = -1;
    int editColumn_ = -1;
    // Counts the edits begun. A reaction queued by one edit's editor (its
    // focus-out, a pick in its drop-down) ends that edit only, never one begun
    // after it.
    unsigned editNumber_ = 0;
    void finishEditLater(unsigned editNumber);
};

}  // namespace qm::ui
