// What the device threads tell the main window: message numbers, timers and the
// tray icon resources.
#pragma once

#include <cstdint>

namespace qm::device {

inline constexpr uint32_t kMsgReloadProfile = 0x5452;  // wParam: the profile tag; on arrival
inline constexpr uint32_t kMsgDeviceRemoved = 0x4753;  // wParam 0; on removal
inline constexpr uint32_t kMsgOpen = 0x5350;           // wParam: the open tag; first arrival

inline constexpr uint32_t kTimerLightingChanged = 1051;
inline constexpr uint32_t kTimerKeyboardReset = 1053;

inline constexpr int kIconNoDevice = 128;
inline constexpr int kIconDevice = 141;
inline constexpr int kIconEvent = 142;

// The tag values live with the main window; the threads only carry them.
struct WindowTagValues {
    uint32_t profileTag = 0;
    uint32_t openTag = 0;
};

}  // namespace qm::device
