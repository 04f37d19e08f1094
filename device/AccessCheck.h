// Whether a supported keyboard is plugged in but its HID nodes may not be opened
// by this user: the usual state before the udev rule 70-quillmap.rules is
// installed. The windows and the CLI say so instead of "no keyboard".
#pragma once

#include <string>

#include "device/KeyboardArrival.h"
#include "platform/hid/HidBackend.h"

namespace qm::device {

inline constexpr const char* kUdevRuleName = "70-quillmap.rules";
// The language key of the explanation, and what is said when the language
// file lacks it.
inline constexpr const char* kNoAccessTextKey = "MAIN_NO_ACCESS_PROMPT";
inline constexpr const char* kNoAccessFallback =
    "An M88-RGB keyboard is connected, but you are not allowed to use it. Install the udev "
    "rule 70-quillmap.rules (to /usr/lib/udev/rules.d or /etc/udev/rules.d), then unplug the "
    "keyboard and plug it in again.";

enum class KeyboardAccess {
    Usable,        // some interface of a supported keyboard opens
    NotPresent,    // no supported keyboard is listed (or none refused us)
    NoPermission,  // a supported keyboard is listed, and every open it refused was EACCES/EPERM
};

// Lists the interfaces and tries to open (read and write, as the command
// interface is opened) each one whose path names a supported pair; nothing is
// kept open.
KeyboardAccess checkKeyboardAccess(platform::HidBackend& backend);

// The explanation to show when checkKeyboardAccess says NoPermission, else "".
// text looks up the language file; a missing text ("#Error", "" or the key
// itself) gives the fallback.
std::string noAccessExplanation(platform::HidBackend& backend, const platform::TextLookup& text);

}  // namespace qm::device
