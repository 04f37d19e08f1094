/*
 * Brings a keyboard into use on a KeyboardLink. The device lock covers the enumeration and the
 * opening, and is released before the arrival reads send their commands. The device's attributes
 * then choose the model values, which are set before the present flag.
 */
#include "device/KeyboardArrival.h"

#include <array>

#include "device/InterfaceRecognition.h"
#include "protocol/CommandSet.h"
#include "protocol/ResultCode.h"

namespace qm::device {

// Anything but pair A gets the B values, so the pair has to be checked beforehand, as
// recognizeInterface() does.
void applyModelValues(protocol::KeyboardLink& link, uint16_t vendor, uint16_t product) {
    if (isVariantA(vendor, product)) {
        link.setModel(wire::kKeyCountA, static_cast<int>(wire::kImageSizeA));
    } else {
        link.setModel(wire::kKeyCountB, static_cast<int>(wire::kImageSizeB));
    }
}

bool openCommandInterface(protocol::KeyboardLink& link, std::string* path, bool* enumerated) {
    HidDevice& device = link.commandDevice();
    std::lock_guard lock(link.deviceLock());
    bool listed = device.enumerate();
    if (enumerated) {
        *enumerated = listed;
    }
    bool found = false;
    if (listed) {
        // A rejected candidate does not disturb the list or its cursor, so the walk goes on with
        // the next path.
        while (const char* candidate = device.nextPath()) {
            if (recognizeInterface(device, candidate, InterfaceRole::Command) ==
                Recognition::Accepted) {
                // candidate points into the interface list, so the path must be copied before
                // freeList() below.
                if (path) {
                    *path = candidate;
                }
                found = true;
                break;
            }
        }
    }
    device.freeList();
    return found;
}

ArrivalReads readArrivalData(protocol::KeyboardLink& link) {
    ArrivalReads reads;
    // The read goes into a local buffer, so a failed command cannot leave a partly filled image on
    // the link. The second read is tried even when this one failed.
    std::array<uint8_t, protocol::kDefaultKeyMatrixSize> image{};
    if (protocol::cmdReadDefaultKeymap(link, image.data()) == protocol::kResultOk) {
        link.setDefaultKeyMatrixImage(image);
        reads.factoryKeyMatrix = true;
    }
    protocol::DeviceInfoBlock info;
    if (protocol::cmdReadInfo(link, info) == protocol::kResultOk) {
        link.setMacroCapacity(info.macroCapacityBytes());
        reads.macroCapacity = true;
    }
    return reads;
}

bool connectKeyboardOnce(protocol::KeyboardLink& link, platform::UserPrompt& prompt,
                         const platform::TextLookup& text) {
    if (!openCommandInterface(link, nullptr)) {
        link.setDevicePresent(false);
        return false;
    }
    const auto& attributes = link.commandDevice().attributes();
    applyModelValues(link, attributes.vendorId, attributes.productId);
    link.setDevicePresent(true);
    // Only a missing factory matrix is reported; a failed macro capacity read passes silently, and
    // both cases still return true. Without a text lookup the key itself is shown.
    if (!readArrivalData(link).factoryKeyMatrix) {
        prompt.message(text ? text("MAIN_DEFAULT_MATRIX_PROMPT") : "MAIN_DEFAULT_MATRIX_PROMPT");
    }
    return true;
}

}  // namespace qm::device
