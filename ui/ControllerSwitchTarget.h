// Automatic switching reaches the keyboard the way the profile buttons do:
// through the main window's controller, and only when the controller says a
// switch would neither ask nor drop anything.
#pragma once

#include "app/MainController.h"
#include "autoswitch/SwitchTarget.h"

namespace qm::ui {

class ControllerSwitchTarget : public autoswitch::SwitchTarget {
  public:
    explicit ControllerSwitchTarget(app::MainController& controller) : controller_(controller) {}
    bool canSwitchAutomatically() const override { return controller_.canSwitchAutomatically(); }
    bool keyboardPresent() const override { return controller_.keyboardPresent(); }
    void requestProfileSwitch(int onboardProfile) override {
        controller_.requestProfileSwitch(onboardProfile);
    }

  private:
    app::MainController& controller_;
};

}  // namespace qm::ui
