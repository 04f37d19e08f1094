// Actions on the keyboard itself: what they change and the event reports
// they send on the event interface.
#include <gtest/gtest.h>

#include "SimTestSupport.h"

namespace qm::sim::test {
namespace {

using platform::HidIoResult;
using namespace std::chrono_literals;

// Every test here runs once for each variant. The fixture opens the event interface before the
// test body starts, because reports sent while no handle is open are lost.
class SimEvents : public ::testing::TestWithParam<Variant> {
  protected:
    void SetUp() override {
        kb = bus.addKeyboard(GetParam());
        events = bus.open(kb->path(SimInterface::Event), {.read = true, .overlapped = true});
        ASSERT_NE(events, nullptr);
    }

    // The next input report of the event interface (id byte 0, code low, high).
    Bytes nextReport(int timeoutMs = 5000) {
        // The filler differs from the bytes the tests expect, so a byte that the read left
        // untouched shows up in the comparison. Any result but Ok, a timeout included, gives an
        // empty vector.
        Bytes report(3, 0xEE);
        size_t n = 0;
        if (events->read(report.data(), report.size(), &n, timeoutMs) != HidIoResult::Ok) {
            return {};
        }
        report.resize(n);
        return report;
    }

    // Takes two reports off the queue, the code and then the all-zero release, so the next call
    // starts at the next event. Code 0x0401 is passed as low 0x01, high 0x04.
    void expectEvent(uint8_t low, uint8_t high) {
        EXPECT_EQ(nextReport(), (Bytes{0x00, low, high}));
        EXPECT_EQ(nextReport(), (Bytes{0x00, 0x00, 0x00})) << "the key's release";
    }

    // Each profile occupies 42 bytes of the parameters, so profile 1 covers offsets 42 to 83.
    // Within a block, byte 0 is the mode.
    Bytes block(int profile) const {
        return slice(kb->firmware().memory(Memory::Params), static_cast<size_t>(profile) * 42, 42);
    }

    SimBackend bus;
    std::shared_ptr<SimKeyboard> kb;
    std::unique_ptr<platform::HidHandle> events;
};

TEST_P(SimEvents, LightingChangedOnTheKeyboardEditsTheActiveProfile) {
    // Byte 10 of the info memory selects the active profile; with 1 there, the change must land in
    // block 1 and leave the 5 in blocks 0 and 2.
    kb->withFirmware([](KeyboardFirmware& fw) { fw.poke(Memory::Info, 10, {1}); });
    kb->changeLightingOnKeyboard(1, 2);
    expectEvent(0x01, 0x04);
    EXPECT_EQ(block(1)[1], 2);
    EXPECT_EQ(block(0)[1], 5);
    EXPECT_EQ(block(2)[1], 5);

    kb->cycleModeOnKeyboard();
    expectEvent(0x01, 0x04);
    EXPECT_EQ(block(1)[0], 2) << "mode 1 steps to the next supported mode";
}

TEST_P(SimEvents, CyclingPastTheLastModeWrapsToTheFirst) {
    // Mode 20 is the last one, so the next step must give 1, not 21 or 0.
    kb->changeLightingOnKeyboard(0, 20);
    kb->cycleModeOnKeyboard();
    EXPECT_EQ(block(0)[0], 1);
}

TEST_P(SimEvents, FactoryResetRestoresEveryMemory) {
    // An untouched firmware of the same variant serves as the reference, since the two variants
    // differ in their initial contents.
    const KeyboardFirmware factory(GetParam());
    kb->withFirmware([](KeyboardFirmware& fw) {
        fw.poke(Memory::Info, 10, {2});
        fw.poke(Memory::Params, 50, {9, 9, 9});
        fw.poke(Memory::Keymaps, 3, {0, 0, 0});
        fw.poke(Memory::Macros, 0, {0xAA, 0x55});
        fw.poke(Memory::KeyColours, 600, {1, 2, 3});
    });
    kb->factoryResetOnKeyboard();
    expectEvent(0x02, 0x04);
    // A single copy of the firmware is compared, so all memories are seen at the same moment.
    const KeyboardFirmware now = kb->firmware();
    for (Memory m : {Memory::Info, Memory::Params, Memory::Keymaps, Memory::DefaultKeymap,
                     Memory::Macros, Memory::KeyColours}) {
        EXPECT_EQ(now.memory(m), factory.memory(m)) << static_cast<int>(m);
    }
}

TEST_P(SimEvents, TrayEventsAndArbitraryCodes) {
    kb->trayEvent(true);
    expectEvent(0x11, 0x18);
    kb->trayEvent(false);
    expectEvent(0x10, 0x18);
    kb->sendEvent(0x1803);
    expectEvent(0x03, 0x18);
}

TEST_P(SimEvents, EveryEventHandleGetsThemAndNothingQueuesWithoutOne) {
    // With the fixture's handle closed, nobody listens on the event interface when the first tray
    // event is sent.
    events.reset();
    // Without a report delay the reports go out before trayEvent returns, while
    // nobody listens; no thread needs to be waited for.
    kb->setReportDelay(0us);
    kb->trayEvent(true);
    kb->setReportDelay(1ms);
    events = bus.open(kb->path(SimInterface::Event), {.read = true});
    auto second = bus.open(kb->path(SimInterface::Event), {.read = true});
    EXPECT_TRUE(nextReport(50).empty());
    kb->trayEvent(false);
    expectEvent(0x10, 0x18);
    Bytes report(3);
    size_t n = 0;
    // The second handle still has the event after the first has read it, because each handle has a
    // queue of its own.
    ASSERT_EQ(second->read(report.data(), report.size(), &n, 5000), HidIoResult::Ok);
    EXPECT_EQ(report, (Bytes{0x00, 0x10, 0x18}));
}

TEST_P(SimEvents, EventsDoNotReachTheCommandInterface) {
    auto cmd = openCommand(bus, *kb);
    kb->trayEvent(true);
    // Reading the event first proves that it has been delivered, so the silence on the command
    // handle is not just a report still under way.
    expectEvent(0x11, 0x18);
    Frame64 out{};
    size_t n = 0;
    EXPECT_EQ(cmd->read(out.data(), out.size(), &n, 30), HidIoResult::TimedOut);
}

TEST_P(SimEvents, AnUnpluggedKeyboardSendsNothing) {
    kb->unplug();
    kb->changeLightingOnKeyboard(1, 1);
    // The change is ignored altogether while unplugged: the stored value stays at 5 and no event
    // waits for the next plug.
    EXPECT_EQ(block(0)[1], 5);
    kb->plug();
    // The fixture's handle died with the unplug, so a new one is needed to listen after the
    // replug.
    events = bus.open(kb->path(SimInterface::Event), {.read = true});
    EXPECT_TRUE(nextReport(50).empty());
}

// The generator ends each test name with A or B, so a failure shows which variant it belongs to.
INSTANTIATE_TEST_SUITE_P(BothModels, SimEvents, ::testing::Values(Variant::A, Variant::B),
                         [](const auto& p) { return p.param == Variant::A ? "A" : "B"; });

}  // namespace
}  // namespace qm::sim::test
