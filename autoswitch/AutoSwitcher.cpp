/*
 * Holds the latest front window and decides about it after the settle time. activeWindowChanged()
 * starts the timer, settleTimeElapsed() marks the window settled, and decide() matches it against
 * the rules and asks the target for a profile. If the target cannot switch,
 * switchConditionsChanged() decides again once it can.
 */
#include "autoswitch/AutoSwitcher.h"

#include "autoswitch/RuleMatcher.h"
#include "platform/RunningCopy.h"

namespace qm::autoswitch {

ExecutableLookup procExecutableLookup(std::string procRoot) {
    return [procRoot = std::move(procRoot)](pid_t pid) {
        return pid > 0 ? platform::processProgramName(procRoot, pid) : std::string();
    };
}

AutoSwitcher::AutoSwitcher(SwitchTarget& target, SettleTimer& timer, pid_t ownPid,
                           ExecutableLookup executableOf)
    : target_(target), timer_(timer), ownPid_(ownPid), executableOf_(std::move(executableOf)) {}

void AutoSwitcher::setSettings(AutoSwitchSettings settings) {
    // With the feature still on, a running timer is left alone; decide() reads the settings when
    // it fires, so that decision uses the new rules.
    settings_ = std::move(settings);
    if (!settings_.enabled) {
        if (settling_) {
            timer_.stop();
        }
        settling_ = false;
        paused_ = false;
    }
}

void AutoSwitcher::activeWindowChanged(const ActiveWindow& window) {
    front_ = window;
    settled_ = false;
    paused_ = false;
    if (!settings_.enabled || isOwn(window)) {
        if (settling_) {
            timer_.stop();
            settling_ = false;
        }
        return;
    }
    settling_ = true;
    timer_.start(kSettleMs);
}

void AutoSwitcher::settleTimeElapsed() {
    if (!settling_) {
        return;  // a late tick of a timer already stopped
    }
    settling_ = false;
    settled_ = true;
    decide();
}

void AutoSwitcher::switchConditionsChanged() {
    const bool can = target_.canSwitchAutomatically();
    // Only the step from "cannot" to "can" counts, so repeated calls while switching is possible
    // request nothing.
    const bool resumed = can && !couldSwitch_;
    couldSwitch_ = can;
    if (resumed && settled_) {
        decide();
    }
}

void AutoSwitcher::decide() {
    if (!settings_.enabled || !front_ || isOwn(*front_)) {
        return;
    }
    couldSwitch_ = target_.canSwitchAutomatically();
    if (!couldSwitch_) {
        paused_ = true;
        return;
    }
    paused_ = false;
    const MatchResult match = matchWindow(settings_, *front_, executableOf_(front_->pid));
    if (match.profile != kLeaveAsItIs) {
        // Rules count profiles from 1 and the target from 0: profile 2 is requested as 1.
        // kLeaveAsItIs would become -1, hence the check above.
        target_.requestProfileSwitch(match.profile - 1);
    }
}

}  // namespace qm::autoswitch
