// The key assignment dialog: four pages behind four tabs (single
// key with its key capture or a mouse function, macro, multimedia, keyboard
// function), skinned from Skins/Composite.ini and one set of state pictures
// per page. It shows the KeyDialogModel and the MacroEditor and forwards the
// user's clicks and keys to them; OK and Apply write the master document and
// enable the main window's Apply.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <map>
#include <memory>

#include "editing/KeyDialogModel.h"
#include "editing/MacroEditor.h"
#include "ui/ColourLabel.h"
#include "ui/KeyCapture.h"
#include "ui/MacroPage.h"
#include "ui/SkinButton.h"
#include "ui/SkinnedDialog.h"

namespace qm::ui {

class MainWindow;

class KeyAssignmentDialog : public SkinnedDialog {
    Q_OBJECT
  public:
    static constexpr int kResourceId = 134;
    // Controls beyond the model's command ids.
    static constexpr int kTitle = 1131;
    static constexpr int kKeyEdit = 1127;
    static constexpr int kMultimediaList = 1128;
    static constexpr int kFunctionList = 1129;
    static constexpr int kMouseList = 1187;
    static constexpr int kKeyboardLabel = 1134;
    static constexpr int kMouseLabel = 1135;
    static constexpr int kSingleKeyText = 1201;
    static constexpr int kMultimediaText = 1202;
    static constexpr int kFunctionText = 1203;

    KeyAssignmentDialog(MainWindow& window, platform::TickClock& clock);
    ~KeyAssignmentDialog() override;

    // A key button, G button or the macro-edit button 1007 was clicked: opens
    // the dialog for it, modal, unless it is open already.
    void openFor(int controlId);
    bool isKeyDialogOpen() const { return model_.isOpen(); }
    // Cancel: closes without writing (the keyboard left, the main window exits).
    void cancel();
    // The dialog's commands: tabs, Clear, KB, MOU, on-screen keyboard, Apply, OK, Cancel.
    void command(int id);
    // The language message: every text again.
    void refreshTexts();

    editing::KeyDialogModel& model() { return model_; }
    editing::MacroEditor& editor() { return editor_; }
    MacroPage& macroPage() { return *macroPage_; }
    KeyCapture& capture() { return capture_; }
    SkinButton* control(int id) const;
    QLineEdit* keyEdit() const { return keyEdit_; }
    QComboBox* mouseList() const { return mouseList_; }
    QListWidget* multimediaList() const { return mediaList_; }
    QListWidget* functionList() const { return functionList_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct PageSurfaces {
        SkinSurface normal, over, down, disabled;
    };
    QString text(const char* key) const;
    void loadPictures();
    void createControls();
    void layoutControls();
    void fillLists();
    void placeWindow();
    // Shows the model: page, looks, selections, Apply, capture.
    void showState();
    // Ctrl+Enter / Ctrl+Esc on the single-key page: OK or Cancel, after the event.
    void leaveCaptureOnRequest();
    const PageSurfaces& pageSurfaces() const;

    MainWindow& window_;
    editing::MacroEditor editor_;
    editing::KeyDialogModel model_;
    KeyCapture capture_;
    bool picturesLoaded_ = false;
    bool laidOut_ = false;
    PageSurfaces key_, macro_, macro2_, media_, function_;
    SkinSurface recording_;

    std::map<int, SkinButton*> buttons_;
    SkinButton* page_ = nullptr;
    ColourLabel* title_ = nullptr;
    ColourLabel* exitHint_ = nullptr;
    std::map<int, ColourLabel*> labels_;
    QLineEdit* keyEdit_ = nullptr;
    QComboBox* mouseList_ = nullptr;
    QListWidget* mediaList_ = nullptr;
    QListWidget* functionList_ = nullptr;
    std::unique_ptr<MacroPage> macroPage_;
    bool updating_ = false;
};

// Creates the dialog as a child of the main window and installs its hooks.
void attachKeyDialog(MainWindow& window);

}  // namespace qm::ui
