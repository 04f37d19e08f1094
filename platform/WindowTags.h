// The requests one copy of the program sends another over the copy channel,
// with the fixed 32-bit tag each carries in wParam. A request with the right
// number but another tag is ignored, so a stray or forged one does nothing.
// Inside the program nothing travels as a number: these exist only where two
// copies meet.
//
// The marker identifies our main window to another copy (it is the first thing
// the copy channel sends); the numbers and tags cross between copies, so every
// copy must keep these values as they are.
#pragma once

#include <cstdint>

namespace qm::platform {

inline constexpr uint32_t kMainWindowMarker = 0x514D5744;  // "QMWD"

// Request numbers.
inline constexpr uint32_t kMsgOpen = 0x5350;  // show the window (or the no-device prompt)
inline constexpr uint32_t kMsgKill = 0x4D4B;  // run the normal exit path
// The emulated keyboard of a demo copy acts (lParam says how); others refuse.
inline constexpr uint32_t kMsgKeyboardEvent = 0x4B45;

// Tags, one per request, all distinct.
inline constexpr uint32_t kOpenTag = 0x514D4F50;           // "QMOP"
inline constexpr uint32_t kKillTag = 0x514D4B4C;           // "QMKL"
inline constexpr uint32_t kKeyboardEventTag = 0x514D4B45;  // "QMKE"

}  // namespace qm::platform
