// The kernel's uevents for hidraw nodes, read through libudev's monitor and
// announced to a backend's hotplug listeners.
//
// Where a udev daemon runs (it leaves /run/udev/control) the events come from
// it, after its rules ran, so a node that just arrived already carries the
// user's access. Where none runs (a container) they come from the kernel
// itself; the kernel sends those only into its first user namespace, so in any
// other one no event would ever come, and that counts as having none, as does a
// monitor the sandbox refuses.
//
// One thread waits in poll() on the monitor's socket and an eventfd that stops
// it: it runs only when the kernel or udevd reports something.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "platform/hid/HidHotplugListeners.h"

struct udev;
struct udev_monitor;

namespace qm::platform {

class HidrawUevents {
  public:
    struct Sources {
        std::string procRoot = "/proc";        // self/uid_map tells the user namespace
        std::string udevRunDir = "/run/udev";  // "control" in it: udevd runs
        std::string subsystem = "hidraw";
    };

    // Null with the reason (for the user) when no uevents can be had here.
    static std::unique_ptr<HidrawUevents> start(const Sources& sources,
                                                std::shared_ptr<HidHotplugListeners> listeners,
                                                std::string& reason);
    ~HidrawUevents();  // stops and joins the thread
    HidrawUevents(const HidrawUevents&) = delete;
    HidrawUevents& operator=(const HidrawUevents&) = delete;

    // "udev" or "kernel".
    const std::string& source() const { return source_; }

  private:
    HidrawUevents(std::string source, std::shared_ptr<HidHotplugListeners> listeners, udev* u,
                  udev_monitor* monitor, int stopFd);
    void run();
    // Reads every message waiting; true when one may have been about our subsystem.
    bool drain();

    std::string source_;
    std::shared_ptr<HidHotplugListeners> listeners_;
    udev* udev_;
    udev_monitor* monitor_;
    int stopFd_;
    std::thread thread_;
};

// Whether this process lives in the kernel's first user namespace (the only one
// the kernel sends uevents to): its uid map is the whole identity range. A
// missing map means a kernel without user namespaces.
bool inInitialUserNamespace(const std::string& procRoot);

}  // namespace qm::platform
