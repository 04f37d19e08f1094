/*
 * Tells a keyboard that is absent from one that refuses this user by trying to open the supported
 * paths in turn, and turns only the refusal into a text for the user.
 */
#include "device/AccessCheck.h"

#include <cerrno>
#include <vector>

#include "device/InterfaceRecognition.h"

namespace qm::device {

KeyboardAccess checkKeyboardAccess(platform::HidBackend& backend) {
    std::vector<std::string> paths;
    if (!backend.enumerate(paths)) {
        return KeyboardAccess::NotPresent;
    }
    bool denied = false;
    for (const std::string& path : paths) {
        if (!isSupportedPair(pathMarkerValue(path, "vid_"), pathMarkerValue(path, "pid_"))) {
            continue;
        }
        int error = 0;
        std::unique_ptr<platform::HidHandle> handle =
            backend.open(path, platform::HidOpenFlags{true, true, true, false}, &error);
        if (handle) {
            return KeyboardAccess::Usable;
        }
        // One denied path is enough for NoPermission, whatever the other paths failed with, but a
        // later path that opens still wins. Other errors, such as a node that has just vanished,
        // count as not present.
        if (error == EACCES || error == EPERM) {
            denied = true;
        }
    }
    return denied ? KeyboardAccess::NoPermission : KeyboardAccess::NotPresent;
}

std::string noAccessExplanation(platform::HidBackend& backend, const platform::TextLookup& text) {
    if (checkKeyboardAccess(backend) != KeyboardAccess::NoPermission) {
        return {};
    }
    std::string found = text ? text(kNoAccessTextKey) : std::string();
    if (found.empty() || found == platform::kMissingText || found == kNoAccessTextKey) {
        return kNoAccessFallback;
    }
    return found;
}

}  // namespace qm::device
