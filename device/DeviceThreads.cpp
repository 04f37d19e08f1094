/*
 * Ties the two threads to one tray object and gives each its own stop control, so that the monitor
 * can be ended and joined while the listener still runs.
 */
#include "device/DeviceThreads.h"

namespace qm::device {

DeviceThreads::DeviceThreads(protocol::KeyboardLink& link, KeyboardEvents& events,
                             std::atomic<bool>& startHidden, int timeDivisor)
    : monitorControl_(timeDivisor),
      listenerControl_(timeDivisor),
      tray_(events),
      listener_(link.backend(), events, tray_, listenerControl_),
      monitor_(link, events, tray_, startHidden, monitorControl_) {}

DeviceThreads::~DeviceThreads() {
    stop();
}

void DeviceThreads::start() {
    // Clears the stop requests of an earlier stop(), which would otherwise end the new threads at
    // once.
    monitorControl_.reset();
    listenerControl_.reset();
    listener_.start();
    monitor_.start();
}

void DeviceThreads::stop() {
    // The monitor first, so that no arrival starts while the listener ends.
    monitor_.stop();
    listener_.stop();
    tray_.waitForWorkers();
}

}  // namespace qm::device
