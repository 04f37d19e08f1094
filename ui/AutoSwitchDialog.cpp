/*
 * Lets the user edit which profile goes with which application, and saves each change at once. An
 * edit goes from a widget to a call on the service's store, and its result to finishEdit, which
 * makes the service reload and then refills the widgets through showSettings. The widgets
 * therefore mirror the service's settings and are no second copy to save on closing. Filling them
 * fires the same signals as a user's edit, so showing_ is set meanwhile to keep the handlers
 * quiet. The dialog is built once, and openDialog loads the skin and brings the contents up to
 * date before showing it.
 */
#include "ui/AutoSwitchDialog.h"

#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>
#include <algorithm>

#include "app/SkinLayout.h"
#include "platform/TextFormat.h"
#include "ui/AutoSwitchService.h"
#include "ui/ColourLabel.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowIds.h"
#include "ui/SkinButton.h"

namespace qm::ui {

namespace {

constexpr uint32_t kLabelColour = 0xD2CCC8;

// Names under which a window can be matched, for the picker: the app_id and
// both WM_CLASS names, as the rules compare them.
void addNamesOf(const autoswitch::ActiveWindow& window, QStringList& names) {
    // The three names are often equal or differ only in case. The first spelling wins: "Editor" as
    // app_id and "editor" as class leave just "Editor" in the list.
    for (const std::string* name : {&window.appId, &window.windowClass, &window.instance}) {
        const QString n = QString::fromStdString(*name).trimmed();
        if (!n.isEmpty() && !names.contains(n, Qt::CaseInsensitive)) {
            names.push_back(n);
        }
    }
}

}  // namespace

AutoSwitchDialog::AutoSwitchDialog(MainWindow& window, AutoSwitchService& service)
    : SkinnedDialog(kResourceId, &window,
                    QString::fromStdString(window.context().paths.autoSwitchSkinFile),
                    QString::fromStdString(window.context().paths.skinFolder)),
      window_(window),
      service_(service) {
    setObjectName("autoSwitchDialog");
    enabled_ = new QCheckBox(this);
    enabled_->setObjectName("AUTO_ENABLED");
    // toggled also fires when showSettings calls setChecked; without the showing_ test, displaying
    // the settings would write them back to the store.
    connect(enabled_, &QCheckBox::toggled, this, [this](bool on) {
        if (!showing_) {
            finishEdit(autoswitch::setEnabled(service_.store(), on));
        }
    });
    backend_ = new ColourLabel(this);
    backend_->setObjectName("AUTO_BACKEND");
    backend_->setWordWrap(true);
    defaultLabel_ = new ColourLabel(this);
    defaultLabel_->setObjectName("AUTO_DEFAULT_LABEL");
    default_ = new QComboBox(this);
    default_->setObjectName("AUTO_DEFAULT");
    defaultLabel_->setBuddy(default_);
    // Index 0 leaves the profile as it is; 1..3 are the profiles.
    connect(default_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!showing_ && index >= 0) {
            finishEdit(autoswitch::setDefaultProfile(service_.store(), index));
        }
    });
    rules_ = new QTableWidget(0, 2, this);
    rules_->setObjectName("AUTO_RULES");
    rules_->setSelectionBehavior(QAbstractItemView::SelectRows);
    rules_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The application name in a row is read-only; to change it, the rule is removed and added
    // again. Only the profile can be changed in place, through the drop-down in column 1.
    rules_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table for the rows' drop-downs, not from cell to cell.
    rules_->setTabKeyNavigation(false);
    rules_->verticalHeader()->hide();
    rules_->verticalHeader()->setDefaultSectionSize(26);
    rules_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    rules_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    rules_->setColumnWidth(1, 130);
    rules_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    name_ = new QComboBox(this);
    name_->setObjectName("AUTO_NAME");
    name_->setEditable(true);
    // Enter in the field must not put the typed text into the list, which holds only names taken
    // from open windows.
    name_->setInsertPolicy(QComboBox::NoInsert);
    name_->lineEdit()->setMaxLength(int(autoswitch::kMaxApplicationName));
    hint_ = new ColourLabel(this);
    hint_->setObjectName("AUTO_HINT");
    for (ColourLabel* label : {backend_, defaultLabel_, hint_}) {
        label->setFontSize(9);
        label->setTextColour(kLabelColour);
    }
    // The buttons must exist before showTexts runs below, because it looks each one up to set its
    // tooltip and name.
    addSkinButtons({{kAdd, "FUNC_ADD"}, {kRemove, "FUNC_DELETE"}, {kClose, "CONTROL_CLOSE"}},
                   [this](int id) { command(id); });
    connect(&service_, &AutoSwitchService::settingsChanged, this, &AutoSwitchDialog::showSettings);
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this,
                          [this](QWidget*, QWidget* now) { followFocus(now); });
    showTexts();
}

