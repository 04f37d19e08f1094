// The window in front on an X11 desktop, from the window manager's EWMH
// _NET_ACTIVE_WINDOW property on the root window: a PropertyNotify arrives
// whenever it changes, and the new window's WM_CLASS and _NET_WM_PID say
// which application it is. Through xcb (libxcb, libxcb-ewmh), whose socket the
// event loop watches.
#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <memory>
#include <string>

#include "autoswitch/ActiveWindowSource.h"

namespace qm::autoswitch {

class X11ActiveWindow : public ActiveWindowSource {
  public:
    // Connects to display (the DISPLAY variable when empty) and reports the
    // window in front at once through the first readEvents(). Null, with the
    // reason in *error, when there is no display or no EWMH window manager.
    static std::unique_ptr<X11ActiveWindow> connect(const std::string& display,
                                                    ActiveWindowHandler handler,
                                                    std::string* error);
    ~X11ActiveWindow() override;

    std::string name() const override { return "X11"; }
    int eventFd() const override;
    void readEvents() override;
    bool connected() const override;
    std::vector<ActiveWindow> openWindows() override;

  private:
    X11ActiveWindow(xcb_connection_t* connection, ActiveWindowHandler handler);
    bool init(std::string* error);
    void reportActiveWindow();
    ActiveWindow describeWindow(xcb_window_t window);

    xcb_connection_t* connection_;
    xcb_ewmh_connection_t ewmh_{};
    bool ewmhReady_ = false;
    xcb_window_t root_ = 0;
    xcb_window_t active_ = XCB_WINDOW_NONE;
    bool initialPending_ = true;
    ActiveWindowHandler handler_;
};

}  // namespace qm::autoswitch
