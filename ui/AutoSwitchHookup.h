// Ties automatic switching to the main window: the dialog in both menus, the
// controller's and the dialogs' news of what blocks a switch, and the tray's
// note while switching is paused. Made after both, gone before the service.
#pragma once

#include "ui/DialogVisibilityWatch.h"

namespace qm::ui {

class AutoSwitchService;
class MainWindow;

class AutoSwitchHookup {
  public:
    AutoSwitchHookup(MainWindow& window, AutoSwitchService& service);
    ~AutoSwitchHookup();
    AutoSwitchHookup(const AutoSwitchHookup&) = delete;
    AutoSwitchHookup& operator=(const AutoSwitchHookup&) = delete;

  private:
    MainWindow& window_;
    DialogVisibilityWatch dialogs_;
};

}  // namespace qm::ui
