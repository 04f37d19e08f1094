/*
 * Follows the keyboard's presence on a thread of its own. After one waking pass, the loop probes
 * the known path while the keyboard is present, enumerates while it is not, and then waits for the
 * next change. Each change goes through stateChange, which reads the arrival data, tells the
 * events receiver, and sets the tray icon once the window is initialised. A failed enumeration or
 * a stop request ends the thread.
 */
#include "device/DeviceMonitor.h"

#include <pthread.h>

#include <chrono>
#include <optional>

#include "protocol/CommandSet.h"

namespace qm::device {

using std::chrono::milliseconds;

DeviceMonitor::DeviceMonitor(protocol::KeyboardLink& link, KeyboardEvents& events,
                             TrayIconWorkers& tray, std::atomic<bool>& startHidden,
                             ThreadControl& control)
    : link_(link), events_(events), tray_(tray), startHidden_(startHidden), control_(control) {}

DeviceMonitor::~DeviceMonitor() {
    stop();
}

void DeviceMonitor::start() {
    // A thread that ended by itself stays joinable, so it is started again only after stop() has
    // joined it.
    if (!thread_.joinable()) {
        finished_.store(false);
        thread_ = std::thread(&DeviceMonitor::run, this);
    }
}

void DeviceMonitor::stop() {
    // The request must come before the join, as it is what ends the loop and its waits.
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
    // Tells whether the enumeration worked, not whether a keyboard was found: without a keyboard
    // the loop still has to run.
    return enumerated;
}

void DeviceMonitor::run() {
    pthread_setname_np(pthread_self(), "qm-monitor");
    // The loop sleeps until the backend announces an arrival or a removal; only
    // a backend that cannot announce them is polled, every 100 ms while the
    // keyboard is present and every second while it is not.
    const auto hotplug = link_.backend().watchHotplug([this] { control_.announceChange(); });
    // Read before the first look, so that a change announced during that look is still newer than
    // seen and the wait does not sleep through it.
    uint64_t seen = control_.changes();
    if (startHidden_.load()) {
        control_.sleepFor(milliseconds(10));
    }
    if (!firstPass()) {
        finished_.store(true);
        // Whoever waits for the first look must not wait for ever.
        events_.firstDeviceCheckDone();
        return;
    }
    bool firstLoop = true;
    while (!control_.stopRequested()) {
        // A removal does not end the pass: the block below looks again at once, so a keyboard
        // already plugged back in is reported as removed and then as arrived.
        if (link_.devicePresent() && !link_.backend().probe(commandPath_)) {
            link_.setDevicePresent(false);
            stateChange(0);
        }
        if (!link_.devicePresent()) {
            bool enumerated = false;
            std::string path;
            bool found = openCommandInterface(link_, &path, &enumerated);
            if (!enumerated) {
                if (firstLoop) {
                    events_.firstDeviceCheckDone();
                }
                break;
            }
            if (found) {
                commandPath_ = path;
                // Presence and model values are set before the report, because stateChange reads
                // the keyboard through the link and copies the key count, image size and macro
                // capacity from it.
                link_.setDevicePresent(true);
                const auto& attributes = link_.commandDevice().attributes();
                applyModelValues(link_, attributes.vendorId, attributes.productId);
                stateChange(1);
            }
            if (firstLoop) {
                stateChange(link_.devicePresent() ? 1 : 0);
                // With no keyboard at the first look, the chance to open the window has passed;
                // one plugged in later only changes the icon and the reported state.
                if (!link_.devicePresent()) {
                    startHidden_.store(true);
                }
                events_.firstDeviceCheckDone();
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
    // lastState_ begins at 0, so a keyboard missing from the start is not reported as removed.
    if (newState == lastState_.load()) {
        return;
    }
    if (newState == 1) {
        const ArrivalReads reads = readArrivalData(link_);
        const auto& attributes = link_.commandDevice().attributes();
        KeyboardArrival arrival;
        arrival.vendorId = attributes.vendorId;
        arrival.productId = attributes.productId;
        arrival.keyCount = link_.keyCount();
        arrival.imageSize = link_.imageSize();
        arrival.macroCapacity = link_.macroCapacity();
        arrival.factoryKeyMatrixRead = reads.factoryKeyMatrix;
        events_.keyboardArrived(arrival);
    } else {
        link_.setActiveProfileCache(-1);
        events_.keyboardRemoved();
    }
    while (!events_.windowInitialised()) {
        // A stop ends the wait for the window and leaves lastState_ unchanged, as the icon was not
        // set.
        if (!control_.sleepFor(milliseconds(50))) {
            return;
        }
    }
    int icon = newState == 1 ? kIconDevice : kIconNoDevice;
    tray_.setBaseIcon(icon);
    events_.trayIconChanged(icon);
    lastState_.store(newState);
    // Opens the window for the first arrival only, and only if the flag was clear; setting it
    // below keeps every later replug from opening the window again.
    if (!startHidden_.load() && newState == 1) {
        events_.openWindowOnArrival();
    }
    startHidden_.store(true);
}

}  // namespace qm::device
