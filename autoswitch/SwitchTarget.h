// What automatic switching needs from the program around it: whether a switch
// may happen now, and the switch itself, which must do what the profile
// buttons do. The settle time is kept by a one-shot timer of the program's
// event loop, so that tests can drive it by hand.
#pragma once

namespace qm::autoswitch {

class SwitchTarget {
  public:
    virtual ~SwitchTarget() = default;
    // False while unapplied edits exist, one of our dialogs is open or the
    // keyboard is absent.
    virtual bool canSwitchAutomatically() const = 0;
    // Without a keyboard there is nothing to switch; the program says so
    // elsewhere, so a pause for that reason is not announced.
    virtual bool keyboardPresent() const = 0;
    // onboardProfile is 0..2, as the keyboard counts.
    virtual void requestProfileSwitch(int onboardProfile) = 0;
};

class SettleTimer {
  public:
    virtual ~SettleTimer() = default;
    // (Re)starts the one shot; a running one is pushed back.
    virtual void start(int milliseconds) = 0;
    virtual void stop() = 0;
};

}  // namespace qm::autoswitch
