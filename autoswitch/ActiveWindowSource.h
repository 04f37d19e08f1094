// One way of learning which window is in front: a connection to the desktop
// that reports every change as an event. Nothing here polls: the program's
// event loop watches eventFd() and calls readEvents() when it is readable, so
// while nothing changes, nothing runs.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "autoswitch/ActiveWindow.h"

namespace qm::autoswitch {

using ActiveWindowHandler = std::function<void(const ActiveWindow&)>;

class ActiveWindowSource {
  public:
    virtual ~ActiveWindowSource() = default;
    // "X11", "sway", "i3", "KDE".
    virtual std::string name() const = 0;
    // The descriptor the event loop watches for reading.
    virtual int eventFd() const = 0;
    // Takes everything waiting without blocking and calls the handler once per
    // change of the window in front, in order.
    virtual void readEvents() = 0;
    // False once the desktop has closed the connection.
    virtual bool connected() const = 0;
    // The windows open now, for picking an application by name; may block for
    // one round trip to the desktop. Events that arrived meanwhile may wait in
    // the source's buffer: call readEvents() afterwards.
    virtual std::vector<ActiveWindow> openWindows() = 0;
};

}  // namespace qm::autoswitch
