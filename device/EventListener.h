// The event listener thread: finds the keyboard's consumer-page event interface
// (looking again whenever the backend announces a change, or every second where
// it cannot), waits for its input reports and reports the keyboard's own events
// (0x0401 lighting changed, 0x0402 factory reset) and the tray-icon changes they
// ask for (0x1811 shows 142, 0x1810 goes back to the base icon). It never sends
// commands.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "device/HidDevice.h"
#include "device/KeyboardEvents.h"
#include "device/ThreadControl.h"
#include "device/TrayIconWorkers.h"
#include "platform/hid/HidBackend.h"

namespace qm::device {

class EventListener {
  public:
    EventListener(platform::HidBackend& backend, KeyboardEvents& events, TrayIconWorkers& tray,
                  ThreadControl& control);
    ~EventListener();  // stops and joins
    EventListener(const EventListener&) = delete;
    EventListener& operator=(const EventListener&) = delete;

    void start();
    // The running thread, for measuring its CPU time; empty when not started.
    std::thread::native_handle_type nativeHandle() { return thread_.native_handle(); }
    bool running() const { return thread_.joinable(); }
    // Requests the stop, wakes the waiting read and joins.
    void stop();
    bool finished() const { return finished_.load(); }
    // True while the event device is open on the keyboard's event interface.
    bool listening() const { return listening_.load(); }

    void run();
    // Acts on one event code (the first usage of the first data item of a report).
    void handleEvent(uint16_t code);

  private:
    platform::HidBackend& backend_;
    HidDevice eventDevice_;
    KeyboardEvents& events_;
    TrayIconWorkers& tray_;
    ThreadControl& control_;
    std::atomic<bool> finished_{false};
    std::atomic<bool> listening_{false};
    std::thread thread_;
};

}  // namespace qm::device
