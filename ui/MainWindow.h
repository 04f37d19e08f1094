// The main window: the keyboard picture with its key buttons, the profile
// buttons, Apply and the title-bar buttons of a skinned, borderless dialog that
// spends most of its life hidden behind the tray icon. It is the view of
// app::MainController: it shows what the controller says and forwards the
// user's clicks; the controller owns the threads, the document and the lighting.
#pragma once

#include <QLabel>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "app/MainContext.h"
#include "app/MainController.h"
#include "app/MainView.h"
#include "ui/AboutDialog.h"
#include "ui/BusyIndicator.h"
#include "ui/HostLockLights.h"
#include "ui/KeyFaces.h"
#include "ui/KeyViewButtons.h"
#include "ui/ProfileStrip.h"
#include "ui/QtPoster.h"
#include "ui/QtTimers.h"
#include "ui/QtUserPrompt.h"
#include "ui/SkinnedDialog.h"

namespace qm::ui {

class TrayIcon;

// What the secondary windows install on the main window (see AttachDialogs):
// how to open and close them and what the configuration logic may ask of them.
// An unset hook means that window is not part of this build.
struct DialogHooks {
    // A key button or G button clicked in function mode, or the macro-edit
    // button 1007 (which opens the dialog for G9 in macro-edit mode).
    std::function<void(int controlId)> openKeyDialog;
    std::function<bool()> keyDialogOpen;
    // The profile button 1005.
    std::function<void()> openProfileManager;
    std::function<bool()> profileManagerHasUnappliedChanges;
    std::function<void(int index)> profileManagerSelect;
    // Caption and tooltip of the profile button 1005 after a switch.
    std::function<void()> refreshProfileButton;
    // Command 32780.
    std::function<void()> openUpdateDialog;
    // The automatic profile switching dialog (main menu and tray menu).
    std::function<void()> openAutoSwitchDialog;
    // The lighting model changed outside the panel's own clicks (a read, a
    // profile switch, a reset): the panel redraws from the model.
    std::function<void()> lightingChanged;
    // Run when the keyboard leaves and on exit: each open secondary window closes as Cancel.
    std::vector<std::function<void()>> closeOnRemoval;
    // Run after the window's own texts were reloaded from the language file.
    std::vector<std::function<void()>> textsRefreshed;
};

class MainWindow : public SkinnedDialog, public app::MainView {
    Q_OBJECT
  public:
    explicit MainWindow(app::MainContext& context);
    ~MainWindow() override;

    // The window's initialisation, in order: skin, icons, the controller's
    // blank start, pictures, controls, the models, the tray icon, the device
    // threads and the texts. False when a skin picture is missing.
    bool initDialog();
    // Every text again from the language file.
    void refreshTexts();
    // WM_COMMAND: buttons and menu items.
    void command(int id);
    void openHelp();

    app::MainController& controller() { return *controller_; }
    // What the secondary windows build on.
    config::ConfigSession& session() { return controller_->session(); }
    app::MainContext& context() { return ctx_; }
    lighting::LightingPanel& lightingPanel() { return controller_->lightingPanel(); }
    int trayIconResource() const;
    QtUserPrompt& prompt() { return prompt_; }
    app::Poster& poster() { return poster_; }
    SkinButton* control(int id) const;
    KeyViewButtons& keyView() { return *keyView_; }
    ProfileStrip& profileStrip() { return *strip_; }
    HostLockLights& hostLocks() { return *hostLocks_; }
    TrayIcon& tray() { return *tray_; }
    AboutDialog* about() const { return about_; }
    BusyIndicator& busyIndicator() { return *busy_; }
    DialogHooks& hooks() { return hooks_; }
    const MainSurfaces& surfaces() const { return surfaces_; }

    // --- app::MainView
    void showProfileSelected(int profile) override;
    void showKeyFunctions(const config::MasterCopy& master, int profile) override;
    void showKeyMarks(bool colourMode, const config::MasterCopy& master, int profile) override;
    void showPanelMode(int mode) override;
    void setApplyEnabled(bool enabled) override;
    void showLightingChanged() override;
    void refreshProfileButton() override;
    lighting::KeyOverlaySink& keyOverlay() override { return *keyView_; }
    void showKeyboardName(const std::string& text) override;
    void startBusyIndicator() override;
    void stepBusyIndicator(bool onlyIfDue) override;
    void stopBusyIndicator() override;
    void setTrayIcon(int resource) override;
    void removeTrayIcon() override;
    void showWindow() override;
    void hideWindow() override { hide(); }
    bool shownNormally() const override { return isVisible() && !isMinimized(); }
    void openKeyDialog(int controlId) override;
    void showKeyHint(int controlId, const std::string& text) override;
    bool keyDialogOpen() const override;
    bool profileManagerHasUnappliedChanges() const override;
    void profileManagerSelect(int index) override;
    bool dialogOpen() const override;
    void closeSecondaryDialogs() override;
    void closePrompts() override { prompt_.shutDown(); }
    void exitFinished(int code) override { emit exitRequested(code); }

    // Hidden in the tray the window keeps none of its decoded pictures; they
    // are read again before it shows.
    void setVisible(bool visible) override;
    bool picturesReleased() const { return picturesReleased_; }

  signals:
    // The exit path ran; the application ends its event loop on it.
    void exitRequested(int code);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void accept() override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    QString text(const char* key) const;
    void createControls();
    // False when a picture the controls are cut from cannot be read.
    bool layoutControls();
    void labelSwitchButton();
    // Tab's order: title bar, profile row, keys, lighting panel, OK/Cancel/Apply.
    void orderFocus();
    void openAbout();
    void openMenu();
    void chooseFileToRestore();
    void chooseBackupFile();
    void chooseExportFile();
    void chooseFileToImport();
    void releaseShownPictures();
    bool loadShownPictures();

    app::MainContext& ctx_;
    QtUserPrompt prompt_;
    QtPoster poster_;
    QtTimerSource timers_;
    MainSurfaces surfaces_;
    std::unique_ptr<KeyViewButtons> keyView_;
    KeyFaces* keyFaces_ = nullptr;
    std::map<int, SkinButton*> controls_;
    std::unique_ptr<TrayIcon> tray_;
    QPointer<AboutDialog> about_;
    BusyIndicator* busy_ = nullptr;
    ProfileStrip* strip_ = nullptr;
    HostLockLights* hostLocks_ = nullptr;
    QLabel* keyboardHeader_ = nullptr;
    QString keyboardName_;
    int panelMode_ = 0;  // as the controller last showed it
    bool picturesReleased_ = false;
    DialogHooks hooks_;
    QString linkAddress_;
    // Last: built on everything above, gone before it.
    std::unique_ptr<app::MainController> controller_;
};

}  // namespace qm::ui
