// What a desktop tells about the window in front. Each backend fills what it
// knows: X11 the two WM_CLASS names, Wayland compositors the app_id (sway also
// the WM_CLASS of X11 clients), KWin its resource class and name; pid 0 when
// the desktop does not say.
#pragma once

#include <sys/types.h>

#include <string>

namespace qm::autoswitch {

struct ActiveWindow {
    std::string instance;     // WM_CLASS instance name (resourceName on KWin)
    std::string windowClass;  // WM_CLASS class name (resourceClass on KWin)
    std::string appId;        // Wayland app_id
    pid_t pid = 0;

    bool operator==(const ActiveWindow&) const = default;
    // "class/instance (app_id) pid N", for diagnosis.
    std::string describe() const;
};

}  // namespace qm::autoswitch
