// Picks the keyboard's two interfaces out of every HID path: the vendor and
// product read from the path ("vid_"/"pid_" markers), the fixed supported pairs,
// then an open that must show the same pair in its attributes and the interface's
// usage page and usage in its caps.
#pragma once

#include <cstdint>
#include <string>

#include "device/HidDevice.h"

namespace qm::device {

enum class InterfaceRole { Command, Event };

struct InterfaceSpec {
    uint16_t usagePage;
    uint16_t usage;
    bool read, write, overlapped, exclusive;
};

const InterfaceSpec& interfaceSpec(InterfaceRole role);

// The hex number after marker ("vid_" or "pid_", any letter case), read like "%x"
// and cut to 16 bits; 0 when the marker is missing or no hex digit follows.
uint16_t pathMarkerValue(const std::string& path, const char* marker);

bool isSupportedPair(uint16_t vendor, uint16_t product);
// Variant A is 0x0C45:0x5004; every other accepted keyboard is treated as variant B.
bool isVariantA(uint16_t vendor, uint16_t product);

enum class Recognition {
    Accepted,
    NotSupportedPair,  // the path names no supported keyboard; nothing was opened
    OpenFailed,        // device.lastOpenError() says why
    AttributesDiffer,  // opened, but the attributes are not a supported pair
    WrongUsage,        // opened, but another usage page or usage
};

// Opens path on device for role. Accepted leaves it open; every other outcome leaves
// it closed.
Recognition recognizeInterface(HidDevice& device, const std::string& path, InterfaceRole role);

}  // namespace qm::device
