// What the device threads tell the main window: message numbers, timers and the
// tray icon resources.
#pragma once

#include <cstdint>

#include "platform/WindowTags.h"

namespace qm::device {

inline constexpr uint32_t kMsgReloadProfile =
    platform::kMsgProfile;  // wParam: profile tag; arrival
inline constexpr uint32_t kMsgDeviceRemoved = platform::kMsgRemoved;  // wParam 0; removal
inline constexpr uint32_t kMsgOpen = platform::kMsgOpen;  // wParam: open tag; 1st arrival

inline constexpr uint32_t kTimerLightingChanged = 1051;
inline constexpr uint32_t kTimerKeyboardReset = 1053;

inline constexpr int kIconNoDevice = 128;
inline constexpr int kIconDevice = 141;
inline constexpr int kIconEvent = 142;

// The tags the threads put in wParam; tests may pass their own.
struct WindowTagValues {
    uint32_t profileTag = platform::kProfileTag;
    uint32_t openTag = platform::kOpenTag;
};

}  // namespace qm::device
