// The main window's controller: owns the device threads, the configuration
// session, the lighting models, the named events and the timers' work; takes
// the keyboard's events on its own thread, switches profiles, applies, backs up
// and restores, and runs the exit path. It knows no widget: the window is a
// MainView that shows what it is told and forwards the user's clicks here.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/MainContext.h"
#include "app/MainView.h"
#include "app/PostedKeyboardEvents.h"
#include "app/SerialWork.h"
#include "app/Startup.h"
#include "app/Timers.h"
#include "backup/KeyboardSnapshot.h"
#include "config/ConfigSession.h"
#include "config/ConfigWindow.h"
#include "device/DeviceThreads.h"
#include "device/KeyboardEvents.h"
#include "lighting/LightingPanel.h"
#include "lighting/LinkLightingPort.h"
#include "platform/NamedEvents.h"
#include "platform/UserPrompt.h"

namespace qm::app {

class MainController : public device::KeyboardEvents, public config::ConfigWindow {
  public:
    // Period of the busy indicator's steps while Apply runs.
    static constexpr int kBusyStepMs = 50;

    // Everything is called on the thread that constructs the controller; the
    // poster and the timers run their work there.
    MainController(MainContext& context, MainView& view, platform::UserPrompt& prompt,
                   Poster& poster, TimerSource& timers);
    ~MainController() override;

    // --- life cycle, in this order
    // Nothing known of the keyboard yet; a blank document, nothing to apply.
    void beginInitialisation();
    // The per-user folder, the lighting panel and user modes, the named events,
    // function mode.
    void prepareModels();
    // The device threads start; initialisation completes once the loop runs
    // (the window hides then), and the preview ticks.
    void startDevices();
    // The exit path: keeps unapplied edits for the next start, hides, closes
    // the secondary windows, the named events and the tray icon, stops the
    // timers and threads, then tells the view. Safe from a posted event (a
    // signal handler's) and more than once.
    void requestExit();
    // The user's Exit (tray, main menu): with unapplied edits asks Apply /
    // Discard / Cancel first; a failed Apply keeps the program running.
    void requestExitByUser();
    // Stops the threads without the rest of the exit path (destruction).
    void stopThreads();

    // --- the keyboard's events, on the controller's thread (device::KeyboardEvents)
    void keyboardArrived(const device::KeyboardArrival& arrival) override;
    void keyboardRemoved() override;
    void openWindowOnArrival() override;
    void firstDeviceCheckDone() override;
    void lightingChangedOnKeyboard() override;
    void keyboardReset() override;
    void trayIconChanged(int resource) override;
    bool windowInitialised() const override { return deviceEvents_.windowInitialised(); }

    // A request of another copy of the program. An open that comes before the
    // device monitor's first look waits for it, so a keyboard that is there is
    // never called missing.
    void copyRequest(CopyCommand command);

    // --- the user's actions
    // Shows the window, or says why there is nothing to show.
    void openWindow();
    // What a profile button does (also the profile menu and automatic switching).
    void requestProfileSwitch(int profile);
    // The arrows beside the profile buttons: the previous (-1) or next (+1)
    // profile from the one shown pressed, switched as its button would. They
    // stop at the first and the last profile.
    void stepProfile(int step);
    // True when a switch would neither ask nor drop anything: a keyboard is
    // there, nothing waits to be applied and no dialog is open.
    bool canSwitchAutomatically() const;
    // Told whenever canSwitchAutomatically() may have changed because of the
    // controller's own state (Apply turned on or off, the keyboard's events
    // handled); the view's dialogs are watched where they are shown.
    void setSwitchConditionsListener(std::function<void()> listener) {
        switchConditionsListener_ = std::move(listener);
    }
    // A key button, G button or Fn clicked.
    void keyButtonClicked(int controlId);
    // The switch button: function mode and colour mode in turn.
    void switchPanelMode();
    void apply();
    void restoreDefaults();
    // Both say how it went: where the backup went or why not; what the
    // keyboard holds after the restore.
    void restoreFromFile(const std::string& path);
    void backupToFile(const std::string& path);
    // The help page in the desktop's browser; says why when it cannot be opened.
    void openHelp();
    // The complete backup (JSON) of the keyboard and the per-user files. Export
    // says where it went or why not; import checks the whole file, says what
    // changes and what this keyboard cannot take, asks, saves an automatic
    // backup of the current state, then writes everything.
    void exportEverything(const std::string& path);
    void importEverything(const std::string& path);
    // Writes the newest automatic backup back, as an import after asking. What
    // it replaces is kept first, so a second undo puts that back.
    void undoLastChange();
    // The hidden test command.
    void sendTestCommand();
    // Reads the keyboard into the document and the lighting (the keyboard's
    // arrival, the profile manager's Apply).
    void reloadActiveProfile();
    // The view was shown (not minimised) or hidden: the preview resumes or sleeps.
    void viewShown();
    void viewHidden();

