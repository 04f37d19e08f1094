#include "device/DeviceMonitor.h"

#include <pthread.h>

#include <chrono>
#include <optional>

#include "protocol/CommandSet.h"

namespace qm::device {

using std::chrono::milliseconds;

DeviceMonitor::DeviceMonitor(protocol::KeyboardLink& link, device::MainWindowLink& window,
                             platform::UserPrompt& prompt, platform::TextLookup text,
                             TrayIconWorkers& tray, std::atomic<bool>& startHidden,
                             WindowTagValues tags, ThreadControl& control)
    : link_(link),
      window_(window),
      prompt_(prompt),
      text_(std::move(text)),
      tray_(tray),
      startHidden_(startHidden),
      tags_(tags),
      control_(control) {}

DeviceMonitor::~DeviceMonitor() {
    stop();
}

void DeviceMonitor::start() {
    if (!thread_.joinable()) {
        finished_.store(false);
        thread_ = std::thread(&DeviceMonitor::run, this);
    }
}

void DeviceMonitor::stop() {
    control_.requestStop();
    if (thread_.joinable()) {
        thread_.join();
    }
}

// Wakes the keyboard's command interface once (its answer is not used) and leaves
// it closed; the loop below opens it for good.
bool DeviceMonitor::firstPass() {
    bool enumerated = false;
    if (openCommandInterface(link_, nullptr, &enumerated)) {
        link_.setDevicePresent(true);
        protocol::DeviceInfoBlock ignored;
        protocol::cmdReadInfo(link_, ignored);
        std::lock_guard lock(link_.deviceLock());
        link_.commandDevice().close();
    }
    link_.setDevicePresent(false);
    return enumerated;
}

void DeviceMonitor::run() {
    pthread_setname_np(pthread_self(), "qm-monitor");
    // The loop sleeps until the backend announces an arrival or a removal; only
    // a backend that cannot announce them is polled, every 100 ms while the
    // keyboard is present and every second while it is not.
    const auto hotplug = link_.backend().watchHotplug([this] { control_.announceChange(); });
    uint64_t seen = control_.changes();
    if (startHidden_.load()) {
        control_.sleepFor(milliseconds(10));
    }
    if (!firstPass()) {
        finished_.store(true);
        return;
    }
    bool firstLoop = true;
    while (!control_.stopRequested()) {
        if (link_.devicePresent() && !link_.backend().probe(commandPath_)) {
            link_.setDevicePresent(false);
            stateChange(0);
        }
        if (!link_.devicePresent()) {
            bool enumerated = false;
            std::string path;
            bool found = openCommandInterface(link_, &path, &enumerated);
            if (!enumerated) {
                break;
            }
            if (found) {
                commandPath_ = path;
                link_.setDevicePresent(true);
                const auto& attributes = link_.commandDevice().attributes();
                applyModelValues(link_, attributes.vendorId, attributes.productId);
                stateChange(1);
            }
            if (firstLoop) {
                stateChange(link_.devicePresent() ? 1 : 0);
                if (!link_.devicePresent()) {
                    startHidden_.store(true);
                }
            }
            firstLoop = false;
        }
        const auto poll = hotplug ? std::nullopt
                                  : std::optional(milliseconds(link_.devicePresent() ? 100 : 1000));
        if (!control_.waitForChange(seen, poll)) {
            break;
        }
    }
    finished_.store(true);
}

void DeviceMonitor::stateChange(int newState) {
    if (newState == lastState_.load()) {
        return;
    }
    if (newState == 1) {
        readArrivalData(link_, prompt_, text_);
        window_.send(kMsgReloadProfile, tags_.profileTag, 0);
    } else {
        link_.setActiveProfileCache(-1);
        window_.send(kMsgDeviceRemoved, 0, 0);
        window_.hideWindow();
    }
    while (!window_.initComplete()) {
        if (!control_.sleepFor(milliseconds(50))) {
            return;
        }
    }
    int icon = newState == 1 ? kIconDevice : kIconNoDevice;
    tray_.setBaseIcon(icon);
    window_.setTrayIcon(icon);
    lastState_.store(newState);
    if (!startHidden_.load() && newState == 1) {
        window_.post(kMsgOpen, tags_.openTag, 0);
    }
    startHidden_.store(true);
}

}  // namespace qm::device
