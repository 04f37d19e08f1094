/*
 * Shows a macro editing model as widgets in a dialog and passes user input back to it. Input
 * handlers call the model, and the listener methods redraw the name combo, the action table and
 * the buttons when the model reports a change. updating_ is raised around the redraws that can
 * move a selection, so that the signals they cause are not taken for user input. The constructor
 * builds the widgets, layout() places them and refreshTexts() captions them; layout() also creates
 * the table columns, so it has to run first for the column titles to appear. Keyboard capture is
 * installed when the model reports that recording began and removed when it reports the end.
 */
#include "ui/MacroPage.h"

#include <QHeaderView>
#include <QSignalBlocker>
#include <QTimer>

#include "keys/KeyCatalogue.h"

namespace qm::ui {

namespace {

constexpr uint32_t kGreyText = 0x808080;
constexpr uint32_t kLabelColour = 0xE4E4E4;

// The fields sit in the wells drawn in the page pictures.
constexpr const char* kFieldStyle =
    "QLineEdit, QComboBox { background: #101114; color: #e4e4e4; border: 1px solid #2c2f36;"
    " border-radius: 4px; padding: 0 6px; selection-background-color: #ff8a1f; }"
    "QComboBox QAbstractItemView { background: #16181c; color: #e4e4e4;"
    " selection-background-color: #3a2a18; border: 1px solid #2c2f36; }"
    "QLineEdit:disabled, QComboBox:disabled { color: #6b6e75; }";
// Also styles line edits and combo boxes nested in the table, so that an in-place editor stands
// out from the cells around it.
constexpr const char* kListStyle =
    "QTableWidget { background: #101114; color: #e4e4e4; border: 1px solid #2c2f36;"
    " border-radius: 4px; selection-background-color: #3a2a18; selection-color: #ffb066;"
    " outline: none; }"
    "QHeaderView::section { background: #1b1d22; color: #b8bbc2; border: none;"
    " border-bottom: 1px solid #2c2f36; padding: 2px 6px; }"
    "QTableWidget QLineEdit, QTableWidget QComboBox { background: #16181c; color: #ffffff;"
    " border: 1px solid #ff8a1f; }"
    "QScrollBar:vertical { background: #101114; width: 10px; }"
    "QScrollBar::handle:vertical { background: #3a3d45; border-radius: 4px; min-height: 20px; }"
    "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }";
constexpr const char* kCheckStyle =
    "QCheckBox { background: transparent; }"
    "QCheckBox::indicator { width: 14px; height: 14px; border: 1px solid #5b5f68;"
    " border-radius: 3px; background: #101114; }"
    "QCheckBox::indicator:checked { background: #ff8a1f; border-color: #ff8a1f; }";

// Pairs a control id with the key its placement is stored under in the skin; the key also becomes
// the widget's object name.
struct PageButton {
    int id;
    const char* layoutKey;
};
// Drives both the building and the placement of the buttons. An id added here is created,
// connected and laid out, but a click does nothing until command() has a case for it. The other
// methods fetch buttons with buttons_[id] and use the pointer unchecked, so an id they name must
// stay in this table.
constexpr PageButton kButtons[] = {
    {MacroPage::kAdd, "FUNC_MACRO_ADD"},
    {MacroPage::kDelete, "FUNC_MACRO_DELETE"},
    {MacroPage::kRecord, "FUNC_MACRO_RECORD"},
    {MacroPage::kTop, "FUNC_MACRO_UP_TOP"},
    {MacroPage::kUp, "FUNC_MACRO_UP"},
    {MacroPage::kDown, "FUNC_MACRO_DOWN"},
    {MacroPage::kBottom, "FUNC_MACRO_DOWN_BOTTOM"},
    {MacroPage::kDeleteAction, "FUNC_MACRO_DELETE2"},
    {MacroPage::kClearActions, "FUNC_MACRO_CLEAR"},
};

}  // namespace

// Builds the widgets as children of the dialog, which therefore owns them; the page keeps plain
// pointers. capture_ receives two callbacks that pass key events to the model's recorder, but is
// not installed yet. Registering as listener comes last, when the widgets that the notifications
// touch exist.
MacroPage::MacroPage(QWidget* dialog, editing::MacroEditor& editor, platform::TextLookup text)
    : dialog_(dialog),
      editor_(editor),
      text_(std::move(text)),
      capture_([this](int code, uint32_t msg,
                      uint32_t vk) { return editor_.recorder().lowLevelHook(code, msg, vk); },
               [this](int code, uint32_t vk, uint32_t lParam) {
                   return editor_.recorder().threadHook(code, vk, lParam);
               }) {
    for (const PageButton& b : kButtons) {
        auto* button = new SkinButton(dialog);
        button->setObjectName(b.layoutKey);
        // Copies the id into the lambda, since the loop variable b is gone by the time of a click.
        connect(button, &QAbstractButton::clicked, this, [this, id = b.id] { command(id); });
        buttons_[b.id] = button;
        // setVisible() walks this list, so a widget left out of it would stay on screen when the
        // page is hidden.
        widgets_.push_back(button);
    }
    nameLabel_ = new ColourLabel(dialog);
    cyclesLabel_ = new ColourLabel(dialog);
    recordDelayLabel_ = new ColourLabel(dialog);
    for (ColourLabel* label : {nameLabel_, cyclesLabel_, recordDelayLabel_}) {
        label->setTextColour(kLabelColour);
        widgets_.push_back(label);
    }
    nameLabel_->setObjectName("MARCO_NAME_SETTING");
    cyclesLabel_->setObjectName("FUNC_MACRO_CYCLES_PROMPT");
    recordDelayLabel_->setObjectName("FUNC_MACRO_RECORD_DELAY2");

    nameCombo_ = new QComboBox(dialog);
    nameCombo_->setObjectName("FUNC_MACRO_LIST");
    nameCombo_->setEditable(true);
    // Enter in the edit must not add an entry: the entries mirror the model's macros one for one,
    // and their indexes go to selectMacro().
    nameCombo_->setInsertPolicy(QComboBox::NoInsert);
    nameCombo_->setStyleSheet(kFieldStyle);
    connect(nameCombo_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // An index of -1 means that no entry is selected, so there is no macro to pass on.
        if (!updating_ && index >= 0) {
            editor_.selectMacro(index);
        }
    });
    // textEdited fires for typing but not for setText(), so putting the text back below does not
    // rename the macro a second time.
    connect(nameCombo_->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& typed) {
        // The name changes with every keystroke; the field keeps what was typed.
        QLineEdit* edit = nameCombo_->lineEdit();
        // Read before the rename, because a notification from the model can rewrite the field
        // through syncCombo(), and setText() moves the cursor to the end.
        const int cursor = edit->cursorPosition();
        editor_.renameCurrent(typed.toStdString());
        if (edit->text() != typed) {
            edit->setText(typed);
            edit->setCursorPosition(cursor);
        }
    });
    widgets_.push_back(nameCombo_);

    actions_ = new ReportTable(dialog);
    actions_->setObjectName("FUNC_MACRO_LIST2");
    actions_->setStyleSheet(kListStyle);
    actions_->setEditingEnabled(true);
    actions_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    actions_->verticalHeader()->setDefaultSectionSize(22);
    // The last column takes the width left over, so the width layout() gives the delay column is
    // just a starting value.
    actions_->horizontalHeader()->setStretchLastSection(true);
    actions_->setBeginEdit(
        [this](int row, int column, unsigned) { return beginEdit(row, column); });
    actions_->setEndEdit(
        [this](int row, int column, const QString& t) { return endEdit(row, column, t); });
    // Rebuilding, moving or selecting rows on behalf of the model can fire this signal too;
    // updating_ keeps that from going back as a user's choice. An empty selection is passed on as
    // -1.
    connect(actions_, &QTableWidget::itemSelectionChanged, this, [this] {
        if (!updating_) {
            const auto rows = actions_->selectionModel()->selectedRows();
            editor_.selectAction(rows.isEmpty() ? -1 : rows.first().row());
        }
    });
    widgets_.push_back(actions_);

    cycles_ = new QLineEdit(dialog);
    cycles_->setObjectName("FUNC_MACRO_CYCLES");
    cycles_->setStyleSheet(kFieldStyle);
    cycles_->setAlignment(Qt::AlignCenter);
    // editCycles() returns the text the field should show, which replaces the typed text where the
    // two differ. setText() does not emit textEdited, so the correction does not run this handler
    // again.
    connect(cycles_, &QLineEdit::textEdited, this, [this](const QString& typed) {
        const QString normal = QString::fromStdString(editor_.editCycles(typed.toStdString()));
        if (normal != typed) {
            cycles_->setText(normal);
        }
    });
    widgets_.push_back(cycles_);

    recordDelay_ = new QCheckBox(dialog);
    recordDelay_->setObjectName("FUNC_MACRO_RECORD_DELAY");
    recordDelay_->setStyleSheet(kCheckStyle);
    connect(recordDelay_, &QCheckBox::toggled, this, [this](bool on) {
        if (!updating_) {
            editor_.setRecordDelay(on);
        }
    });
    widgets_.push_back(recordDelay_);

    // A name's position in keyNames_ is its list code: beginEdit() preselects by it and endEdit()
    // turns the chosen name back into it. Sorting or filtering this list would assign the wrong
    // keys.
    for (int list = 0; list < keys::kPlainListLength; ++list) {
        keyNames_ << QString::fromStdString(keys::listEntryNameOf(uint16_t(list), text_));
    }
    editor_.setListener(this);
}

