#include "device/EventListener.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "device/InterfaceRecognition.h"
#include "device/WindowEvents.h"
#include "wire/FrameLayout.h"

namespace qm::device {

EventListener::EventListener(platform::HidBackend& backend, device::MainWindowLink& window,
                             TrayIconWorkers& tray, ThreadControl& control)
    : eventDevice_(backend), window_(window), tray_(tray), control_(control) {}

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
    std::vector<uint8_t> report;
    while (!control_.stopRequested() && eventDevice_.enumerate()) {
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
            break;
        }
        eventDevice_.freeList();
        if (!control_.sleepFor(std::chrono::milliseconds(1000))) {
            break;
        }
    }
    finished_.store(true);
}

void EventListener::handleEvent(uint16_t code) {
    switch (code) {
        case wire::event::LightingChanged:
            window_.setTimer(kTimerLightingChanged, 0);
            break;
        case wire::event::FactoryReset:
            window_.setTimer(kTimerKeyboardReset, 0);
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
