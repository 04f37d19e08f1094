// An event storm from the emulated keyboard: 10 000 event reports while the
// event listener runs and the host keeps sending commands. The listener must
// neither crash nor stop; whatever reports the host's queue drops, the last
// lighting change it reports must come after the keyboard's last change, so the
// re-read it triggers shows the final state; commands keep their own answers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "device/EventListener.h"
#include "device/KeyboardArrival.h"
#include "device/KeyboardEvents.h"
#include "device/ThreadControl.h"
#include "device/TrayIconWorkers.h"
#include "protocol/CommandSet.h"
#include "protocol/KeyboardLink.h"
#include "sim/SimBackend.h"

namespace qm::robustness_test {
namespace {

using namespace std::chrono_literals;

constexpr size_t kRed = 5;  // parameter block offsets of the colour
constexpr size_t kGreen = 6;

// What the listener reports; for a lighting change it notes the colour the
// keyboard holds at that moment, which is what the re-read that the change
// starts would show at the earliest.
class StormEvents : public device::KeyboardEvents {
  public:
    explicit StormEvents(sim::SimKeyboard& keyboard) : keyboard_(keyboard) {}

    void keyboardArrived(const device::KeyboardArrival&) override { other(); }
    void keyboardRemoved() override { other(); }
    void openWindowOnArrival() override { other(); }
    void firstDeviceCheckDone() override { other(); }
    void lightingChangedOnKeyboard() override {
        uint16_t colour = 0;
        keyboard_.withFirmware([&](sim::KeyboardFirmware& fw) {
            const std::vector<uint8_t> p = fw.memory(sim::Memory::Params);
            colour = static_cast<uint16_t>(p[kRed] | p[kGreen] << 8);
        });
        std::lock_guard lock(mutex_);
        ++lightingTimers_;
        lastSeen_ = colour;
    }
    void keyboardReset() override { other(); }
    void trayIconChanged(int resource) override {
        std::lock_guard lock(mutex_);
        icons_.push_back(resource);
    }
    bool windowInitialised() const override { return true; }

    int lightingTimers() const {
        std::lock_guard lock(mutex_);
        return lightingTimers_;
    }
    int otherTimers() const {
        std::lock_guard lock(mutex_);
        return otherTimers_;
    }
    int lastSeen() const {
        std::lock_guard lock(mutex_);
        return lastSeen_;
    }
    std::vector<int> icons() const {
        std::lock_guard lock(mutex_);
        return icons_;
    }

  private:
    void other() {
        std::lock_guard lock(mutex_);
        ++otherTimers_;
    }

    sim::SimKeyboard& keyboard_;
    mutable std::mutex mutex_;
    int lightingTimers_ = 0;
    int otherTimers_ = 0;
    int lastSeen_ = -1;
    std::vector<int> icons_;
};

bool within(std::chrono::milliseconds limit, const std::function<bool()>& cond) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!cond()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(EventStorm, TenThousandReportsLoseNeitherTheFinalStateNorTheListener) {
    sim::SimBackend bus;
    auto keyboard = bus.addKeyboard(sim::Variant::A);
    keyboard->setReportDelay(0us);
    protocol::KeyboardLink link(bus);
    ASSERT_TRUE(device::openCommandInterface(link, nullptr));
    link.setDevicePresent(true);

    StormEvents window(*keyboard);
    device::TrayIconWorkers tray(window);
    device::ThreadControl control;
    device::EventListener listener(bus, window, tray, control);
    listener.start();
    ASSERT_TRUE(within(5s, [&] { return listener.listening(); }));

    // Lighting changes made on the keyboard alternate with events that have no
    // effect; the storm ends with a last change of the green byte.
    constexpr int kReports = 10000;
    constexpr uint16_t kNoEffect[] = {0x1801, 0x1802, 0x1803, 0x1804, 0x5A5A};
    constexpr uint8_t kFinalGreen = 0xEE;
    const uint8_t greenBefore = keyboard->firmware().memory(sim::Memory::Params)[kGreen];
    ASSERT_NE(greenBefore, kFinalGreen);
    std::atomic<bool> stormDone{false};
    std::thread storm([&] {
        for (int i = 0; i < kReports - 1; ++i) {
            if (i % 2 == 0) {
                keyboard->changeLightingOnKeyboard(kRed, static_cast<uint8_t>(i / 2));
            } else {
                keyboard->sendEvent(kNoEffect[(i / 2) % 5]);
            }
            // Twenty reports per millisecond, far more than a full-speed
            // interrupt endpoint delivers, yet slow enough that the listener
            // meets most of them rather than only the queue's last 64.
            std::this_thread::sleep_for(50us);
        }
        keyboard->changeLightingOnKeyboard(kGreen, kFinalGreen);
        stormDone = true;
    });

    // Commands go on meanwhile, each with its own answer.
    const std::vector<uint8_t> info = keyboard->firmware().memory(sim::Memory::Info);
    int commands = 0, answered = 0;
    while (!stormDone.load() || commands < 20) {
        protocol::DeviceInfoBlock block;
        if (protocol::cmdReadInfo(link, block) == protocol::kResultOk &&
            std::vector<uint8_t>(block.bytes.begin(), block.bytes.end()) == info) {
            ++answered;
        }
        ++commands;
    }
    storm.join();
    EXPECT_EQ(answered, commands);

    const auto params = keyboard->firmware().memory(sim::Memory::Params);
    const int finalColour = params[kRed] | params[kGreen] << 8;
    EXPECT_EQ(params[kGreen], kFinalGreen);
    EXPECT_TRUE(within(10s, [&] { return window.lastSeen() == finalColour; }))
        << "last lighting change reported saw " << std::hex << window.lastSeen()
        << ", the keyboard holds " << finalColour;
    EXPECT_GE(window.lightingTimers(), 1);
    RecordProperty("LightingTimers", window.lightingTimers());
    EXPECT_LE(window.lightingTimers(), kReports / 2 + 1);
    EXPECT_EQ(window.otherTimers(), 0);
    EXPECT_TRUE(window.icons().empty());

    // The listener still listens: a tray pair switches the icon there and back.
    EXPECT_TRUE(listener.listening());
    EXPECT_FALSE(listener.finished());
    keyboard->trayEvent(true);
    ASSERT_TRUE(within(5s, [&] { return window.icons().size() == 1; }));
    keyboard->trayEvent(false);
    ASSERT_TRUE(within(5s, [&] { return window.icons().size() == 2; }));
    EXPECT_EQ(window.icons(), (std::vector<int>{device::kIconEvent, tray.baseIcon()}));

    listener.stop();
    EXPECT_TRUE(listener.finished());
}

}  // namespace
}  // namespace qm::robustness_test
