/*
 * Shows the rows of profiles::ProfileManager in a table and turns clicks, checks and selections
 * into calls on that model. The way back is sync(), installed as the model's listener, which
 * brings rows, check mark, selection and button states in line with the model. While sync() writes
 * to the table, syncing_ is set so that the table's own signals are not taken for user input.
 * openDialog() loads the skin, places the controls and opens the model before the window is shown;
 * accept() and reject() finish the model first and the window second. attachProfileWindows()
 * creates the dialog and connects it to the main window through hooks.
 */
#include "ui/ProfileManagerDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>

#include "app/SkinLayout.h"
#include "ui/FileFilters.h"
#include "ui/FirmwareUpdateDialog.h"
#include "ui/MainWindow.h"
#include "ui/ProfileMenu.h"
#include "ui/ReportTable.h"

namespace qm::ui {

namespace {

// Dark list on the dark skin: grid lines, the accent for the check marks.
const char* const kListStyle = R"(
QTableWidget {
    background: #101216; color: #d7dbe1; border: none;
    gridline-color: #262a31; font-size: 9pt;
    selection-background-color: #3b2a12; selection-color: #ffffff;
}
QHeaderView::section {
    background: #1b1e23; color: #9aa1ab; border: none;
    border-right: 1px solid #262a31; border-bottom: 1px solid #30343b;
    padding: 3px 6px; font-size: 9pt;
}
QTableWidget::indicator {
    width: 13px; height: 13px; border-radius: 7px; margin-left: 8px;
    border: 1px solid #5a606b; background: #1b1d21;
}
QTableWidget::indicator:checked { border: 1px solid #ff9a2e; background: #ff8a00; }
QScrollBar:vertical { background: #15171b; width: 10px; margin: 0; }
QScrollBar::handle:vertical { background: #3a3f47; border-radius: 4px; min-height: 20px; }
QScrollBar::add-line, QScrollBar::sub-line { height: 0; }
)";

}  // namespace

// Runs the dialog to its end before returning, so the caller gets either one path or an empty
// string. Cancelling and accepting without a file give the same empty result.
QString chooseWithFileDialog(QWidget* parent, const FileRequest& request) {
    QFileDialog dialog(parent);
    dialog.setNameFilter(request.filter);
    dialog.setNameFilters(request.filter.split(";;"));
    if (request.kind == FileRequest::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(request.defaultSuffix);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    const QFileInfo initial(request.initialPath);
    if (initial.isDir()) {
        dialog.setDirectory(initial.filePath());
    } else {
        dialog.setDirectory(initial.path());
        // "*.qmp" names the files to show, not a file to suggest.
        if (!initial.fileName().contains('*')) {
            dialog.selectFile(initial.fileName());
        }
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return QString();
    }
    return dialog.selectedFiles().first();
}

ProfileManagerDialog::ProfileManagerDialog(MainWindow& window)
    : SkinnedDialog(kResourceId, &window,
                    QString::fromStdString(window.context().paths.profileSkinFile),
                    QString::fromStdString(window.context().paths.skinFolder)),
      window_(window),
      model_(
          std::make_unique<profiles::ProfileManager>(window.session(), window.context().settings)) {
    setObjectName("profileManager");
    // Capturing this is sound here because the dialog owns the model through model_, so the
    // callback goes away with the dialog.
    model_->setListener([this] { sync(); });
    // After Apply the main window rebuilds everything from the keyboard as on its
    // profile notification: document, profile buttons and lighting.
    model_->setReload([this] { window_.controller().reloadActiveProfile(); });

    list_ = new ReportTable(this);
    list_->setObjectName("PROGRAM_LIST");
    // Check mark, name, what Apply does with the row, where the file is.
    list_->insertColumn(0, QString(), Qt::AlignLeft, 46);
    // Column 1 also carries the row's file path as hidden user data, which sync() reads to
    // recognise the row. The four widths are starting values: the last column stretches to fill
    // what is left.
    list_->insertColumn(1, QString(), Qt::AlignLeft, 90);
    list_->insertColumn(2, QString(), Qt::AlignLeft, 176);
    list_->insertColumn(3, QString(), Qt::AlignLeft, 120);
    list_->setCheckMode(ReportTable::SingleChoice);
    list_->setShowGrid(true);
    list_->setTextElideMode(Qt::ElideMiddle);
    list_->horizontalHeader()->setStretchLastSection(true);
    list_->verticalHeader()->setDefaultSectionSize(24);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setStyleSheet(kListStyle);
    // sync() sets check marks itself. Without the syncing_ test those changes would be sent back
    // to the model as if the user had made them.
    list_->setCheckChanged([this](int row) {
        if (syncing_) {
            return;
        }
        // Checking a row first clears the others; those clearings are not the
        // user taking the check away, so only a list left without any check is.
        if (list_->isChecked(row)) {
            model_->check(row, true);
        } else if (list_->firstRowWith(ReportTable::Checked) < 0) {
            model_->check(row, false);
        }
    });
    // With nothing selected, firstRowWith() gives a negative number and the model is told that, so
    // its selection is cleared along with the table's.
    connect(list_, &QTableWidget::itemSelectionChanged, this, [this] {
        if (!syncing_) {
            model_->select(list_->firstRowWith(ReportTable::Selected));
        }
    });

    // Each id is paired with the key of its place in the skin layout. All six buttons end in
    // command(), so calling that with an id does the same as a click.
    addSkinButtons({{kAdd, "FUNC_ADD"},
                    {kLoad, "FUNC_LOAD"},
                    {kDelete, "FUNC_DELETE"},
                    {kOk, "CONTROL_OK"},
                    {kCancel, "CONTROL_CANCEL"},
                    {kApply, "CONTROL2_APPLY"}},
                   [this](int id) { command(id); });
    // Has to come after the columns and buttons are made, since it writes to the header items and
    // buttons without testing for null.
    showTexts();
}

ProfileManagerDialog::~ProfileManagerDialog() = default;

bool ProfileManagerDialog::loadSkin() {
    // The down picture is also the disabled look.
    return loadButtonLooks(
        {"Profile_normal.jpg", "Profile_over.jpg", "Profile_down.jpg", "Profile_down.jpg"});
}

void ProfileManagerDialog::placeControls() {
    const app::SkinLayout skin(skinIni().toStdString());
    placeInsideWell(list_, skin, "PROGRAM_LIST");
    placeSkinButtons(skin);
}

// A second call while the model is open only brings the window to the front. Skin, layout and
// model are left alone, so choices not yet applied survive.
void ProfileManagerDialog::openDialog() {
    if (model_->isOpen()) {
        raise();
        activateWindow();
        return;
    }
    if (!loadSkin()) {
        exitForMissingSkin(skinError());
    }
    placeControls();
    showTexts();
    closing_ = false;
    // The model's open state is what the test at the top, accept() and the removal hook go by, so
    // it is set before the window can be used.
    model_->open();
    // Qt takes a new modality into account only when a window is shown, so this must stay before
    // show(). As show() returns at once, the caller goes on while the dialog is up.
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
}

// Runs in the constructor and again on each real opening, so a language changed in between appears
// the next time the dialog opens.
void ProfileManagerDialog::showTexts() {
    const app::Language& language = window_.context().language;
    const auto text = [&language](const char* key) {
        return QString::fromStdString(language.text(key));
    };
    setWindowTitle(text("PROFILE_MANAGER_TITLE"));
    // The order must match the columns inserted in the constructor, because the index alone links
    // a key to its column.
    const char* const columns[4] = {"PROFILE_COLUMN_ACTIVE", "PROFILE_COLUMN_NAME",
                                    "PROFILE_COLUMN_ON_APPLY", "PROFILE_COLUMN_FOLDER"};
    for (int c = 0; c < 4; ++c) {
        list_->horizontalHeaderItem(c)->setText(text(columns[c]));
    }
    list_->setAccessibleName(text("PROFILE_MANAGER_TITLE"));
    // These buttons carry their labels in the pictures: the tooltip names them
    // for the mouse and for screen readers.
    const struct {
        int id;
        const char* key;
    } names[] = {{kAdd, "PROFILE_ACC_NEW"},       {kLoad, "PROFILE_ACC_OPEN"},
                 {kDelete, "PROFILE_ACC_REMOVE"}, {kOk, "PROFILE_OK"},
                 {kCancel, "PROFILE_CANCLE"},     {kApply, "PROFILE_APPLY"}};
    for (const auto& n : names) {
        skinButton(n.id)->setTooltipText(text(n.key), true);
        skinButton(n.id)->setName(text(n.key));
    }
}

// Throws all rows away and fills the table in model order, so that a table row number can be used
// directly as a model row number. Check mark and selection are lost with the old rows; sync() puts
// them back right after the call.
void ProfileManagerDialog::rebuildRows() {
    const auto& rows = model_->rows();
    const app::Language& language = window_.context().language;
    list_->setRowCount(0);
    for (size_t i = 0; i < rows.size(); ++i) {
        const int r = list_->insertRow(static_cast<int>(i), QString());
        // A negative onboardProfile marks a row that is only a file. Such a row shows its folder,
        // and its tooltip adds the full path.
        const bool onboard = rows[i].onboardProfile >= 0;
        const QString effect = QString::fromStdString(model_->applyEffect(r));
        list_->setCellText(r, 1, QString::fromStdString(model_->label(r)));
        list_->setCellText(r, 2, effect);
        // The onboard rows live in the keyboard; the per-user file only mirrors them.
        list_->setCellText(r, 3,
                           onboard ? QString::fromStdString(language.text("PROFILE_ON_KEYBOARD"))
                                   : QString::fromStdString(rows[i].folder()));
        const QString tip = onboard ? effect : QString::fromStdString(rows[i].path) + "\n" + effect;
        for (int c = 0; c < 4; ++c) {
            list_->item(r, c)->setToolTip(tip);
        }
        // This is the value sync() compares with the model's paths to decide whether the rows
        // still match.
        list_->item(r, 1)->setData(Qt::UserRole, QString::fromStdString(rows[i].path));
    }
}

// Rows are rebuilt only when their number or the order of their paths differs from the model;
// otherwise the existing items stay. Check, selection and buttons are brought up to date in either
// case. syncing_ must stay set until the last table change, because those changes raise the
// signals the constructor listens to.
void ProfileManagerDialog::sync() {
    syncing_ = true;
    const auto& rows = model_->rows();
    bool same = list_->rowCount() == static_cast<int>(rows.size());
    for (int r = 0; same && r < list_->rowCount(); ++r) {
        same = list_->item(r, 1) != nullptr && list_->item(r, 1)->data(Qt::UserRole).toString() ==
                                                   QString::fromStdString(rows[r].path);
    }
    if (!same) {
        rebuildRows();
    }
    // Goes over every row, so a checkedRow() of -1 matches none and clears a mark left over. Only
    // rows that differ are written.
    for (int r = 0; r < list_->rowCount(); ++r) {
        const bool checked = r == model_->checkedRow();
        if (list_->isChecked(r) != checked) {
            list_->setChecked(r, checked);
        }
    }
    const int selected = model_->selectedRow();
    if (list_->firstRowWith(ReportTable::Selected) != selected) {
        list_->selectRow(selected);
    }
    // The skin has the first say: the model can disable a button the skin allows, but not enable
    // one it has turned off. A property never set reads as false and keeps the button disabled.
    const auto skinEnabled = [this](int id) {
        return skinButton(id)->property("skinEnabled").toBool();
    };
    skinButton(kApply)->setEnabled(skinEnabled(kApply) && model_->changed());
    skinButton(kDelete)->setEnabled(skinEnabled(kDelete) && model_->canRemove(selected));
    syncing_ = false;
}

void ProfileManagerDialog::command(int id) {
    switch (id) {
        // The chooser can be replaced through setFileChooser(), so the suffix is checked here too.
        // "work" becomes "work.qmp", while "work.v2" already has a suffix and stays. An empty path
        // from a cancelled choice gets no suffix and is passed to add() as it is.
        case kAdd: {
            QString path = chooser_(
                this, {FileRequest::Save, QString::fromStdString(model_->newProfileInitialPath()),
                       profileFileFilter(window_.context().language), QStringLiteral("qmp")});
            if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty()) {
                path += QStringLiteral(".qmp");
            }
            model_->add(path.toStdString());
            break;
        }
        // No suffix is added here, since the path should name an existing file exactly. As with
        // adding, an empty path reaches the model.
        case kLoad: {
            const QString path = chooser_(
                this, {FileRequest::Open, QString::fromStdString(model_->loadInitialPath()),
                       profileFileFilter(window_.context().language), QStringLiteral("qmp")});
            model_->load(path.toStdString());
            break;
        }
        case kDelete:
            model_->remove();
            break;
        case kApply:
            model_->apply();
            break;
        case kOk:
            accept();
            break;
        case kCancel:
            reject();
            break;
        default:
            break;
    }
}

// ok() is called only while the model is open; a late accept on a closed model just closes the
// window and applies nothing.
void ProfileManagerDialog::accept() {
    if (!model_->isOpen()) {
        SkinnedDialog::accept();
        return;
    }
    model_->ok();
    SkinnedDialog::accept();
}

// Also reached from the removal hook, not only from the Cancel button, so cancel() is the one
// place where pending choices are given up.
void ProfileManagerDialog::reject() {
    model_->cancel();
    SkinnedDialog::reject();
}

// F1 and Enter stop here and do not reach the base class; every other key keeps its usual dialog
// behaviour.
void ProfileManagerDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        window_.openHelp();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();  // no default button: Enter neither applies nor closes
        return;
    }
    SkinnedDialog::keyPressEvent(event);
}

// Meant to be called once per window: a second call would create another dialog and add a second
// removal entry, while the other hooks would simply be replaced. The window is the dialog's parent
// and deletes it; the hooks hold a QPointer by value, so one that runs after that does nothing or
// answers false.
void attachProfileWindows(MainWindow& window) {
    QPointer<ProfileManagerDialog> dialog = new ProfileManagerDialog(window);
    DialogHooks& hooks = window.hooks();
    hooks.openProfileManager = [dialog] {
        if (dialog) {
            dialog->openDialog();
        }
    };
    hooks.profileManagerHasUnappliedChanges = [dialog] {
        return dialog && dialog->model().hasUnappliedChanges();
    };
    hooks.profileManagerSelect = [dialog](int index) {
        if (dialog) {
            dialog->model().selectProfile(index);
        }
    };
    // The open test keeps a removal from running Cancel on a dialog that is not in use.
    hooks.closeOnRemoval.push_back([dialog] {
        if (dialog && dialog->model().isOpen()) {
            dialog->reject();
        }
    });
    attachProfileMenu(window);
    attachUpdateDialog(window);
}

}  // namespace qm::ui