// Removes the capture first, so that its callbacks stop before the page goes, then detaches from
// the model, which would otherwise notify a destroyed listener.
MacroPage::~MacroPage() {
    capture_.remove();
    editor_.setListener(nullptr);
}

// Without a lookup the key itself is returned, so a caption shows its key instead of an empty
// lookup being called.
QString MacroPage::text(const char* key) const {
    return QString::fromStdString(text_ ? text_(key) : std::string(key));
}

// Uses find() because [] would insert a null entry for an unknown id; such an id gives null here.
SkinButton* MacroPage::button(int id) const {
    auto it = buttons_.find(id);
    return it == buttons_.end() ? nullptr : it->second;
}

// Can run again with another skin: geometry and picture origins are set anew, while the table
// columns are created just once.
void MacroPage::layout(const app::SkinLayout& skin) {
    for (const PageButton& b : kButtons) {
        const app::ControlPlacement p = skin.skinnedButton(b.layoutKey);
        SkinButton* button = buttons_[b.id];
        button->setGeometry(p.x, p.y, p.w, p.h);
        button->setPictureOrigin(QPoint(p.pictureX, p.pictureY));
    }
    const auto place = [&](QWidget* w, const char* key) {
        const app::ControlPlacement p = skin.plainControl(key);
        w->setGeometry(p.x, p.y, p.w, p.h);
    };
    place(nameLabel_, "MARCO_NAME_SETTING");
    place(nameCombo_, "FUNC_MACRO_LIST");
    place(actions_, "FUNC_MACRO_LIST2");
    place(recordDelay_, "FUNC_MACRO_RECORD_DELAY");
    place(recordDelayLabel_, "FUNC_MACRO_RECORD_DELAY2");
    place(cyclesLabel_, "FUNC_MACRO_CYCLES_PROMPT");
    place(cycles_, "FUNC_MACRO_CYCLES");
    // The columns start with blank titles and widths of 83, 63 and 63. Without this check a second
    // layout would add three more.
    if (actions_->columnCount() == 0) {
        const int width = 63;
        actions_->insertColumn(0, QString(), Qt::AlignLeft, width + 20);
        actions_->insertColumn(1, QString(), Qt::AlignLeft, width);
        actions_->insertColumn(2, QString(), Qt::AlignLeft, width);
    }
}

