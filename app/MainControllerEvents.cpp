// The keyboard's events on the controller's thread: arrival and removal, the
// hand-over's opening, the tray icon, and the work of the two one-shot timers
// the keyboard's own events start (lighting re-read, keyboard reset).
#include "app/MainController.h"
#include "backup/KeyboardSnapshot.h"
#include "config/ConfigActions.h"
#include "config/KeyboardReadBack.h"
#include "protocol/CommandSet.h"
#include "protocol/ResultCode.h"

namespace qm::app {

// The keyboard's events are handled one at a time, in the order they happened:
// one that shows a message box holds the later ones back until it is done.
void MainController::keyboardArrived(const device::KeyboardArrival& arrival) {
    deviceWork_.run([this, arrival] {
        keyboardPresent_ = true;
        view_.showKeyboardName(keyboardName());
        if (!arrival.factoryKeyMatrixRead) {
            prompt_.message(text("MAIN_DEFAULT_MATRIX_PROMPT"));
        }
        reloadActiveProfile();
        offerKeptEdits();
    });
}

void MainController::keyboardRemoved() {
    deviceWork_.run([this] {
        keyboardPresent_ = false;
        view_.showKeyboardName(text("HEADER_NO_KEYBOARD"));
        view_.closeSecondaryDialogs();
        view_.hideWindow();
    });
}

void MainController::openWindowOnArrival() {
    deviceWork_.run([this] { openWindow(); });
}

void MainController::firstDeviceCheckDone() {
    firstCheckDone_ = true;
    if (openAfterFirstCheck_) {
        openAfterFirstCheck_ = false;
        deviceWork_.run([this] { openWindow(); });
    }
}

void MainController::lightingChangedOnKeyboard() {
    lightingTimer_->start(0);
}

void MainController::keyboardReset() {
    resetTimer_->start(0);
}

void MainController::trayIconChanged(int resource) {
    deviceWork_.run([this, resource] { view_.setTrayIcon(resource); });
}

std::string MainController::keyboardName() {
    return textWith("HEADER_KEYBOARD", std::string(1, backup::variantOf(ctx_.link))) + " \u00b7 " +
           textWith("HEADER_FIRMWARE", backup::firmwareOf(ctx_.link));
}

void MainController::reloadActiveProfile() {
    prepareUserFolder(ctx_.paths, ctx_.userPaths);
    config::reloadFromKeyboard(*session_, false);
    updateProfileButtons();
    panel_->readAndRedraw(true);
    lightingChanged();
}

void MainController::updateProfileButtons() {
    const int active = protocol::getActiveProfile(ctx_.link);
    if (active < 0 || active > 2) {
        return;
    }
    lightingParams_->setCurrentProfile(active);
    ctx_.link.setCurrentProfile(active);
    showProfileSelected(active);
    view_.refreshProfileButton();
}

void MainController::rereadLighting() {
    panel_->readAndRedraw(false);
    lightingChanged();
}

// The keyboard went back to its factory state, and to its first profile: the
// document forgets every assignment, the profile the keyboard now names becomes
// the current one everywhere (link, cache, lighting, buttons), so every later
// write goes to that profile.
void MainController::resetAfterKeyboardReset() {
    for (int p = 0; p < 3; ++p) {
        config::clearProfileKeys(*session_, p);
    }
    int active = ctx_.link.currentProfile();
    protocol::DeviceInfoBlock info{};
    const bool read = protocol::cmdReadInfo(ctx_.link, info) == protocol::kResultOk &&
                      info.activeProfile() >= 0 && info.activeProfile() <= 2;
    if (read) {
        active = info.activeProfile();
    }
    ctx_.link.setCurrentProfile(active);
    // Unread, the next question goes to the keyboard instead of the old answer.
    ctx_.link.setActiveProfileCache(read ? active : -1);
    lightingParams_->setCurrentProfile(active);
    panel_->leaveIfActive();
    // The keyboard is already on `active`: the question is about keeping the
    // cleared assignments, not about a switch.
    const bool switched =
        config::switchProfile(*session_, active, "KEYBOARD_RESET_PENDING_PROMPT") == config::kDone;
    if (switched) {
        showProfileSelected(active);
    }
    // No to the question brings back the assignments saved before the reset,
    // which the keyboard no longer holds: Apply stays on to send them back.
    if (config::anyKeyAssigned(*session_)) {
        setApplyEnabled(true);
    }
    panel_->keyboardReset(active, switched);
    ctx_.link.setCurrentProfile(active);
    lightingChanged();
}

}  // namespace qm::app
