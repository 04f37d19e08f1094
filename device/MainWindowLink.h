// How background threads reach the main window: they never touch a widget, they
// send or post window messages and set its timers. The Qt main window implements
// this with queued invocations; tests implement it with a recorder.
#pragma once

#include <cstdint>

namespace qm::device {

class MainWindowLink {
  public:
    virtual ~MainWindowLink() = default;

    // Delivers a message to the main window and waits until it was handled.
    virtual intptr_t send(uint32_t msg, uintptr_t wParam, intptr_t lParam) = 0;
    // Queues a message for the main window and returns at once.
    virtual void post(uint32_t msg, uintptr_t wParam, intptr_t lParam) = 0;
    // Starts (or restarts) timer id on the main window; 0 ms fires as soon as possible.
    virtual void setTimer(uint32_t id, uint32_t ms) = 0;
    // Shows the tray icon with that icon resource number (128, 141, 142).
    virtual void setTrayIcon(int resource) = 0;
    virtual void hideWindow() = 0;
    // True once the main window finished its initialisation.
    virtual bool initComplete() const = 0;
};

}  // namespace qm::device