void MacroPage::refreshTexts() {
    const struct {
        int id;
        const char* caption;
        const char* tooltip;
    } captions[] = {{kTop, "A_TOP", "A_TOP"},
                    {kUp, "A_UP", "A_UP"},
                    {kDown, "A_DOWN", "A_DOWN"},
                    {kBottom, "A_BOTTOM", "A_BOTTOM"},
                    {kDeleteAction, "A_DELETE", "A_DELETE"},
                    {kClearActions, "A_CLEAR", "A_CLEAR"}};
    for (const auto& c : captions) {
        SkinButton* b = buttons_[c.id];
        b->setText(text(c.caption));
        b->setCaptionStyle(9);
        b->setTooltipText(text(c.tooltip), true);
    }
    SkinButton* record = buttons_[kRecord];
    // Chosen from the model's state, so refreshing the texts during a recording keeps the stop
    // caption.
    record->setText(text(editor_.recording() ? "MACRO_ACTION_STOP_RECORD" : "MACRO_ACTION_RECORD"));
    record->setCaptionStyle(10);
    record->setTooltipText(text("A_RECORD"), true);
    nameLabel_->setText(text("MACRO_NAME_SETTING"));
    cyclesLabel_->setText(text("MACRO_CYCLES"));
    recordDelayLabel_->setText(text("RECORD_DELAY"));
    // Names for screen readers (and the tooltips of the two icon buttons).
    cycles_->setAccessibleName(text("MACRO_CYCLES"));
    nameCombo_->setAccessibleName(text("MACRO_NAME_SETTING"));
    recordDelay_->setAccessibleName(text("RECORD_DELAY"));
    actions_->setAccessibleName(text("MACRO_EDIT_TISHI"));
    buttons_[kAdd]->setTooltipText(text("MACRO_ACC_ADD"), true);
    buttons_[kAdd]->setName(text("MACRO_ACC_ADD"));
    buttons_[kDelete]->setTooltipText(text("MACRO_ACC_DELETE"), true);
    buttons_[kDelete]->setName(text("MACRO_ACC_DELETE"));
    // The header items exist once layout() has made the columns; before that
    // horizontalHeaderItem() would return null.
    if (actions_->columnCount() == 3) {
        const char* titles[] = {"MACRO_KEYS_TISHI", "MACRO_ACTION_TISHI", "MACRO_DELAY_MS"};
        for (int c = 0; c < 3; ++c) {
            actions_->horizontalHeaderItem(c)->setText(text(titles[c]));
        }
    }
}

