// How the device threads report what happened to the keyboard: one call per
// event, made on the reporting thread, that says what happened. The threads
// never touch a window and never wait for the receiver: the program's receiver
// posts each event to the thread that runs the main window, tests record them.
#pragma once

#include <cstdint>

namespace qm::device {

// Tray icons: no keyboard, keyboard present, keyboard event 0x1811.
inline constexpr int kIconNoDevice = 128;
inline constexpr int kIconDevice = 141;
inline constexpr int kIconEvent = 142;

// What the device monitor learned when the keyboard arrived. The model values
// are already set on the keyboard link; they travel along so the receiver need
// not read them back from another thread's state.
struct KeyboardArrival {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    int keyCount = 0;
    int imageSize = 0;
    // Bytes the keyboard offers for macros (0 when it could not be read and was never known).
    int macroCapacity = 0;
    // False when the factory key matrix could not be read (the keyboard may have
    // been pulled out meanwhile); the previous image stays and the user is told.
    bool factoryKeyMatrixRead = true;
};

class KeyboardEvents {
  public:
    virtual ~KeyboardEvents() = default;

    // The device monitor.
    virtual void keyboardArrived(const KeyboardArrival& arrival) = 0;
    // The main window closes its secondary windows and hides.
    virtual void keyboardRemoved() = 0;
    // The keyboard was there at the first chance of a run not started hidden:
    // the window opens, once per run.
    virtual void openWindowOnArrival() = 0;
    // The monitor's first look for the keyboard is over, found or not (also
    // when the enumeration failed and the monitor ended).
    virtual void firstDeviceCheckDone() = 0;

    // The event listener: the keyboard's own events.
    virtual void lightingChangedOnKeyboard() = 0;  // 0x0401
    virtual void keyboardReset() = 0;              // 0x0402

    // The tray icon to show (arrival, removal, events 0x1811 and 0x1810).
    virtual void trayIconChanged(int resource) = 0;

    // True once the main window has finished its initialisation; the monitor
    // holds the tray icon and the first opening back until then. Any thread.
    virtual bool windowInitialised() const = 0;
};

}  // namespace qm::device
