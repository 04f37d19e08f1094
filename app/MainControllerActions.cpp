// The user's actions on the main window: profile switching, the key buttons,
// the panel mode, Apply, restore defaults, backup and restore, and what the
// configuration logic asks of the window.
#include <filesystem>

#include "app/MainController.h"
#include "config/ConfigActions.h"
#include "editing/KeyView.h"
#include "keys/KeyBlock.h"
#include "platform/ProcessLauncher.h"
#include "protocol/CommandSet.h"

namespace qm::app {

int MainController::currentProfile() const {
    return ctx_.link.currentProfile();
}

// A profile outside 0..2 becomes 0, so 3 or -1 selects the first one. Lighting parameters, link
// and panel change before the keyboard's active profile is compared, so they follow even when the
// keyboard is already there and the early return leaves buttons and key view alone.
void MainController::requestProfileSwitch(int profile) {
    if (profile < 0 || profile > 2) {
        profile = 0;
    }
    lightingParams_->setCurrentProfile(profile);
    ctx_.link.setCurrentProfile(profile);
    panel_->profileSwitched(profile);
    lightingChanged();
    if (protocol::getActiveProfile(ctx_.link) == profile) {
        return;
    }
    if (config::switchProfile(*session_, profile) != config::kDone) {
        return;
    }
    // Reached only once the switch is complete: the window goes back to function mode (0),
    // whatever mode it was in.
    showProfileSelected(profile);
    panelMode_ = 0;
    view_.showPanelMode(panelMode_);
    // The view's key calls need the master's lock. It is taken this late so that the switch itself
    // runs without it.
    std::lock_guard lock(ctx_.document.masterLock());
    view_.showKeyMarks(false, ctx_.document.master(), profile);
    view_.showKeyFunctions(ctx_.document.master(), profile);
}

// Counts from the profile shown as pressed, not the link's current one; a negative value means
// none is shown yet. There is no wrap-around: from 2, a step of +1 gives 3 and is ignored.
void MainController::stepProfile(int step) {
    if (shownProfile_ < 0) {
        return;
    }
    const int target = shownProfile_ + step;
    if (target < 0 || target > 2) {
        return;
    }
    requestProfileSwitch(target);
}

void MainController::showProfileSelected(int profile) {
    shownProfile_ = profile;
    view_.showProfileSelected(profile);
}

// An enabled Apply stands for unapplied edits, so it blocks an automatic switch just as an open
// dialog or running device work does.
bool MainController::canSwitchAutomatically() const {
    return !exited_ && keyboardPresent_ && !applyEnabled_ &&
           !view_.profileManagerHasUnappliedChanges() && !view_.dialogOpen() && !deviceWork_.busy();
}

void MainController::keyButtonClicked(int controlId) {
    const auto target = editing::keyViewTargetOf(controlId);
    // While the lighting panel is on, key buttons paint (mode 20); G keys go on.
    if (panel_->state().panelActive && (!target || target->kind == editing::KeyViewTarget::Key)) {
        panel_->keyClicked(controlId);
        if (!panel_->keyClicksPaint()) {
            view_.showKeyHint(controlId, text("LIGHTING_KEYS_HINT"));
        }
        return;
    }
    if (!target) {
        return;
    }
    const int profile = currentProfile();
    if (panelMode_ == 1) {
        std::lock_guard lock(ctx_.document.masterLock());
        config::MasterCopy& master = ctx_.document.master();
        if (!master.keyBlock) {
            return;
        }
        const int markSlot = editing::selectionMarkSlot(*target);
        // This is a local copy, so the toggle reaches the document only through setEntry. Any
        // non-zero selection counts as marked: 0 becomes 1, while 1 or 3 becomes 0.
        keys::KeyEntry entry = master.keyBlock->entry(profile, markSlot);
        entry.selection = entry.selection != 0 ? 0 : 1;
        master.keyBlock->setEntry(profile, markSlot, entry);
        view_.showKeyMarks(true, master, profile);
        setApplyEnabled(true);
        return;
    }
    view_.openKeyDialog(controlId);
}

void MainController::switchPanelMode() {
    panelMode_ = panelMode_ == 0 ? 1 : 0;
    view_.showPanelMode(panelMode_);
    std::lock_guard lock(ctx_.document.masterLock());
    view_.showKeyMarks(panelMode_ == 1, ctx_.document.master(), currentProfile());
}

// The result is dropped; requestExitByUser recognises a failed Apply by applyEnabled_ still being
// true afterwards.
void MainController::apply() {
    static_cast<void>(config::applyAction(*session_));
}

void MainController::restoreDefaults() {
    static_cast<void>(config::restoreDefaultsAction(*session_));
}

void MainController::restoreFromFile(const std::string& path) {
    static_cast<void>(config::restoreFromFile(*session_, path));
}

// An empty path ends quietly, without a message; otherwise the outcome is always reported.
void MainController::backupToFile(const std::string& path) {
    if (path.empty()) {
        return;
    }
    std::string problem;
    if (config::backupToFile(*session_, path, &problem) == config::kDone) {
        prompt_.message(textWith("BACKUP_DONE", path));
    } else {
        prompt_.message(textWith("BACKUP_FAILED", problem));
    }
}

void MainController::openHelp() {
    const std::string page = ctx_.paths.helpPage();
    std::error_code error;
    // The error_code overload does not throw, so a missing or unreadable path simply counts as no
    // help page.
    if (!std::filesystem::is_regular_file(page, error)) {
        prompt_.message(textWith("HELP_MISSING", page));
        return;
    }
    if (!platform::openWithDefaultApplication(page, ctx_.opener)) {
        prompt_.message(textWith("HELP_NO_OPENER", page));
    }
}

void MainController::sendTestCommand() {
    static_cast<void>(protocol::cmdTest(ctx_.link));
}

// --- config::ConfigWindow

void MainController::refreshKeyView(int profile) {
    std::lock_guard lock(ctx_.document.masterLock());
    view_.showKeyFunctions(ctx_.document.master(), profile);
    if (panelMode_ == 1) {
        view_.showKeyMarks(true, ctx_.document.master(), profile);
    }
}

void MainController::setApplyEnabled(bool enabled) {
    // Compared before the field is overwritten, so the listener hears real changes only: marking
    // five keys in a row notifies it once. The field is set before the call, so
    // canSwitchAutomatically already answers with the new value.
    const bool changed = enabled != applyEnabled_;
    applyEnabled_ = enabled;
    view_.setApplyEnabled(enabled);
    if (changed && switchConditionsListener_) {
        switchConditionsListener_();
    }
}

void MainController::showBusyIndicator() {
    busy_ = true;
    view_.startBusyIndicator();
    busyTimer_->start(kBusyStepMs);
}

void MainController::hideBusyIndicator() {
    busy_ = false;
    // The timer stops before the view's indicator, the reverse of the start.
    busyTimer_->stop();
    view_.stopBusyIndicator();
}

void MainController::resetProfileLighting(int profile) {
    panel_->restoreDefaults(profile);
    lightingChanged();
}

}  // namespace qm::app
