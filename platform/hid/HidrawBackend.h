// The real HID backend: hidraw nodes as sysfs lists them, one path per top-level
// collection of each node's report descriptor (see HidrawPath.h).
//
// Open asks for the least the flags need: O_RDWR, O_RDONLY or O_WRONLY, always
// with O_CLOEXEC | O_NONBLOCK. With neither read nor write the node is not opened
// at all: attributes and descriptor come from sysfs, which anyone may read, as a
// Windows open without access works without permission on the device. Hidraw has
// no sharing modes, so the exclusive and overlapped flags change nothing.
// Attributes: vendor and product from HIDIOCGRAWINFO (else sysfs), version from
// the USB device's bcdDevice. Every failure is reported with its errno (EACCES
// when the node exists but the user may not open it).
//
// Hotplug comes from the kernel's uevents (HidrawUevents), read by one thread
// started with the first watch. Where none can be had, watchHotplug gives null
// and the backend says why once on stderr.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/hid/HidBackend.h"
#include "platform/hid/HidHotplugListeners.h"
#include "platform/hid/HidrawUevents.h"

namespace qm::platform {

class HidrawBackend : public HidBackend {
  public:
    struct Options {
        std::string sysfsRoot = "/sys";
        std::string devRoot = "/dev";
        // Opens a node: returns an fd or -1 with errno. Tests put a stand-in here.
        std::function<int(const std::string& path, int flags)> openNode;
        // Where the uevents come from; tests watch a subsystem whose events they can raise.
        HidrawUevents::Sources uevents;
    };

    HidrawBackend();
    explicit HidrawBackend(Options options);
    ~HidrawBackend() override;

    bool enumerate(std::vector<std::string>& paths) override;
    std::unique_ptr<HidHandle> open(const std::string& path, const HidOpenFlags& flags,
                                    int* error = nullptr) override;
    // The node still exists and is the device that was listed under this path
    // (the HID device folder changes on every re-plug, even when the node name is
    // reused); sysfs only, the node is not opened.
    bool probe(const std::string& path) override;
    std::unique_ptr<HidHotplugWatch> watchHotplug(std::function<void()> onChange) override;

  private:
    std::unique_ptr<HidHandle> openChecked(const std::string& path, const HidOpenFlags& flags,
                                           int& error);

    Options options_;
    std::mutex mutex_;
    std::map<std::string, std::string> listedDevices_;  // path -> HID device folder name

    std::mutex hotplugMutex_;
    std::shared_ptr<HidHotplugListeners> hotplugListeners_ = HidHotplugListeners::create();
    bool noUevents_ = false;                  // tried, and said so
    std::unique_ptr<HidrawUevents> uevents_;  // last: its thread stops first
};

}  // namespace qm::platform
