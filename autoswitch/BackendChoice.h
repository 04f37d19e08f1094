// Which way of learning the window in front fits the session, from the
// environment the desktop gives the program. sway and i3 say so with their
// socket variable; KDE Plasma (X11 or Wayland) gets its KWin script; any other
// X11 session the EWMH root property. Other Wayland desktops (GNOME without an
// extension, for one) tell no other program which window is in front, and the
// choice says so in plain words.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "autoswitch/ActiveWindowSource.h"

namespace qm::autoswitch {

enum class BackendKind { None, X11, Sway, I3, KWin };

struct BackendChoice {
    BackendKind kind = BackendKind::None;
    std::string address;  // the socket path or display, when there is one
    std::string reason;   // for None: why; shown where the backend is shown

    // "X11", "sway", "i3", "KDE", or "none".
    std::string name() const;
};

// name -> value, "" when unset.
using EnvironmentLookup = std::function<std::string(const char* name)>;
EnvironmentLookup processEnvironment();

BackendChoice chooseBackend(const EnvironmentLookup& environment);

// Opens the X11, sway or i3 source the choice names; null with *error for
// None, KWin (which lives with the Qt D-Bus code) or a failed connection.
std::unique_ptr<ActiveWindowSource> openSocketSource(const BackendChoice& choice,
                                                     ActiveWindowHandler handler,
                                                     std::string* error);

}  // namespace qm::autoswitch
