/*
 * Picks the backend from a handful of environment variables and opens the socket-based ones.
 * chooseBackend() takes its variables through a lookup function, so it does not depend on the real
 * process environment. Its result carries the address or the reason that openSocketSource() then
 * uses.
 */
#include "autoswitch/BackendChoice.h"

#include <algorithm>
#include <cstdlib>

#include "autoswitch/I3IpcActiveWindow.h"
#include "autoswitch/X11ActiveWindow.h"
#include "platform/IniDocument.h"

namespace qm::autoswitch {
namespace {

// XDG_CURRENT_DESKTOP is a colon-separated list, e.g. "KDE" or "ubuntu:GNOME".
bool desktopListHas(const std::string& list, std::string_view name) {
    size_t start = 0;
    while (start <= list.size()) {
        // The last item has no colon after it; min() turns the npos of find() into the end of the
        // list. For "ubuntu:GNOME" the items are 0..6 and 7..12, then start becomes 13 and the
        // loop ends.
        const size_t end = std::min(list.find(':', start), list.size());
        if (platform::equalsIgnoringCase(std::string_view(list).substr(start, end - start), name)) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

}  // namespace

std::string BackendChoice::name() const {
    switch (kind) {
        case BackendKind::X11:
            return "X11";
        case BackendKind::Sway:
            return "sway";
        case BackendKind::I3:
            return "i3";
        case BackendKind::KWin:
            return "KDE";
        case BackendKind::None:
            break;
    }
    return "none";
}

EnvironmentLookup processEnvironment() {
    return [](const char* name) {
        const char* value = std::getenv(name);
        // std::string must not be built from a null pointer, which getenv() returns for an unset
        // variable. Unset and empty thus look the same to chooseBackend().
        return value ? std::string(value) : std::string();
    };
}

BackendChoice chooseBackend(const EnvironmentLookup& environment) {
    const std::string sway = environment("SWAYSOCK");
    const std::string i3 = environment("I3SOCK");
    const std::string desktop = environment("XDG_CURRENT_DESKTOP");
    const std::string session = environment("XDG_SESSION_TYPE");
    const std::string display = environment("DISPLAY");
    // The order of these tests matters. sway also sets I3SOCK for i3 clients, so its own variable
    // has to be looked at first.
    if (!sway.empty()) {
        return {BackendKind::Sway, sway, ""};
    }
    if (!i3.empty()) {
        return {BackendKind::I3, i3, ""};
    }
    // Must stay ahead of the Wayland test, which would otherwise turn a Plasma session on Wayland
    // into None.
    if (desktopListHas(desktop, "KDE")) {
        return {BackendKind::KWin, "", ""};
    }
    // On a Wayland desktop DISPLAY leads to Xwayland, which sees only the X11
    // programs: it would miss every native window.
    if (platform::equalsIgnoringCase(session, "wayland")) {
        return {BackendKind::None, "",
                "this Wayland desktop" + (desktop.empty() ? std::string() : " (" + desktop + ")") +
                    " does not tell other programs which window is in front"};
    }
    if (!display.empty()) {
        return {BackendKind::X11, display, ""};
    }
    return {BackendKind::None, "", "no X11 display and no known Wayland desktop"};
}

std::unique_ptr<ActiveWindowSource> openSocketSource(const BackendChoice& choice,
                                                     ActiveWindowHandler handler,
                                                     std::string* error) {
    switch (choice.kind) {
        case BackendKind::X11:
            return X11ActiveWindow::connect(choice.address, std::move(handler), error);
        case BackendKind::Sway:
        case BackendKind::I3:
            return I3IpcActiveWindow::connect(choice.address, choice.name(), std::move(handler),
                                              error);
        case BackendKind::KWin:
        case BackendKind::None:
            break;
    }
    // KWin comes without a reason from chooseBackend(), so its text is "KDE is not opened here";
    // None brings its own reason.
    if (error) {
        *error = choice.reason.empty() ? choice.name() + " is not opened here" : choice.reason;
    }
    return nullptr;
}

}  // namespace qm::autoswitch
