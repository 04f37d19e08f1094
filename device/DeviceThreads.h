// The two background threads of the device link with what they share (the tray
// icon workers and their stop control), started in the order the main window
// starts them: the event listener, then the device monitor. Stopping ends both
// and waits for them; the destructor stops.
#pragma once

#include <atomic>

#include "device/DeviceMonitor.h"
#include "device/EventListener.h"
#include "device/KeyboardEvents.h"
#include "device/ThreadControl.h"
#include "device/TrayIconWorkers.h"
#include "protocol/KeyboardLink.h"

namespace qm::device {

class DeviceThreads {
  public:
    // timeDivisor shortens every sleep (tests); 1 in the programs.
    DeviceThreads(protocol::KeyboardLink& link, KeyboardEvents& events,
                  std::atomic<bool>& startHidden, int timeDivisor = 1);
    ~DeviceThreads();
    DeviceThreads(const DeviceThreads&) = delete;
    DeviceThreads& operator=(const DeviceThreads&) = delete;

    void start();
    void stop();

    DeviceMonitor& monitor() { return monitor_; }
    const DeviceMonitor& monitor() const { return monitor_; }
    EventListener& listener() { return listener_; }
    TrayIconWorkers& tray() { return tray_; }

  private:
    ThreadControl monitorControl_;
    ThreadControl listenerControl_;
    TrayIconWorkers tray_;
    EventListener listener_;
    DeviceMonitor monitor_;
};

}  // namespace qm::device
