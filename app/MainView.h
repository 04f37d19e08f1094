// What the main window's controller asks of the window that shows it: which
// profile button is pressed, what the key buttons show, whether Apply is on,
// the busy indicator, the tray icon, showing and hiding, and the secondary
// windows. Called on the controller's thread only.
#pragma once

#include "config/ConfigDocument.h"
#include "lighting/KeyOverlaySink.h"

namespace qm::app {

class MainView {
  public:
    virtual ~MainView() = default;

    // The profile buttons: profile 0..2 shown pressed, the others raised.
    virtual void showProfileSelected(int profile) = 0;
    // The key buttons' assignments (function mode) or selection marks (colour
    // mode) for a profile. The caller holds the master's lock for the call.
    virtual void showKeyFunctions(const config::MasterCopy& master, int profile) = 0;
    virtual void showKeyMarks(bool colourMode, const config::MasterCopy& master, int profile) = 0;
    // The switch button's caption: 0 function mode, 1 colour mode.
    virtual void showPanelMode(int mode) = 0;
    virtual void setApplyEnabled(bool enabled) = 0;
    // The lighting panel redraws from its model.
    virtual void showLightingChanged() = 0;
    // The profile menu button's caption and tooltip.
    virtual void refreshProfileButton() = 0;
    // Where the lighting panel tints the key buttons.
    virtual lighting::KeyOverlaySink& keyOverlay() = 0;

    // The window's header: the keyboard, its variant and firmware, or that
    // none is there.
    virtual void showKeyboardName(const std::string& text) = 0;

    // The busy indicator while Apply runs: started, turned one step (every
    // period of the controller's timer, or by a frame when a step is due), stopped.
    virtual void startBusyIndicator() = 0;
    virtual void stepBusyIndicator(bool onlyIfDue) = 0;
    virtual void stopBusyIndicator() = 0;

    virtual void setTrayIcon(int resource) = 0;
    virtual void removeTrayIcon() = 0;

    // Shown as an application window, raised and activated.
    virtual void showWindow() = 0;
    virtual void hideWindow() = 0;
    // Shown and not minimised: only then does the preview draw.
    virtual bool shownNormally() const = 0;

    // The secondary windows.
    virtual void openKeyDialog(int controlId) = 0;
    // A short note at a key button: why its click did nothing.
    virtual void showKeyHint(int controlId, const std::string& text) = 0;
    virtual bool keyDialogOpen() const = 0;
    virtual bool profileManagerHasUnappliedChanges() const = 0;
    virtual void profileManagerSelect(int index) = 0;
    // Any secondary window, file chooser or message box the user has open.
    virtual bool dialogOpen() const = 0;
    // Each open secondary window closes as Cancel (removal, exit).
    virtual void closeSecondaryDialogs() = 0;
    // Open message boxes close and callers waiting for an answer get No, so
    // threads blocked on one can be joined (exit).
    virtual void closePrompts() = 0;

    // The exit path has run: the program ends with this code.
    virtual void exitFinished(int code) = 0;
};

}  // namespace qm::app