void MacroPage::setVisible(bool on) {
    for (QWidget* w : widgets_) {
        w->setVisible(on);
    }
}

// Runs a button's action on the model and edits no table or combo content itself; that follows
// through the listener methods. Unknown ids are ignored.
void MacroPage::command(int id) {
    switch (id) {
        case kAdd:
            editor_.addMacro();
            break;
        case kDelete:
            editor_.deleteMacro();
            break;
        case kRecord:
            editor_.toggleRecording();
            break;
        case kDeleteAction:
            editor_.deleteAction();
            break;
        case kClearActions:
            editor_.clearActions();
            break;
        case kTop:
        case kUp:
        case kDown:
        case kBottom: {
            const editing::ActionMove moves[] = {editing::ActionMove::Top, editing::ActionMove::Up,
                                                 editing::ActionMove::Down,
                                                 editing::ActionMove::Bottom};
            // The four ids run from 1023 to 1026 in the same order as moves, so kBottom gives 1026
            // - 1023 = 3, which is ActionMove::Bottom. Renumbering the ids or reordering the array
            // would break the match.
            editor_.moveAction(moves[id - kTop]);
            // Gives the focus to the list, so that the next key press acts on the actions and not
            // on the button just clicked.
            actions_->setFocus();
            break;
        }
        default:
            break;
    }
}

