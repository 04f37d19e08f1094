// The main window: the keyboard picture with its key buttons, the profile
// buttons, Apply and the title-bar buttons of a skinned, borderless dialog that
// spends most of its life hidden behind the tray icon. It starts the device
// threads, takes their events on its own thread, runs the configuration actions
// and ends the process through its exit path.
#pragma once

#include <QPointer>
#include <QTimer>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "app/PostedKeyboardEvents.h"
#include "app/SerialWork.h"
#include "app/Startup.h"
#include "config/ConfigSession.h"
#include "config/ConfigWindow.h"
#include "device/DeviceThreads.h"
#include "device/KeyboardEvents.h"
#include "lighting/LightingPanel.h"
#include "lighting/LinkLightingPort.h"
#include "ui/AboutDialog.h"
#include "ui/BusyIndicator.h"
#include "ui/KeyViewButtons.h"
#include "ui/MainContext.h"
#include "ui/QtPoster.h"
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
    // The lighting model changed outside the panel's own clicks (a read, a
    // profile switch, a reset): the panel redraws from the model.
    std::function<void()> lightingChanged;
    // Run when the keyboard leaves and on exit: each open secondary window closes as Cancel.
    std::vector<std::function<void()>> closeOnRemoval;
    // Run after the window's own texts were reloaded from the language file.
    std::vector<std::function<void()>> textsRefreshed;
};

class MainWindow : public SkinnedDialog,
                   public device::KeyboardEvents,
                   public config::ConfigWindow {
    Q_OBJECT
  public:
    explicit MainWindow(MainContext& context);
    ~MainWindow() override;

    // The window's initialisation, in order: skin, threads, document, pictures,
    // controls, per-user folder, lighting, tray icon, the init message, the
    // language message and the preview timer. False when a skin picture is missing.
    bool initDialog();

    // The device threads' events, delivered on this window's thread.
    void keyboardArrived(const device::KeyboardArrival& arrival) override;
    void keyboardRemoved() override;
    void openWindowOnArrival() override;
    void firstDeviceCheckDone() override;
    void lightingChangedOnKeyboard() override;
    void keyboardReset() override;
    void trayIconChanged(int resource) override;
    bool windowInitialised() const override { return deviceEvents_.windowInitialised(); }

    // A request of another copy of the program, taken on this window's thread.
    void copyRequest(app::CopyCommand command);
    // Reads the keyboard into the document and the lighting (the keyboard's
    // arrival, the profile manager's Apply).
    void reloadActiveProfile();
    // Every text again from the language file.
    void refreshTexts();

    // WM_COMMAND: buttons and menu items.
    void command(int id);

    // keys::ConfigWindow
    void refreshKeyView(int profile) override;
    bool applyEnabled() const override;
    void setApplyEnabled(bool enabled) override;
    void showBusyIndicator() override;
    void hideBusyIndicator() override;
    bool keyDialogOpen() const override;
    bool profileManagerHasUnappliedChanges() const override;
    void sendApplyCommand() override;
    void profileManagerSelect(int index) override;
    void refreshProfileButton() override;
    void resetProfileLighting(int profile) override;
    void selectFirstProfile() override;

    // State the tests and the tray look at.
    bool initComplete() const { return deviceEvents_.windowInitialised(); }
    int panelMode() const { return panelMode_; }
    int trayIconResource() const;
    // The keyboard as the events handled so far tell it.
    bool keyboardPresent() const { return keyboardPresent_; }
    bool exited() const { return exited_; }
    QtUserPrompt& prompt() { return prompt_; }
    // Where the device threads report; they post to this window's thread.
    app::PostedKeyboardEvents& deviceEvents() { return deviceEvents_; }
    app::Poster& poster() { return poster_; }
    SkinButton* control(int id) const;
    KeyViewButtons& keyView() { return *keyView_; }
    TrayIcon& tray() { return *tray_; }
    AboutDialog* about() const { return about_; }
    lighting::LightingPanel& lightingPanel() { return *panel_; }
    config::ConfigSession& session() { return *session_; }
    BusyIndicator& busyIndicator() { return *busy_; }
    DialogHooks& hooks() { return hooks_; }
    MainContext& context() { return ctx_; }
    lighting::LightingParams& lightingParams() { return *lightingParams_; }
    lighting::UserLighting& userLighting() { return *userLighting_; }
    const MainSurfaces& surfaces() const { return surfaces_; }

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

  private:
    QString text(const char* key) const;
    std::string textOf(std::string_view key) const;
    void createControls();
    void layoutControls();
    void startWindowTimer(int id, int ms);
    void initialisationComplete();
    void openWindow();
    void exitPath();
    void stopThreads();
    void deviceRemoved();
    void closeSecondaryDialogs();
    void updateProfileButtons();
    void profileClicked(int profile);
    void keyButtonClicked(int controlId);
    void switchPanelMode();
    void labelSwitchButton();
    void apply();
    void timerFired(int id);
    void restoreFromFile();
    void backup();
    void lightingChanged();
    void resumePreview();

  public:
    void openHelp();

  private:
    MainContext& ctx_;
    QtUserPrompt prompt_;
    QtPoster poster_;
    app::PostedKeyboardEvents deviceEvents_;
    MainSurfaces surfaces_;
    std::unique_ptr<KeyViewButtons> keyView_;
    std::map<int, SkinButton*> controls_;

    // Device threads.
    device::DeviceThreads threads_;
    app::SerialWork deviceWork_;
    bool keyboardPresent_ = false;

    // Configuration and lighting models.
    std::unique_ptr<config::ConfigSession> session_;
    bool applyEnabled_ = false;
    lighting::LightingState lightingState_;
    lighting::LinkLightingPort lightingPort_;
    std::unique_ptr<lighting::LightingParams> lightingParams_;
    std::unique_ptr<lighting::UserLighting> userLighting_;
    std::unique_ptr<lighting::ClockHueSource> hues_;
    std::unique_ptr<lighting::PreviewEngine> preview_;
    std::unique_ptr<lighting::LightingPanel> panel_;

    platform::NamedEvents namedEvents_;
    std::unique_ptr<TrayIcon> tray_;
    QPointer<AboutDialog> about_;
    std::map<int, QTimer*> timers_;
    bool previewFirstTick_ = true;
    bool inPreview_ = false;
    int panelMode_ = 0;  // 0 function mode, 1 colour mode
    int hideCounter_ = 2;
    BusyIndicator* busy_ = nullptr;
    bool exited_ = false;
    DialogHooks hooks_;
    bool threadsStopped_ = false;
    QString linkAddress_;
};

}  // namespace qm::ui
