// The per-user "start with the desktop session" switch shown by the tray menu
// and the About dialog: app/Autostart for this user and this executable, and a
// message box when the entry cannot be changed.
#pragma once

#include <QString>
#include <functional>
#include <string>

class QWidget;

namespace qm::ui {

class AutostartToggle {
  public:
    using Text = std::function<QString(const char* key)>;

    // $XDG_CONFIG_HOME (default ~/.config) and the running executable.
    AutostartToggle();
    AutostartToggle(std::string configHome, std::string executable);

    bool enabled() const;
    // Writes or removes the entry; on failure says so (AUTOSTART_FAILED and the
    // reason) in a message box over parent and returns false.
    bool set(bool on, QWidget* parent, const Text& text) const;

  private:
    std::string configHome_;
    std::string executable_;
};

}  // namespace qm::ui
