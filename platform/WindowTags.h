// Custom messages of the main window and the fixed 32-bit tags they carry in
// wParam. A handler ignores its message when the tag differs, so a stray or
// forged message with the right number but another wParam does nothing.
//
// The marker identifies our main window to another copy (it is the first thing
// the copy channel sends); the open and kill tags cross between copies, so
// every copy must keep these values as they are.
#pragma once

#include <cstdint>

namespace qm::platform {

inline constexpr uint32_t kMainWindowMarker = 0x514D5744;  // "QMWD"

// Message numbers.
inline constexpr uint32_t kMsgOpen = 0x5350;      // show the window (or the no-device prompt)
inline constexpr uint32_t kMsgKill = 0x4D4B;      // run the normal exit path
inline constexpr uint32_t kMsgInit = 0x4D4E;      // initialisation complete
inline constexpr uint32_t kMsgProfile = 0x5452;   // reload the active profile
inline constexpr uint32_t kMsgRemoved = 0x4753;   // keyboard removed; wParam 0, no tag
inline constexpr uint32_t kMsgRedraw = 0x5045;    // redraw the macro-key buttons
inline constexpr uint32_t kMsgLanguage = 0x5041;  // reload every text; lParam = language

// Tags, one per message, all distinct.
inline constexpr uint32_t kOpenTag = 0x514D4F50;      // "QMOP"
inline constexpr uint32_t kKillTag = 0x514D4B4C;      // "QMKL"
inline constexpr uint32_t kInitTag = 0x514D494E;      // "QMIN"
inline constexpr uint32_t kProfileTag = 0x514D5046;   // "QMPF"
inline constexpr uint32_t kLanguageTag = 0x514D4C47;  // "QMLG"
inline constexpr uint32_t kRedrawTag = 0x514D5244;    // "QMRD"

}  // namespace qm::platform
