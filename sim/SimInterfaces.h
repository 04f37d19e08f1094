// The USB HID interfaces an emulated keyboard shows on the bus, each with its
// report descriptor and the report sizes that descriptor declares. Only the
// command and event interfaces are the ones a host should use; the others are
// there so that a host proves it ignores them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qm::sim {

enum class SimInterface {
    BootKeyboard,  // mi_00: usage page 1, usage 6, the keys themselves
    Command,       // mi_01: usage page 0xFF1C, usage 0x92, report id 4, 63 bytes each way
    Event,         // mi_02: consumer page, usage 1, one unnumbered 16-bit array input
    Vendor91,      // mi_03: usage page 0xFF1C, usage 0x91, report id 5 (not for the host)
};

struct SimInterfaceInfo {
    SimInterface kind;
    uint8_t interfaceNumber;  // the "mi_NN" of the path
    std::vector<uint8_t> descriptor;
    uint8_t inputReportId;      // 0: unnumbered
    size_t inputReportLength;   // with the id byte, as Windows counts
    uint8_t outputReportId;     // 0: unnumbered
    size_t outputReportLength;  // 0: no output report
};

const SimInterfaceInfo& simInterface(SimInterface kind);

// Every interface of a keyboard, in the order enumeration lists them.
const std::vector<SimInterface>& simInterfacesInBusOrder();

// "vid_0c45&pid_5004&mi_01": the part of a path after '#'.
std::string simInterfaceSuffix(uint16_t vendorId, uint16_t productId, SimInterface kind);

}  // namespace qm::sim