AutoSwitchDialog::~AutoSwitchDialog() {
    // Qt would drop this connection only in the QObject base destructor. Focus can still move
    // while the base classes tear down the child widgets, and followFocus would then run on
    // members that are already gone.
    disconnect(focusWatch_);
}

QString AutoSwitchDialog::text(const char* key) const {
    return QString::fromStdString(window_.context().language.text(key));
}

QString AutoSwitchDialog::textWith(const char* key, const QString& value) const {
    return QString::fromStdString(
        platform::formatWithText(window_.context().language.text(key), value.toStdString()));
}

// The object names set in the constructor are also the keys looked up in the skin's layout, so
// renaming a widget there loses its place here. Labels take their rectangle as given, while the
// input fields go inside a drawn well.
void AutoSwitchDialog::placeControls() {
    const app::SkinLayout skin(skinIni().toStdString());
    for (QWidget* label :
         std::initializer_list<QWidget*>{enabled_, backend_, defaultLabel_, hint_}) {
        const app::ControlPlacement p = skin.plainControl(label->objectName().toStdString());
        label->setGeometry(p.x, p.y, p.w, p.h);
    }
    for (QWidget* field : std::initializer_list<QWidget*>{default_, rules_, name_}) {
        placeInsideWell(field, skin, field->objectName().toUtf8().constData());
    }
    placeSkinButtons(skin);
}

void AutoSwitchDialog::showTexts() {
    setWindowTitle(text("AUTOSWITCH_TITLE"));
    enabled_->setText(text("AUTOSWITCH_ENABLED"));
    defaultLabel_->setText(text("AUTOSWITCH_DEFAULT"));
    // clear and addItems move the current index to -1 and then to 0. Unguarded, the 0 would be
    // saved as the default profile. The index stays at 0 afterwards, so showSettings has to
    // follow, as it does in openDialog.
    showing_ = true;
    default_->clear();
    default_->addItems(
        {text("AUTOSWITCH_LEAVE"), text("PROFILE_1"), text("PROFILE_2"), text("PROFILE_3")});
    showing_ = false;
    default_->setAccessibleName(text("AUTOSWITCH_DEFAULT"));
    rules_->setHorizontalHeaderLabels(
        {text("AUTOSWITCH_COLUMN_APPLICATION"), text("AUTOSWITCH_COLUMN_PROFILE")});
    rules_->setAccessibleName(text("AUTOSWITCH_RULES"));
    name_->setAccessibleName(text("AUTOSWITCH_NAME"));
    name_->lineEdit()->setPlaceholderText(text("AUTOSWITCH_NAME"));
    // These buttons carry their labels in the pictures: the tooltip names them
    // for the mouse and for screen readers.
    const struct {
        int id;
        const char* key;
    } names[] = {{kAdd, "AUTOSWITCH_ACC_ADD"},
                 {kRemove, "AUTOSWITCH_ACC_REMOVE"},
                 {kClose, "AUTOSWITCH_ACC_CLOSE"}};
    for (const auto& n : names) {
        skinButton(n.id)->setTooltipText(text(n.key), true);
        skinButton(n.id)->setName(text(n.key));
    }
    const autoswitch::BackendChoice& backend = service_.backend();
    // Without a backend the line gives the reason why none was chosen; otherwise it shows the
    // service's current status.
    backend_->setText(
        backend.kind == autoswitch::BackendKind::None
            ? textWith("AUTOSWITCH_NO_BACKEND", QString::fromStdString(backend.reason))
            : textWith("AUTOSWITCH_BACKEND", service_.backendStatus()));
    hint_->setText(
        text(service_.canListOpenWindows() ? "AUTOSWITCH_HINT_PICK" : "AUTOSWITCH_HINT_TYPE"));
}

// If the dialog is already open it is only brought to the front, so a half-typed name and the
// selected row are kept. Otherwise the order matters: the skin is loaded before controls are
// placed, and showTexts comes before showSettings because it resets the default drop-down.
void AutoSwitchDialog::openDialog() {
    if (isVisible()) {
        raise();
        activateWindow();
        return;
    }
    if (!loadButtonLooks({"autoswitch_normal.jpg", "autoswitch_over.jpg", "autoswitch_down.jpg",
                          "autoswitch_normal.jpg"})) {
        exitForMissingSkin(skinError());
    }
    placeControls();
    showTexts();
    showSettings();
    fillOpenApplications();
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    enabled_->setFocus(Qt::ActiveWindowFocusReason);
}

