// The "Automatic profile switching" dialog: the on/off switch, the profile for
// every other application, and the rules (application, profile) with Add and
// Remove. Every change is saved at once, one atomic replacement of the
// settings file as the command line's edits are, and handed to the running
// switcher; a change made elsewhere (quillmap-cli) shows here as it lands.
//
// Opened from the main menu and the tray menu. While it is open, no automatic
// switch happens: it is one of our dialogs (see MainController).
#pragma once

#include <QString>

#include "autoswitch/AutoSwitchSettings.h"
#include "ui/SkinnedDialog.h"

class QCheckBox;
class QComboBox;
class QTableWidget;

namespace qm::ui {

class AutoSwitchService;
class ColourLabel;
class MainWindow;

class AutoSwitchDialog : public SkinnedDialog {
    Q_OBJECT
  public:
    static constexpr int kResourceId = 1300;
    static constexpr int kAdd = 1010;
    static constexpr int kRemove = 1011;
    static constexpr int kClose = 2;

    AutoSwitchDialog(MainWindow& window, AutoSwitchService& service);
    ~AutoSwitchDialog() override;

    void openDialog();
    // A click on one of the skinned buttons, as the button's own click does.
    void command(int id);

    QCheckBox* enabledBox() const { return enabled_; }
    QComboBox* defaultBox() const { return default_; }
    QTableWidget* rulesTable() const { return rules_; }
    // The rule's profile drop-down in the table.
    QComboBox* profileBoxOfRow(int row) const;
    // Typed, or picked from the applications with windows open now.
    QComboBox* nameBox() const { return name_; }
    ColourLabel* backendLabel() const { return backend_; }
    ColourLabel* hintLabel() const { return hint_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private Q_SLOTS:
    // What the settings file holds now.
    void showSettings();

  private:
    // The application-wide focus watch; dropped before the dialog is taken
    // apart, since hiding the base class moves the focus once more.
    QMetaObject::Connection focusWatch_;
    QString text(const char* key) const;
    QString textWith(const char* key, const QString& value) const;
    void placeControls();
    void showTexts();
    void fillOpenApplications();
    void rebuildRows(const autoswitch::AutoSwitchSettings& settings);
    void chainTabOrder();
    void followFocus(QWidget* now);
    void addTypedRule();
    void removeSelectedRule();
    void setRuleProfile(const QString& application, int profile);
    // Saved, then taken by the switcher; says why when the file could not be written.
    void finishEdit(autoswitch::EditResult result);

    MainWindow& window_;
    AutoSwitchService& service_;
    QCheckBox* enabled_ = nullptr;
    ColourLabel* backend_ = nullptr;
    ColourLabel* defaultLabel_ = nullptr;
    QComboBox* default_ = nullptr;
    QTableWidget* rules_ = nullptr;
    QComboBox* name_ = nullptr;
    ColourLabel* hint_ = nullptr;
    int keyboardRow_ = -1;  // the row whose drop-down the keyboard last reached
    bool showing_ = false;  // filling the widgets: their signals are not the user's
};

// Creates the dialog and lets the main menu and the tray menu open it.
void attachAutoSwitchDialog(MainWindow& window, AutoSwitchService& service);

}  // namespace qm::ui
