// What sysfs tells about one hidraw node, read without opening the node (sysfs
// attributes are world-readable, the node may not be):
//   <sysfs>/class/hidraw/hidrawN/device         -> the HID device folder
//   device/uevent                               HID_ID=bus:vendor:product, HID_PHYS
//   device/report_descriptor                    the descriptor after kernel fix-ups
//   device/../bInterfaceNumber                  the USB interface (hex)
//   device/../../bcdDevice                      the USB device release (hex)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qm::platform {

struct HidrawNodeInfo {
    std::string deviceName;  // "0003:0C45:5004.0001": changes on every re-plug
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t version = 0;      // bcdDevice of a USB device, else 0
    int interfaceNumber = -1;  // USB interface, else -1
    bool hasDescriptor = false;
    std::vector<uint8_t> descriptor;
};

// False (errno set) when the node has no readable HID identity in sysfs.
// withDescriptor: also read report_descriptor (hasDescriptor says if it worked).
bool readHidrawNodeInfo(const std::string& sysfsRoot, const std::string& nodeName,
                        HidrawNodeInfo& info, bool withDescriptor);

}  // namespace qm::platform