void AutoSwitchDialog::fillOpenApplications() {
    QStringList names;
    const pid_t own = ::getpid();
    for (const autoswitch::ActiveWindow& window : service_.openWindows()) {
        // The program's own windows are left out of the suggestions.
        if (window.pid != own) {
            addNamesOf(window, names);
        }
    }
    names.sort(Qt::CaseInsensitive);
    // Filling an empty combo box selects its first entry and copies it into the edit field. The
    // typed text is saved and put back, so the first open application does not appear as if the
    // user had entered it.
    const QString typed = name_->currentText();
    name_->clear();
    name_->addItems(names);
    name_->setEditText(typed);
}

void AutoSwitchDialog::showSettings() {
    const autoswitch::AutoSwitchSettings& settings = service_.settings();
    showing_ = true;
    enabled_->setChecked(settings.enabled);
    default_->setCurrentIndex(settings.defaultProfile);
    // Rows are compared one by one with the rules, by exact text and in order. A different count
    // already makes this false, so the loop never reads past the end of the rules.
    bool sameApplications = rules_->rowCount() == int(settings.rules.size());
    for (int r = 0; sameApplications && r < rules_->rowCount(); ++r) {
        sameApplications =
            rules_->item(r, 0)->text().toStdString() == settings.rules[r].application;
    }
    if (sameApplications) {
        // Only profiles changed: the drop-downs stay, and so does the focus.
        for (int r = 0; r < rules_->rowCount(); ++r) {
            // Drop-down entries count from 0 and profiles from 1, so profile 3 is entry 2. The
            // handlers add the 1 back.
            profileBoxOfRow(r)->setCurrentIndex(settings.rules[r].profile - 1);
        }
    } else {
        rebuildRows(settings);
    }
    showing_ = false;
}

// Called from showSettings with showing_ set. The selection is remembered by application name, not
// by row number, because adding or removing a rule can shift the rows. If the selected rule is
// gone, no row is selected here.
void AutoSwitchDialog::rebuildRows(const autoswitch::AutoSwitchSettings& settings) {
    const QString selected = rules_->currentRow() >= 0 && rules_->item(rules_->currentRow(), 0)
                                 ? rules_->item(rules_->currentRow(), 0)->text()
                                 : QString();
    // Going through zero rows discards the old items and drop-downs. keyboardRow_ pointed at one
    // of them, so it is reset before the new rows arrive.
    rules_->setRowCount(0);
    keyboardRow_ = -1;
    rules_->setRowCount(int(settings.rules.size()));
    for (int r = 0; r < int(settings.rules.size()); ++r) {
        const QString application = QString::fromStdString(settings.rules[r].application);
        rules_->setItem(r, 0, new QTableWidgetItem(application));
        auto* profile = new QComboBox;
        profile->addItems({text("PROFILE_1"), text("PROFILE_2"), text("PROFILE_3")});
        profile->setCurrentIndex(settings.rules[r].profile - 1);
        profile->setAccessibleName(textWith("AUTOSWITCH_RULE_PROFILE", application));
        profile->setProperty("application", application);
        // Connected after setCurrentIndex, so the initial value does not count as an edit. The
        // lambda captures the application name, which identifies the rule to the store wherever
        // its row stands.
        connect(profile, &QComboBox::currentIndexChanged, this, [this, application](int index) {
            if (!showing_ && index >= 0) {
                setRuleProfile(application, index + 1);
            }
        });
        rules_->setCellWidget(r, 1, profile);
    }
    for (int r = 0; r < rules_->rowCount(); ++r) {
        if (rules_->item(r, 0)->text() == selected) {
            rules_->setCurrentCell(r, 0);
        }
    }
    chainTabOrder();
}

// Each rebuild creates new drop-downs, which Qt would put at the end of the tab order. With two
// rules the chain runs: enabled box, default, table, drop-down 0, drop-down 1, name, Add, Remove,
// Close.
void AutoSwitchDialog::chainTabOrder() {
    std::vector<QWidget*> chain{enabled_, default_, rules_};
    for (int r = 0; r < rules_->rowCount(); ++r) {
        chain.push_back(profileBoxOfRow(r));
    }
    chain.insert(chain.end(), {name_, skinButton(kAdd), skinButton(kRemove), skinButton(kClose)});
    for (size_t i = 1; i < chain.size(); ++i) {
        setTabOrder(chain[i - 1], chain[i]);
    }
}

// Gives null if the cell holds no combo box.
QComboBox* AutoSwitchDialog::profileBoxOfRow(int row) const {
    return qobject_cast<QComboBox*>(rules_->cellWidget(row, 1));
}

