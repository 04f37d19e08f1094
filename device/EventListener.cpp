#include "device/EventListener.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include "device/InterfaceRecognition.h"
#include "wire/FrameLayout.h"

namespace qm::device {

EventListener::EventListener(platform::HidBackend& backend, KeyboardEvents& events,
                             TrayIconWorkers& tray, ThreadControl& control)
    : backend_(backend), eventDevice_(backend), events_(events), tray_(tray), control_(control) {}

EventListener::~EventListener() {
    stop();
}

void EventListener::start() {
    if (!thread_.joinable()) {
        finished_.store(false);
        thread_ = std::thread(&EventListener::run, this);
    }
}

void EventListener::stop() {
    control_.requestStop();
    // The read waits without a time-out; interrupt() ends it without freeing what
    // the thread may be decoding.
    eventDevice_.interrupt();
    if (thread_.joinable()) {
        thread_.join();
    }
    tray_.waitForWorkers();
}

void EventListener::run() {
    pthread_setname_np(pthread_self(), "qm-listener");
    // Without the keyboard the thread sleeps until the backend announces a change;
    // a backend that cannot announce changes is looked at every second.
    const auto hotplug = backend_.watchHotplug([this] { control_.announceChange(); });
    uint64_t seen = control_.changes();
    std::vector<uint8_t> report;
    while (!control_.stopRequested() && eventDevice_.enumerate()) {
        // A read that failed on an interface still present is no removal that
        // would be announced: that one is tried again after a second.
        bool failedButPresent = false;
        while (const char* path = eventDevice_.nextPath()) {
            if (recognizeInterface(eventDevice_, path, InterfaceRole::Event) !=
                Recognition::Accepted) {
                continue;
            }
            // A stop that came before the open found nothing to interrupt.
            if (control_.stopRequested()) {
                eventDevice_.close();
                break;
            }
            size_t length = eventDevice_.caps().inputReportByteLength;
            if (length == 0) {
                // Nothing to read on it; waiting would only spin.
                eventDevice_.close();
                break;
            }
            listening_.store(true);
            report.assign(length, 0);
            while (true) {
                std::fill(report.begin(), report.end(), 0);
                if (!eventDevice_.readReport(report.data(), length, nullptr,
                                             platform::kHidInfinite)) {
                    break;
                }
                // A report the parser refuses would leave the previous usages in
                // place; acting on them would repeat an old event.
                if (!eventDevice_.decodeInputReport(report.data(), length)) {
                    continue;
                }
                const auto& items = eventDevice_.inputSection().dataItems;
                uint16_t code = 0;
                if (!items.empty() && items.front().isButtonData &&
                    !items.front().usageList.empty()) {
                    code = items.front().usageList.front();
                }
                handleEvent(code);
            }
            listening_.store(false);
            eventDevice_.close();
            failedButPresent = !control_.stopRequested() && backend_.probe(path);
            break;
        }
        eventDevice_.freeList();
        const auto poll = !hotplug || failedButPresent
                              ? std::optional(std::chrono::milliseconds(1000))
                              : std::nullopt;
        if (!control_.waitForChange(seen, poll)) {
            break;
        }
    }
    finished_.store(true);
}

void EventListener::handleEvent(uint16_t code) {
    switch (code) {
        case wire::event::LightingChanged:
            events_.lightingChangedOnKeyboard();
            break;
        case wire::event::FactoryReset:
            events_.keyboardReset();
            break;
        case wire::event::TrayOn:
            tray_.showOnWorker(kIconEvent);
            break;
        case wire::event::TrayOff:
            tray_.showBaseOnWorker();
            break;
        default:
            break;  // 0x1801..0x1804 and everything else: no effect
    }
}

}  // namespace qm::device
