// The interface path the hidraw backend hands out for one top-level collection,
// shaped like a Windows HID device path so that discovery reads vendor, product
// and interface from it: "/dev/hidraw3#vid_0c45&pid_5004&mi_01&col01".
// Hex is lower-case; "&mi_NN" only when the USB interface number is known;
// "&colNN" (decimal, from 01) only when the node has more than one top-level
// collection, so a single-collection node keeps the plain Windows form.
#pragma once

#include <cstdint>
#include <string>

namespace qm::platform {

struct HidrawPath {
    std::string nodeName;  // "hidraw3"
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    int interfaceNumber = -1;  // -1: not a USB interface
    int collection = -1;       // 1-based; -1: the node's only collection
};

std::string formatHidrawPath(const std::string& devRoot, const HidrawPath& path);

// Accepts only nodes directly under devRoot named hidraw<digits>, so a path
// cannot point the backend at any other file. Hex digits in either case.
bool parseHidrawPath(const std::string& devRoot, const std::string& text, HidrawPath& out);

// "hidraw<digits>"
bool isHidrawNodeName(const std::string& name);

}  // namespace qm::platform