void AutoSwitchDialog::followFocus(QWidget* now) {
    // Reaching a row's drop-down picks its rule, so Remove acts on what the
    // keyboard was on; the table itself taking the focus (a click, Tab) hands
    // the choice back to its own selection.
    if (now == nullptr || now->window() != this) {
        return;
    }
    if (now == rules_ || rules_->viewport() == now) {
        keyboardRow_ = -1;
    }
    // Moving on from a drop-down to the Remove button matches no row and leaves keyboardRow_ as it
    // was, so the button still knows which rule is meant.
    for (int r = 0; r < rules_->rowCount(); ++r) {
        if (profileBoxOfRow(r) == now) {
            keyboardRow_ = r;
            rules_->setCurrentCell(r, 0);
        }
    }
}

void AutoSwitchDialog::command(int id) {
    switch (id) {
        case kAdd:
            addTypedRule();
            break;
        case kRemove:
            removeSelectedRule();
            break;
        case kClose:
            reject();
            break;
        default:
            break;
    }
}

void AutoSwitchDialog::addTypedRule() {
    const QString application = name_->currentText().trimmed();
    // An empty result means the name is acceptable; otherwise the text is shown as the reason and
    // the field keeps what was typed.
    const std::string problem = autoswitch::applicationNameProblem(application.toStdString());
    if (!problem.empty()) {
        window_.prompt().message(platform::formatWithText(
            window_.context().language.text("AUTOSWITCH_BAD_NAME"), problem));
        return;
    }
    // A name that already has a rule keeps its profile; the row is shown.
    if (service_.settings().ruleFor(application.toStdString()) == nullptr) {
        // A new rule starts with profile 1, and the user picks another in its row.
        finishEdit(autoswitch::addRule(service_.store(), application.toStdString(), 1));
    }
    // finishEdit has already refilled the table, so a new rule can be found here. The field is
    // emptied only when a matching row turns up; a name that did not make it into the table stays
    // for another try.
    for (int r = 0; r < rules_->rowCount(); ++r) {
        if (rules_->item(r, 0)->text().compare(application, Qt::CaseInsensitive) == 0) {
            rules_->setCurrentCell(r, 0);
            name_->setEditText(QString());
        }
    }
}

void AutoSwitchDialog::removeSelectedRule() {
    // The row last reached by keyboard goes before the table's own current row. The range test
    // covers a remembered index that no longer fits the table.
    const int row = keyboardRow_ >= 0 && keyboardRow_ < rules_->rowCount() ? keyboardRow_
                                                                           : rules_->currentRow();
    if (row < 0 || rules_->item(row, 0) == nullptr) {
        return;
    }
    // Has to be read before finishEdit, since the rebuild destroys the focused drop-down and the
    // answer with it.
    const bool focusInTable = rules_->hasFocus() || rules_->isAncestorOf(focusWidget());
    finishEdit(
        autoswitch::removeRule(service_.store(), rules_->item(row, 0)->text().toStdString()));
    if (rules_->rowCount() > 0) {
        // Selects the rule that moved up into the gap, or the new last one: removing row 2 of
        // three leaves two rows, and min(2, 1) selects row 1. Remove can thus be used several
        // times in a row.
        rules_->setCurrentCell(std::min(row, rules_->rowCount() - 1), 0);
    }
    if (focusInTable) {
        rules_->setFocus(Qt::OtherFocusReason);
    }
}

void AutoSwitchDialog::setRuleProfile(const QString& application, int profile) {
    finishEdit(autoswitch::addRule(service_.store(), application.toStdString(), profile));
}

// The common end of every edit in this dialog. A failed save is reported with the path of the
// file, and the reload still follows, so the widgets show the settings the service holds and not
// the change the user attempted.
void AutoSwitchDialog::finishEdit(autoswitch::EditResult result) {
    if (result == autoswitch::EditResult::SaveFailed) {
        window_.prompt().message(
            platform::formatWithText(window_.context().language.text("AUTOSWITCH_SAVE_FAILED"),
                                     service_.store().frameworkFilePath()));
    }
    // The switcher takes the file as it is now; the widgets show the same.
    service_.reloadSettings();
    showSettings();
}

void AutoSwitchDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        window_.openHelp();
        return;
    }
    // Handled here before the base class sees the key, because its meaning depends on where the
    // focus is.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter in the name field adds the rule; elsewhere it closes, as the
        // changes are already saved.
        if (name_->isAncestorOf(focusWidget()) || name_->hasFocus()) {
            addTypedRule();
        } else {
            reject();
        }
        event->accept();
        return;
    }
    SkinnedDialog::keyPressEvent(event);
}

// One dialog serves all calls of the hook. The lambda holds a QPointer, which becomes null when
// the dialog is destroyed, so a later call does nothing instead of using a dead object.
void attachAutoSwitchDialog(MainWindow& window, AutoSwitchService& service) {
    QPointer<AutoSwitchDialog> dialog = new AutoSwitchDialog(window, service);
    window.hooks().openAutoSwitchDialog = [dialog] {
        if (dialog) {
            dialog->openDialog();
        }
    };
}

}  // namespace qm::ui
