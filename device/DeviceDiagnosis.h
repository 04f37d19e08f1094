// Why each HID path was taken or left, for `quillmap-cli devices`: every path the
// backend lists, with the outcome of the same recognition the device threads use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device/InterfaceRecognition.h"
#include "platform/hid/HidBackend.h"

namespace qm::device {

struct PathDiagnosis {
    std::string path;
    uint16_t pathVendor = 0;  // read from the path
    uint16_t pathProduct = 0;
    Recognition outcome = Recognition::NotSupportedPair;
    InterfaceRole role = InterfaceRole::Command;  // when accepted: which interface
    int openError = 0;                            // errno of a failed open
    platform::HidAttributes attributes;           // when opened
    uint16_t usagePage = 0;                       // when opened
    uint16_t usage = 0;

    // One line: "accepted as the command interface", "ignored: permission denied
    // opening it (EACCES) ...", ...
    std::string explain() const;
};

struct DiagnosisReport {
    bool enumerated = false;
    std::vector<PathDiagnosis> paths;
    bool hasCommandInterface() const;
    bool hasEventInterface() const;
};

DiagnosisReport diagnoseDevices(platform::HidBackend& backend);

// Four hex digits, as lsusb writes vendor and product ids: "0c45".
std::string hex4(uint16_t value);

}  // namespace qm::device