// Brings the entries and the selection in line with the model without losing a name being typed.
// Text and cursor are saved first, since clear(), setItemText() and setCurrentIndex() can rewrite
// the edit. They are put back if the edit has the focus; otherwise the model's name is shown. With
// no current macro the edit is emptied in either case.
void MacroPage::syncCombo() {
    updating_ = true;
    // Silences currentIndexChanged, so that neither clear() nor setCurrentIndex() reaches
    // selectMacro().
    const QSignalBlocker block(nameCombo_);
    QLineEdit* edit = nameCombo_->lineEdit();
    const QString typed = edit->text();
    const int cursor = edit->cursorPosition();
    const bool typing = edit->hasFocus();
    const int n = editor_.macroCount();
    if (nameCombo_->count() != n) {
        nameCombo_->clear();
        for (int i = 0; i < n; ++i) {
            nameCombo_->addItem(QString::fromStdString(editor_.macroName(i)));
        }
    } else {
        // With an unchanged count the entries are corrected in place, so renaming by keystroke
        // does not rebuild the list under the user. Comparing each position also covers macros
        // that changed places.
        for (int i = 0; i < n; ++i) {
            const QString name = QString::fromStdString(editor_.macroName(i));
            if (nameCombo_->itemText(i) != name) {
                nameCombo_->setItemText(i, name);
            }
        }
    }
    nameCombo_->setCurrentIndex(editor_.currentPosition());
    if (editor_.currentPosition() < 0) {
        edit->clear();
    } else if (typing) {
        edit->setText(typed);
        edit->setCursorPosition(cursor);
    } else {
        edit->setText(QString::fromStdString(editor_.macroName(editor_.currentPosition())));
    }
    updating_ = false;
}

// Recording and the action commands need a current macro. Adding, deleting and choosing macros are
// off during a recording, so these controls cannot switch away from the macro being recorded. The
// record button does not depend on the recording state, because it is also the button that stops
// it.
void MacroPage::updateButtons() {
    const bool current = editor_.hasCurrent();
    for (int id : {kRecord, kDeleteAction, kClearActions, kTop, kUp, kDown, kBottom}) {
        buttons_[id]->setEnabled(current);
    }
    const bool recording = editor_.recording();
    buttons_[kAdd]->setEnabled(!recording);
    buttons_[kDelete]->setEnabled(!recording);
    nameCombo_->setEnabled(!recording);
}

// Rewrites the three cells of a row from the model, so the model must already hold an action at
// that index. The first two columns are greyed; the delay keeps the table's own colour.
void MacroPage::fillRow(int row) {
    const macros::MacroEvent& e = editor_.action(row);
    actions_->setCellText(row, 0, QString::fromStdString(editor_.actionKeyName(row)));
    actions_->setCellText(row, 1, QString::fromUtf8(editing::MacroEditor::arrowOf(e.state)));
    actions_->setCellText(row, 2, QString::number(e.delay));
    actions_->setCellTextColour(row, 0, kGreyText);
    actions_->setCellTextColour(row, 1, kGreyText);
}

void MacroPage::macroListChanged() {
    syncCombo();
    updateButtons();
}

// Rebuilds the table from nothing. Going through zero rows discards the old cells, so each row of
// the new list gets fresh items before fillRow() writes to it.
void MacroPage::actionsReset() {
    updating_ = true;
    actions_->setRowCount(0);
    const int n = editor_.actionCount();
    actions_->setRowCount(n);
    for (int row = 0; row < n; ++row) {
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem();
            // Leaves out ItemIsEditable, so Qt's own edit triggers do not open an editor on these
            // cells; edits go through beginEdit() and endEdit().
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            actions_->setItem(row, c, item);
        }
        fillRow(row);
    }
    updating_ = false;
    // setText() does not emit textEdited, so showing the count is not taken for an edit. Without a
    // current macro the field is blank.
    cycles_->setText(editor_.hasCurrent() ? QString::fromStdString(editor_.cyclesText())
                                          : QString());
    {
        // updating_ is already down here, so without the blocker a changed check state would call
        // setRecordDelay().
        const QSignalBlocker block(recordDelay_);
        recordDelay_->setChecked(editor_.recordDelay());
    }
    updateButtons();
}

