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
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "platform/hid/HidBackend.h"

namespace qm::platform {

class HidrawBackend : public HidBackend {
  public:
    struct Options {
        std::string sysfsRoot = "/sys";
        std::string devRoot = "/dev";
        // Opens a node: returns an fd or -1 with errno. Tests put a stand-in here.
        std::function<int(const std::string& path, int flags)> openNode;
    };

    HidrawBackend();
    explicit HidrawBackend(Options options);

    bool enumerate(std::vector<std::string>& paths) override;
    std::unique_ptr<HidHandle> open(const std::string& path, const HidOpenFlags& flags,
                                    int* error = nullptr) override;
    // The node still exists and is the device that was listed under this path
    // (the HID device folder changes on every re-plug, even when the node name is
    // reused); sysfs only, the node is not opened.
    bool probe(const std::string& path) override;

  private:
    std::unique_ptr<HidHandle> openChecked(const std::string& path, const HidOpenFlags& flags,
                                           int& error);

    Options options_;
    std::mutex mutex_;
    std::map<std::string, std::string> listedDevices_;  // path -> HID device folder name
};

}  // namespace qm::platform
