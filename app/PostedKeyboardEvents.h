// The device threads' events, carried to the controller's thread: each call
// posts the same call on the receiver and returns at once, so a device thread
// never waits for the window (nor for a message box the window shows). Once
// closed, events are dropped, also those posted but not yet delivered.
#pragma once

#include <atomic>

#include "app/Poster.h"
#include "device/KeyboardEvents.h"

namespace qm::app {

class PostedKeyboardEvents : public device::KeyboardEvents {
  public:
    // receiver is called on the poster's thread only.
    PostedKeyboardEvents(Poster& poster, device::KeyboardEvents& receiver)
        : poster_(poster), receiver_(receiver) {}

    void keyboardArrived(const device::KeyboardArrival& arrival) override;
    void keyboardRemoved() override;
    void openWindowOnArrival() override;
    void firstDeviceCheckDone() override;
    void lightingChangedOnKeyboard() override;
    void keyboardReset() override;
    void trayIconChanged(int resource) override;
    bool windowInitialised() const override { return initialised_.load(); }

    // Set by the receiver's thread when the window has finished its initialisation.
    void setWindowInitialised(bool done) { initialised_.store(done); }
    void close() { closed_.store(true); }

  private:
    template <class Call>
    void deliver(Call call);

    Poster& poster_;
    device::KeyboardEvents& receiver_;
    std::atomic<bool> initialised_{false};
    std::atomic<bool> closed_{false};
};

}  // namespace qm::app
