// The profile manager dialog: the list of profiles with a single
// check mark for the active one, New/Open/Remove for profile files, and OK,
// Cancel and Apply. The rules live in profiles::ProfileManager; this window
// shows the model and forwards the clicks.
//
// It is opened modally over the whole application by the main window's profile
// button and closes as Cancel when the keyboard leaves or the program exits.
#pragma once

#include <QString>
#include <functional>
#include <map>
#include <memory>

#include "profiles/ProfileManager.h"
#include "ui/SkinButton.h"
#include "ui/SkinnedDialog.h"

namespace qm::ui {

class MainWindow;
class ReportTable;

// What a window asks of a file dialog. Tests answer it without a dialog.
struct FileRequest {
    enum Kind { Save, Open } kind = Open;
    QString initialPath;    // a folder, or a folder and a suggested name
    QString filter;         // Qt filter text
    QString defaultSuffix;  // added when the chosen name has none
};
// Returns the chosen path, or an empty text when the user cancelled.
using FileChooser = std::function<QString(QWidget* parent, const FileRequest& request)>;
// The desktop's file dialogs.
QString chooseWithFileDialog(QWidget* parent, const FileRequest& request);

class ProfileManagerDialog : public SkinnedDialog {
    Q_OBJECT
  public:
    static constexpr int kResourceId = 131;
    static constexpr int kAdd = 1010;
    static constexpr int kLoad = 1008;
    static constexpr int kDelete = 1011;
    static constexpr int kOk = 1;
    static constexpr int kCancel = 2;
    static constexpr int kApply = 1012;

    explicit ProfileManagerDialog(MainWindow& window);
    ~ProfileManagerDialog() override;

    // Opening: skin and pictures (once), layout, a fresh list; shown modally.
    void openDialog();
    void setFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }

    profiles::ProfileManager& model() { return *model_; }
    ReportTable* list() const { return list_; }
    // A click on one of the buttons, as the control's own click does.
    void command(int id);

    // OK: Apply, then close. Cancel (also when the keyboard leaves): close.
    void accept() override;
    void reject() override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    bool loadSkin();
    void placeControls();
    void sync();
    // Title and column headers from the language file.
    void showTexts();
    void rebuildRows();

    MainWindow& window_;
    std::unique_ptr<profiles::ProfileManager> model_;
    ReportTable* list_ = nullptr;
    FileChooser chooser_ = chooseWithFileDialog;
    bool syncing_ = false;
    bool closing_ = false;
};

// Creates the profile manager, the profile button's menu and the firmware
// update dialog and installs their hooks on the main window.
void attachProfileWindows(MainWindow& window);

}  // namespace qm::ui
