/*
 * Turns each device event into a closure that the poster later runs against the receiver. All
 * events pass through deliver, which holds the closing check, so a new event needs only a one-line
 * forwarder.
 */
#include "app/PostedKeyboardEvents.h"

namespace qm::app {

template <class Call>
void PostedKeyboardEvents::deliver(Call call) {
    if (closed_.load()) {
        return;
    }
    // The second check catches a close that came after posting. It reads closed_ through this, so
    // the object must outlive every queued closure.
    poster_.post([this, call = std::move(call)] {
        if (!closed_.load()) {
            call(receiver_);
        }
    });
}

void PostedKeyboardEvents::keyboardArrived(const device::KeyboardArrival& arrival) {
    // Captured by value, since the caller's reference may be gone when the closure runs.
    deliver([arrival](device::KeyboardEvents& r) { r.keyboardArrived(arrival); });
}

void PostedKeyboardEvents::keyboardRemoved() {
    deliver([](device::KeyboardEvents& r) { r.keyboardRemoved(); });
}

void PostedKeyboardEvents::openWindowOnArrival() {
    deliver([](device::KeyboardEvents& r) { r.openWindowOnArrival(); });
}

void PostedKeyboardEvents::firstDeviceCheckDone() {
    deliver([](device::KeyboardEvents& r) { r.firstDeviceCheckDone(); });
}

void PostedKeyboardEvents::lightingChangedOnKeyboard() {
    deliver([](device::KeyboardEvents& r) { r.lightingChangedOnKeyboard(); });
}

void PostedKeyboardEvents::keyboardReset() {
    deliver([](device::KeyboardEvents& r) { r.keyboardReset(); });
}

void PostedKeyboardEvents::trayIconChanged(int resource) {
    deliver([resource](device::KeyboardEvents& r) { r.trayIconChanged(resource); });
}

}  // namespace qm::app