    // --- config::ConfigWindow
    void refreshKeyView(int profile) override;
    bool applyEnabled() const override { return applyEnabled_; }
    void setApplyEnabled(bool enabled) override;
    void showBusyIndicator() override;
    void hideBusyIndicator() override;
    bool keyDialogOpen() const override { return view_.keyDialogOpen(); }
    bool profileManagerHasUnappliedChanges() const override {
        return view_.profileManagerHasUnappliedChanges();
    }
    void sendApplyCommand() override { apply(); }
    void profileManagerSelect(int index) override { view_.profileManagerSelect(index); }
    void refreshProfileButton() override { view_.refreshProfileButton(); }
    void resetProfileLighting(int profile) override;
    void selectFirstProfile() override { requestProfileSwitch(0); }
    bool keepStateBeforeReplacing() override;

    // --- what the view and the tests read
    MainContext& context() { return ctx_; }
    config::ConfigSession& session() { return *session_; }
    lighting::LightingPanel& lightingPanel() { return *panel_; }
    lighting::LightingParams& lightingParams() { return *lightingParams_; }
    lighting::UserLighting& userLighting() { return *userLighting_; }
    PostedKeyboardEvents& deviceEvents() { return deviceEvents_; }
    device::DeviceThreads& deviceThreads() { return threads_; }
    // The profile the key buttons and the lighting show.
    int currentProfile() const;
    // The profile the buttons show pressed; -1 before the keyboard told it.
    int shownProfile() const { return shownProfile_; }
    int panelMode() const { return panelMode_; }
    bool keyboardPresent() const { return keyboardPresent_; }
    bool initComplete() const { return deviceEvents_.windowInitialised(); }
    bool exited() const { return exited_; }
    // A keyboard is on the bus that this user may not open (the tray's tip).
    bool keyboardRefusesAccess() const;
    std::string text(std::string_view key) const { return ctx_.language.text(key); }

  private:
    void initialisationComplete();
    // "M88-RGB Keyboard, variant A · firmware 1.07" for the keyboard there now.
    std::string keyboardName();
    // Writes the master to the unapplied-edits file while Apply is on.
    void keepUnappliedEdits();
    // After the keyboard's arrival: edits kept by an earlier run are offered,
    // loaded when taken (Apply then sends them), and the file goes either way.
    void offerKeptEdits();
    backup::UserFiles userFiles() const;
    // The language text with value in its %s.
    std::string textWith(std::string_view key, std::string_view value) const;
    // "\n\n" heading and the lines indented, at most a screenful; empty for none.
    std::string listed(std::string_view headingKey, const std::vector<std::string>& lines) const;
    // What the keyboard and the per-user files hold now; nothing (after saying
    // why with the failureKey's text) when they cannot be read.
    std::optional<backup::KeyboardSnapshot> snapshotForBackup(std::string_view failureKey);
    // The newest automatic backup's path; nothing (after saying why) when it
    // could not be saved.
    std::optional<std::string> saveAutomaticBackup(const backup::KeyboardSnapshot& current);
    // Checks a backup file, says what changes, asks the question with that
    // list, keeps the current state, writes the file and says so (doneKey's
    // text with the path).
    void importBackup(const std::string& path, const std::string& question,
                      std::string_view doneKey);
    void updateProfileButtons();
    // Shows profile pressed (and its bar lit) and remembers it for the arrows.
    void showProfileSelected(int profile);
    void resetAfterKeyboardReset();
    void rereadLighting();
    void previewTick();
    void lightingChanged() { view_.showLightingChanged(); }
    bool onControllerThread() const { return std::this_thread::get_id() == thread_; }

    MainContext& ctx_;
    MainView& view_;
    platform::UserPrompt& prompt_;
    Poster& poster_;
    const std::thread::id thread_;
    PostedKeyboardEvents deviceEvents_;
    device::DeviceThreads threads_;
    // The keyboard's events one at a time, in order, even when one shows a box.
    SerialWork deviceWork_;
    bool keyboardPresent_ = false;
    bool firstCheckDone_ = false;
    bool openAfterFirstCheck_ = false;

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

    std::unique_ptr<Timer> busyTimer_;
    std::unique_ptr<Timer> lightingTimer_;
    std::unique_ptr<Timer> previewTimer_;
    std::unique_ptr<Timer> resetTimer_;
    bool busy_ = false;
    bool previewFirstTick_ = true;
    bool inPreview_ = false;
    int panelMode_ = 0;      // 0 function mode, 1 colour mode
    int shownProfile_ = -1;  // the profile button shown pressed; -1 before the first
    bool exited_ = false;
    bool threadsStopped_ = false;
    std::function<void()> switchConditionsListener_;
};

}  // namespace qm::app
