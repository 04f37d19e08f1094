// Turns the stream of "this window is now in front" into profile switches.
//
// Only a window that stays in front for the settle time switches: Alt+Tab
// through five windows must not make the keyboard flip through five profiles.
// Each focus change restarts the settle timer; when it fires, the window then
// in front decides. Our own windows decide nothing and cancel a pending
// decision: the user came to us, and what they do here is their choice.
//
// While the program cannot switch (unapplied edits, a dialog of ours open, no
// keyboard) a decision waits. When that ends (resume()), the application in
// front at that moment decides, once.
//
// Single-threaded: every call comes from the one event loop the backend and
// the timer run on.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

#include "autoswitch/ActiveWindow.h"
#include "autoswitch/AutoSwitchSettings.h"
#include "autoswitch/SwitchTarget.h"

namespace qm::autoswitch {

inline constexpr int kSettleMs = 250;

// pid -> the file name of its program, "" when unknown.
using ExecutableLookup = std::function<std::string(pid_t pid)>;

// The lookup through /proc: the exe link's file name, or comm.
ExecutableLookup procExecutableLookup(std::string procRoot = "/proc");

class AutoSwitcher {
  public:
    AutoSwitcher(SwitchTarget& target, SettleTimer& timer, pid_t ownPid,
                 ExecutableLookup executableOf);

    // New rules take effect at the next focus change. Switching off drops a
    // pending decision.
    void setSettings(AutoSwitchSettings settings);
    const AutoSwitchSettings& settings() const { return settings_; }

    // From the backend, for every change of the window in front.
    void activeWindowChanged(const ActiveWindow& window);
    // From the settle timer.
    void settleTimeElapsed();
    // Whenever canSwitchAutomatically() may have changed: an apply, a dialog
    // opened or closed, the keyboard arrived or left. Decides for the
    // application in front when the pause just ended.
    void switchConditionsChanged();

    // A decision is held back because the program cannot switch now.
    bool paused() const { return paused_; }
    // The window in front as last reported, if any.
    const std::optional<ActiveWindow>& front() const { return front_; }

  private:
    bool isOwn(const ActiveWindow& window) const { return ownPid_ > 0 && window.pid == ownPid_; }
    void decide();

    SwitchTarget& target_;
    SettleTimer& timer_;
    pid_t ownPid_;
    ExecutableLookup executableOf_;
    AutoSwitchSettings settings_;
    std::optional<ActiveWindow> front_;
    bool settling_ = false;  // the timer runs for front_
    bool settled_ = false;   // front_ has stayed for the settle time
    bool paused_ = false;
    bool couldSwitch_ = false;  // canSwitchAutomatically() when last asked
};

}  // namespace qm::autoswitch
