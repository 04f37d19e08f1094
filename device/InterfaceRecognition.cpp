/*
 * Decides whether a HID path is the keyboard interface wanted for a role. The tests run from cheap
 * to costly: the IDs in the path text, then an open, then the attributes and the usage of the
 * opened device. Only a path that passes them all stays open.
 */
#include "device/InterfaceRecognition.h"

#include <cctype>
#include <cstring>

#include "wire/FrameLayout.h"

namespace qm::device {

const InterfaceSpec& interfaceSpec(InterfaceRole role) {
    // Both roles open overlapped and not exclusive; they differ in write access, which only the
    // command interface gets.
    static const InterfaceSpec command{
        wire::kCommandUsagePage, wire::kCommandUsage, true, true, true, false};
    static const InterfaceSpec event{
        wire::kEventUsagePage, wire::kEventUsage, true, false, true, false};
    return role == InterfaceRole::Command ? command : event;
}

uint16_t pathMarkerValue(const std::string& path, const char* marker) {
    size_t m = std::strlen(marker);
    // Only the first occurrence of the marker counts, even when no digits follow it. Writing the
    // bound as i + m avoids an unsigned underflow for paths shorter than the marker.
    for (size_t i = 0; i + m <= path.size(); ++i) {
        bool match = true;
        for (size_t k = 0; k < m && match; ++k) {
            match = std::tolower(static_cast<unsigned char>(path[i + k])) ==
                    std::tolower(static_cast<unsigned char>(marker[k]));
        }
        if (!match) {
            continue;
        }
        // "%x": optional blanks, then hex digits up to the first other character.
        size_t at = i + m;
        while (at < path.size() && std::isspace(static_cast<unsigned char>(path[at]))) {
            ++at;
        }
        // The 0x prefix is skipped only when a hex digit follows it.
        if (at + 1 < path.size() && path[at] == '0' &&
            (path[at + 1] == 'x' || path[at + 1] == 'X') && at + 2 < path.size() &&
            std::isxdigit(static_cast<unsigned char>(path[at + 2]))) {
            at += 2;
        }
        uint32_t value = 0;
        // For "vid_0C45&pid_5004" the value grows 0, 0xC, 0xC4, 0xC45 and stops at the "&". With
        // more than four digits the last four remain: 12345 gives 0x2345.
        while (at < path.size() && std::isxdigit(static_cast<unsigned char>(path[at]))) {
            char c = static_cast<char>(std::tolower(static_cast<unsigned char>(path[at])));
            value = (value << 4) | static_cast<uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
            ++at;
        }
        return static_cast<uint16_t>(value & 0xFFFF);
    }
    return 0;
}

bool isSupportedPair(uint16_t vendor, uint16_t product) {
    return (vendor == wire::kVendorA && product == wire::kProductA) ||
           (vendor == wire::kVendorB && product == wire::kProductB);
}

bool isVariantA(uint16_t vendor, uint16_t product) {
    return vendor == wire::kVendorA && product == wire::kProductA;
}

Recognition recognizeInterface(HidDevice& device, const std::string& path, InterfaceRole role) {
    if (!isSupportedPair(pathMarkerValue(path, "vid_"), pathMarkerValue(path, "pid_"))) {
        return Recognition::NotSupportedPair;
    }
    const InterfaceSpec& spec = interfaceSpec(role);
    if (!device.open(path, spec.read, spec.write, spec.overlapped, spec.exclusive)) {
        return Recognition::OpenFailed;
    }
    const auto& attributes = device.attributes();
    if (!isSupportedPair(attributes.vendorId, attributes.productId)) {
        device.close();
        return Recognition::AttributesDiffer;
    }
    // The caps are compared before close(), which resets them.
    if (device.caps().usagePage != spec.usagePage || device.caps().usage != spec.usage) {
        device.close();
        return Recognition::WrongUsage;
    }
    return Recognition::Accepted;
}

}  // namespace qm::device