// The model must hold the new action before it notifies, because fillRow() reads the action back
// by the same index.
void MacroPage::actionInserted(int row) {
    updating_ = true;
    actions_->insertRow(row, QString());
    fillRow(row);
    updating_ = false;
}

// Needs no guard, as new cell text leaves the selection alone.
void MacroPage::actionChanged(int row) {
    fillRow(row);
}

// Removing a selected row changes the table's selection; the guard keeps that from reaching
// selectAction(), since the model reports its own choice through actionSelected().
void MacroPage::actionRemoved(int row) {
    updating_ = true;
    actions_->removeRow(row);
    updating_ = false;
}

void MacroPage::actionMoved(int from, int to) {
    updating_ = true;
    actions_->moveRow(from, to);
    updating_ = false;
}

// Shows the model's selection, where a negative row means none. The guard stops selectRow() and
// clearSelection() from echoing it back to the model.
void MacroPage::actionSelected(int row) {
    updating_ = true;
    if (row >= 0) {
        actions_->selectRow(row);
        actions_->scrollToItem(actions_->item(row, 0));
    } else {
        actions_->clearSelection();
    }
    updating_ = false;
}

// Follows the model and not the click on the button, so however a recording ends, the same
// notification restores the button and removes the capture.
void MacroPage::recordingChanged(bool on) {
    SkinButton* record = buttons_[kRecord];
    record->setText(text(on ? "MACRO_ACTION_STOP_RECORD" : "MACRO_ACTION_RECORD"));
    record->setMarked(on);
    if (on) {
        capture_.install();
    } else {
        capture_.remove();
    }
    updateButtons();
}

// Prepares the editor for a cell and returns the flags for the table's text edit: digits only for
// a delay, otherwise 0. Key and direction use a drop-down in place of typed text. A row outside
// the model's list is refused before action() is called with it.
unsigned MacroPage::beginEdit(int row, int column) {
    if (row < 0 || row >= editor_.actionCount()) {
        return 0;
    }
    const macros::MacroEvent& e = editor_.action(row);
    switch (column) {
        case 0: {
            // The list takes the edit once this returns; the drop-down follows at once.
            const uint16_t list = keys::listCodeFromKeyCode(e.code);
            // A key outside the plain list has no entry in keyNames_, and -1 says so.
            const int current = list < keys::kPlainListLength ? int(list) : -1;
            QTimer::singleShot(0, actions_,
                               [this, current] { actions_->placeDropDown(keyNames_, current); });
            return 0;
        }
        case 1: {
            const int current = e.state == macros::kRelease ? 1 : 0;
            // Deferred for the same reason as the key list. Press is entry 0 and release entry 1,
            // so current must follow the order of the two arrows given here.
            QTimer::singleShot(0, actions_, [this, current] {
                actions_->placeDropDown({QString::fromUtf8(editing::kPressArrow),
                                         QString::fromUtf8(editing::kReleaseArrow)},
                                        current);
            });
            return 0;
        }
        case 2:
            editor_.beginDelayEdit();
            return ReportTable::kDigitsOnly;
        default:
            editor_.editOtherColumn();
            return 0;
    }
}

bool MacroPage::endEdit(int row, int column, const QString& typed) {
    // Checked again, because the list can have changed since the edit began.
    if (row < 0 || row >= editor_.actionCount()) {
        return false;
    }
    switch (column) {
        case 0:
            // Turns the name back into its list code: the name at position 5 gives 5, and text
            // that is no key name gives -1.
            editor_.setActionKey(row, static_cast<int>(keyNames_.indexOf(typed)));
            break;
        case 1:
            // Text other than the release arrow is stored as a press.
            editor_.setActionState(row, typed == QString::fromUtf8(editing::kReleaseArrow)
                                            ? macros::kRelease
                                            : macros::kPress);
            break;
        case 2:
            editor_.setActionDelayText(row, typed.toStdString());
            break;
        default:
            break;
    }
    return false;  // the model's listener redraws the row
}

}  // namespace qm::ui
