#include "device/DeviceThreads.h"

namespace qm::device {

DeviceThreads::DeviceThreads(protocol::KeyboardLink& link, device::MainWindowLink& window,
                             platform::UserPrompt& prompt, platform::TextLookup text,
                             std::atomic<bool>& startHidden, WindowTagValues tags, int timeDivisor)
    : monitorControl_(timeDivisor),
      listenerControl_(timeDivisor),
      tray_(window),
      listener_(link.backend(), window, tray_, listenerControl_),
      monitor_(link, window, prompt, std::move(text), tray_, startHidden, tags, monitorControl_) {}

DeviceThreads::~DeviceThreads() {
    stop();
}

void DeviceThreads::start() {
    monitorControl_.reset();
    listenerControl_.reset();
    listener_.start();
    monitor_.start();
}

void DeviceThreads::stop() {
    // The monitor may be waiting for the window; stop it first so it sends nothing more.
    monitor_.stop();
    listener_.stop();
    tray_.waitForWorkers();
}

}  // namespace qm::device
