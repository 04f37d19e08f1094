// The device monitor and the event listener on the emulated bus, with their
// sleeps shortened a hundredfold and a recorder of the events they report.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <optional>
#include <ostream>

#include "FakeHid.h"
#include "LinkTestSupport.h"
#include "device/DeviceMonitor.h"
#include "device/DeviceThreads.h"
#include "device/EventListener.h"
#include "protocol/CommandSet.h"
#include "protocol/ResultCode.h"
#include "sim/KeyboardFirmware.h"
#include "sim/SimInterfaces.h"

namespace qm::testing {
namespace {

// The monitor is created only in startMonitor, so a test can first plug in a keyboard, set
// startHidden or make the bus fail. The objects it refers to are declared before it and thus
// outlive it.
class Monitor : public ::testing::Test {
  protected:
    void startMonitor() {
        monitor = std::make_unique<device::DeviceMonitor>(link, window, tray, startHidden, control);
        monitor->start();
    }
    void TearDown() override {
        // Stops the thread while the bus, link and recorder still exist. A test that never started
        // the monitor has none to stop.
        if (monitor) {
            monitor->stop();
        }
    }
    std::shared_ptr<sim::SimKeyboard> plugIn(sim::Variant v) {
        auto kb = bus.addKeyboard(v);
        // Removes the emulated answer delay to keep the tests quick.
        kb->setReportDelay(std::chrono::microseconds(0));
        return kb;
    }

    sim::SimBackend bus;
    protocol::KeyboardLink link{bus};
    RecordingEvents window;
    // Icon changes end up in the same recorder as the window events, as "tray" and the icon
    // number, so their order can be checked together.
    device::TrayIconWorkers tray{window};
    std::atomic<bool> startHidden{false};
    // The divisor shortens the threads' waits to a hundredth.
    device::ThreadControl control{100};
    std::unique_ptr<device::DeviceMonitor> monitor;
};

const std::string kArrival = "arrived";
const std::string kOpen = "open";
const std::string kFirstCheck = "first check";

TEST_F(Monitor, ArrivalThenRemovalAreReportedInOrder) {
    auto kb = plugIn(sim::Variant::A);
    startMonitor();
    // Events come from the monitor's thread, so the test waits for a count before comparing.
    // Checking at once would race with it.
    ASSERT_TRUE(window.waitForCount(4));
    EXPECT_EQ(window.events(),
              (std::vector<std::string>{kArrival, "tray 141", kOpen, kFirstCheck}));
    EXPECT_TRUE(link.devicePresent());
    EXPECT_EQ(monitor->lastReportedState(), 1);
    // Opening the window once sets the flag, and this is what keeps it closed when the keyboard
    // returns at the end of the test.
    EXPECT_TRUE(startHidden.load());

    // Arrival read the factory matrix and the macro capacity, and says so.
    auto fw = kb->firmware();
    auto factory = fw.memory(sim::Memory::DefaultKeymap);
    auto image = link.defaultKeyMatrixImage();
    EXPECT_TRUE(std::equal(factory.begin(), factory.end(), image.begin()));
    // The info block gives the capacity in units of 128 bytes.
    EXPECT_EQ(link.macroCapacity(), fw.memory(sim::Memory::Info)[wire::kInfoMacroUnits] * 128);
    EXPECT_GT(link.macroCapacity(), 0);
    ASSERT_EQ(window.arrivals().size(), 1u);
    EXPECT_EQ(window.arrivals()[0].macroCapacity, link.macroCapacity());

    // Plants a known profile so that the reset to -1 on removal can be seen.
    link.setActiveProfileCache(2);
    kb->unplug();
    ASSERT_TRUE(window.waitForCount(6));
    EXPECT_EQ(window.events(), (std::vector<std::string>{kArrival, "tray 141", kOpen, kFirstCheck,
                                                         "removed", "tray 128"}));
    EXPECT_FALSE(link.devicePresent());
    EXPECT_EQ(link.activeProfileCache(), -1);
    protocol::DeviceInfoBlock info;
    // With the keyboard gone, a command on the link reports that there is no answer.
    EXPECT_EQ(protocol::cmdReadInfo(link, info), protocol::kResultNoAnswer);

    // Back again: arrival once more, but the window does not open by itself twice.
    kb->plug();
    ASSERT_TRUE(window.waitForCount(8));
    auto events = window.events();
    EXPECT_EQ(std::vector<std::string>(events.begin() + 6, events.end()),
              (std::vector<std::string>{kArrival, "tray 141"}));
}

TEST_F(Monitor, FirstPassWakesTheKeyboardWithOneInfoRead) {
    auto kb = plugIn(sim::Variant::A);
    startMonitor();
    ASSERT_TRUE(window.waitForCount(4));
    auto frames = kb->framesReceived();
    // First pass: READ_INFO. Arrival: the factory matrix (7 chunks), then READ_INFO.
    ASSERT_EQ(frames.size(), 9u);
    EXPECT_EQ(frames[0][3], wire::cmd::ReadInfo);
    for (size_t i = 1; i < 8; ++i) {
        EXPECT_EQ(frames[i][3], wire::cmd::ReadDefaultKeymap) << i;
    }
    EXPECT_EQ(frames[8][3], wire::cmd::ReadInfo);
}

TEST_F(Monitor, StartedHiddenNeverOpensTheWindow) {
    startHidden = true;
    plugIn(sim::Variant::B);
    startMonitor();
    // In the tests that open the window, that event comes before the first check. Once the first
    // check is here, a missing open event is therefore final.
    ASSERT_TRUE(window.waitForCount(3));
    EXPECT_TRUE(eventually([&] { return monitor->lastReportedState() == 1; }));
    EXPECT_EQ(window.events(), (std::vector<std::string>{kArrival, "tray 141", kFirstCheck}));
}

TEST_F(Monitor, NoKeyboardAtStartSetsStartHiddenSoALaterArrivalStaysHidden) {
    startMonitor();
    ASSERT_TRUE(window.waitForCount(1));
    // Finding no keyboard on the first pass sets the flag as well, so the arrival further down
    // adds only its own event and the icon.
    EXPECT_TRUE(startHidden.load());
    EXPECT_EQ(window.events(), (std::vector<std::string>{kFirstCheck}));
    plugIn(sim::Variant::A);
    ASSERT_TRUE(window.waitForCount(3));
    EXPECT_EQ(window.events(), (std::vector<std::string>{kFirstCheck, kArrival, "tray 141"}));
}

TEST_F(Monitor, EachArrivalCarriesTheModelValuesOfItsVariant) {
    auto b = plugIn(sim::Variant::B);
    startMonitor();
    // Waits on the monitor's state instead of counting events, since only the values on the link
    // matter at this point.
    ASSERT_TRUE(eventually([&] { return monitor->lastReportedState() == 1; }));
    EXPECT_EQ(link.imageSize(), 512);
    EXPECT_EQ(link.keyCount(), 128);
    b->unplug();
    ASSERT_TRUE(eventually([&] { return monitor->lastReportedState() == 0; }));
    plugIn(sim::Variant::A);
    ASSERT_TRUE(eventually([&] { return monitor->lastReportedState() == 1; }));
    // The second arrival must replace both model values. An image size left at 512 would give
    // wrong chunks and wrong profile offsets for model A.
    EXPECT_EQ(link.imageSize(), 378);
    EXPECT_EQ(link.keyCount(), 126);
    EXPECT_NE(link.commandDevice().devicePath().find("pid_5004&mi_01"), std::string::npos);

    const auto arrivals = window.arrivals();
    ASSERT_EQ(arrivals.size(), 2u);
    const struct {
        uint16_t vendor, product;
        int keyCount, imageSize;
    } expected[] = {{0x320F, 0x5000, 128, 512}, {0x0C45, 0x5004, 126, 378}};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(arrivals[i].vendorId, expected[i].vendor) << i;
        EXPECT_EQ(arrivals[i].productId, expected[i].product) << i;
        EXPECT_EQ(arrivals[i].keyCount, expected[i].keyCount) << i;
        EXPECT_EQ(arrivals[i].imageSize, expected[i].imageSize) << i;
        EXPECT_GT(arrivals[i].macroCapacity, 0) << i;
        EXPECT_TRUE(arrivals[i].factoryKeyMatrixRead) << i;
    }
}

TEST_F(Monitor, ArrivalWaitsForTheWindowToFinishItsInitialisation) {
    // Has to happen before the start, or the monitor could pass its check of the window before the
    // test closes it.
    window.setWindowInitialised(false);
    plugIn(sim::Variant::A);
    startMonitor();
    ASSERT_TRUE(window.waitForCount(1));
    // Asked twice, the monitor has waited a round for the window and still
    // sends nothing more.
    ASSERT_TRUE(eventually([&] { return window.initQueries() >= 2; }));
    // The arrival itself is sent at once. The icon and the first check are held back until the
    // window reports that it is ready.
    EXPECT_EQ(window.events(), (std::vector<std::string>{kArrival}));
    window.setWindowInitialised(true);
    ASSERT_TRUE(window.waitForCount(3));
    EXPECT_EQ(window.events()[1], "tray 141");
}

// The monitor never prompts: a factory matrix it could not read (refused, or
// the keyboard left in the middle of the read) travels with the arrival, and
// whoever takes the event tells the user on its own thread.
TEST_F(Monitor, FactoryMatrixReadFailureTravelsWithTheArrival) {
    // leaves tells whether the keyboard disappears during the read or stays and refuses it. The
    // two cases differ in the events after the first check.
    struct Case {
        const char* name;
        bool leaves;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"refused", false, {"arrived, factory matrix unread", "tray 141", kOpen, kFirstCheck}},
        // The first pass takes one frame; the arrival's factory matrix read loses
        // the keyboard after its second chunk.
        {"pulled out",
         true,
         {"arrived, factory matrix unread", "tray 141", kOpen, kFirstCheck, "removed", "tray 128"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own bus, link and recorder, so nothing from the refused read carries
        // over into the next one.
        sim::SimBackend caseBus;
        auto kb = caseBus.addKeyboard(sim::Variant::A);
        kb->setReportDelay(std::chrono::microseconds(0));
        if (c.leaves) {
            // The three frames are the info read of the first pass and two chunks of the factory
            // matrix, so the third chunk fails.
            kb->unplugAfterFrames(3);
        } else {
            // Only this command is refused. The info read still succeeds, which is why the macro
            // capacity is known in this case.
            kb->rejectCommand(wire::cmd::ReadDefaultKeymap, 255);
        }
        protocol::KeyboardLink caseLink(caseBus);
        RecordingEvents events;
        device::TrayIconWorkers caseTray(events);
        std::atomic<bool> hidden{false};
        device::ThreadControl caseControl(100);
        device::DeviceMonitor caseMonitor(caseLink, events, caseTray, hidden, caseControl);
        caseMonitor.start();
        ASSERT_TRUE(events.waitForCount(c.events.size()));
        caseMonitor.stop();
        // Compared after the stop, when the monitor can add no more events.
        EXPECT_EQ(events.events(), c.events);
        auto image = caseLink.defaultKeyMatrixImage();
        // In the pulled-out case two chunks had already arrived, yet the link's image is still all
        // zero: a partial read is not stored.
        EXPECT_TRUE(std::all_of(image.begin(), image.end(), [](uint8_t b) { return b == 0; }))
            << "the previous image is kept";
        EXPECT_EQ(caseLink.macroCapacity() > 0, !c.leaves);
        EXPECT_EQ(caseLink.devicePresent(), !c.leaves);
    }
}

TEST_F(Monitor, FailedEnumerationEndsTheThreadAfterReportingTheFirstCheck) {
    bus.setEnumerateFails(true);
    startMonitor();
    // The thread ends by itself, without a stop request. The first check is still reported, so the
    // window hears of it even when the bus cannot be listed.
    EXPECT_TRUE(eventually([&] { return monitor->finished(); }));
    EXPECT_EQ(window.events(), (std::vector<std::string>{kFirstCheck}));
}

// The listener runs before each test begins, and SetUp waits until it is reading, so an event sent
// by a test meets an open interface.
class Listener : public ::testing::Test {
  protected:
    void SetUp() override {
        keyboard = bus.addKeyboard(sim::Variant::A);
        keyboard->setReportDelay(std::chrono::microseconds(0));
        // No monitor runs here to set the normal icon, so the fixture does it. This is the icon
        // shown again when a tray event ends.
        tray.setBaseIcon(141);
        listener.start();
        ASSERT_TRUE(eventually([&] { return listener.listening(); }));
    }
    void TearDown() override { listener.stop(); }

    sim::SimBackend bus;
    std::shared_ptr<sim::SimKeyboard> keyboard;
    RecordingEvents window;
    device::TrayIconWorkers tray{window};
    device::ThreadControl control{100};
    device::EventListener listener{bus, window, tray, control};
};

TEST_F(Listener, KeyboardEventsAreReportedWithTheirTrayIcons) {
    keyboard->sendEvent(0x0401);
    // Waiting after each event fixes the order of the records, also where an icon change is
    // reported through the tray workers.
    ASSERT_TRUE(window.waitForCount(1));
    keyboard->sendEvent(0x0402);
    ASSERT_TRUE(window.waitForCount(2));
    keyboard->trayEvent(true);
    ASSERT_TRUE(window.waitForCount(3));
    keyboard->trayEvent(false);
    ASSERT_TRUE(window.waitForCount(4));
    EXPECT_EQ(window.events(),
              (std::vector<std::string>{"lighting", "reset", "tray 142", "tray 141"}));
}

TEST_F(Listener, OtherCodesHaveNoEffect) {
    // Missing events cannot be waited for. The codes are therefore followed by one that is
    // reported, and anything they had caused would stand before it.
    for (uint16_t code : {0x1801, 0x1804, 0x0403, 0x00E9}) {
        keyboard->sendEvent(code);
    }
    keyboard->sendEvent(0x0401);  // a marker: everything before it has been handled
    ASSERT_TRUE(window.waitForCount(1));
    EXPECT_EQ(window.events(), (std::vector<std::string>{"lighting"}));
}

TEST_F(Listener, KeyboardSideActionsRaiseTheirEvents) {
    // Here the emulated keyboard acts as if its own keys were used, so the codes come from its
    // firmware and not from the test.
    keyboard->cycleModeOnKeyboard();
    ASSERT_TRUE(window.waitForCount(1));
    keyboard->factoryResetOnKeyboard();
    ASSERT_TRUE(window.waitForCount(2));
    EXPECT_EQ(window.events(), (std::vector<std::string>{"lighting", "reset"}));
}

TEST_F(Listener, UnplugEndsTheReadAndTheListenerFindsTheKeyboardAgain) {
    keyboard->unplug();
    ASSERT_TRUE(eventually([&] { return !listener.listening(); }));
    keyboard->plug();
    ASSERT_TRUE(eventually([&] { return listener.listening(); }));
    keyboard->sendEvent(0x0402);
    // An event received after replugging proves that the listener opened the interface afresh and
    // is not just reporting that it listens.
    ASSERT_TRUE(window.waitForCount(1));
    EXPECT_EQ(window.events(), (std::vector<std::string>{"reset"}));
}

// A read that fails while the event interface stays on the bus is no removal
// that a hotplug announcement would follow: the listener tries again after its
// second (a hundredth of it here) instead of waiting for one.
TEST(ListenerOnFakeBus, AFailedReadOnAnInterfaceStillPresentIsTriedAgainAfterASecond) {
    FakeHidBackend backend;
    // With announcements available the listener could wait for one without limit, and none would
    // come here, as nothing is plugged or pulled.
    backend.announcesHotplug = true;
    backend.add(
        "fake#vid_0c45&pid_5004&mi_02",
        {{0x0C45, 0x5004, 0}, sim::simInterface(sim::SimInterface::Event).descriptor, 0, 0});
    // The first read fails and the next gets the report delivered below, whose bytes 01 04 are the
    // code 0x0401 with the low byte first.
    backend.shared->failReads = 1;
    backend.deliver({0x00, 0x01, 0x04});
    RecordingEvents window;
    device::TrayIconWorkers tray{window};
    device::ThreadControl control{100};
    device::EventListener listener{backend, window, tray, control};
    listener.start();
    ASSERT_TRUE(window.waitForCount(1));
    EXPECT_EQ(window.events(), (std::vector<std::string>{"lighting"}));
    // Exactly one timed wait ran out: the pause before the second attempt.
    EXPECT_EQ(control.elapsedBounds(), 1u);
    listener.stop();
}

TEST_F(Listener, StopWakesTheEndlessRead) {
    // The fixture's TearDown stops the listener again, so stop has to accept a thread that has
    // already ended.
    listener.stop();
    EXPECT_TRUE(listener.finished());
    EXPECT_FALSE(listener.listening());
}

}  // namespace
}  // namespace qm::testing

namespace qm::testing {
namespace {

// Both threads share one set of tray workers: the monitor sets icon 141 on arrival, and the
// listener returns to it when the tray event ends.
TEST(DeviceThreads, BothThreadsRunTogetherAndStopCleanly) {
    sim::SimBackend bus;
    auto kb = bus.addKeyboard(sim::Variant::B);
    kb->setReportDelay(std::chrono::microseconds(0));
    protocol::KeyboardLink link(bus);
    RecordingEvents window;
    std::atomic<bool> startHidden{true};
    device::DeviceThreads threads(link, window, startHidden, 100);
    threads.start();
    // Only three events are due, since startHidden is true and the window is not opened.
    ASSERT_TRUE(window.waitForCount(3));
    // The monitor's events say nothing about the listener, which may still be opening its
    // interface, so its state is awaited separately before an event is sent.
    ASSERT_TRUE(eventually([&] { return threads.listener().listening(); }));
    kb->trayEvent(true);
    ASSERT_TRUE(window.waitForCount(4));
    kb->trayEvent(false);
    ASSERT_TRUE(window.waitForCount(5));
    EXPECT_EQ(window.events(), (std::vector<std::string>{kArrival, "tray 141", kFirstCheck,
                                                         "tray 142", "tray 141"}));
    threads.stop();
    EXPECT_TRUE(threads.monitor().finished());
    EXPECT_TRUE(threads.listener().finished());
}

}  // namespace
}  // namespace qm::testing

namespace qm::testing {
namespace {

struct HotplugCase {
    const char* name;
    bool announced;  // the bus announces arrivals and removals
    int timeDivisor;
};

// Without this GoogleTest would print the raw bytes of the struct in its messages.
void PrintTo(const HotplugCase& c, std::ostream* out) {
    *out << c.name;
}

class Hotplug : public ::testing::TestWithParam<HotplugCase> {};

// The keyboard plugged in after the start and pulled out again, with both
// threads on one control as the main window runs them. Where the bus announces
// changes, both are seen without any wait running out its poll interval (a
// whole second here); where it cannot, the threads poll.
TEST_P(Hotplug, ArrivalAndRemovalWakeTheThreads) {
    sim::SimBackend bus;
    // Set before the threads start, so that both find the same kind of bus from their first look
    // on.
    bus.setHotplugAvailable(GetParam().announced);
    protocol::KeyboardLink link(bus);
    RecordingEvents window;
    std::atomic<bool> startHidden{false};
    // The announced case uses the divisor 1, so its waits keep their full length. A thread that
    // was polling would then show up as an elapsed bound.
    device::ThreadControl control{GetParam().timeDivisor};
    device::TrayIconWorkers tray{window};
    device::EventListener listener{bus, window, tray, control};
    device::DeviceMonitor monitor{link, window, tray, startHidden, control};
    // Both threads start on an empty bus, so they have to be woken, or poll, to notice the
    // keyboard added below.
    listener.start();
    monitor.start();
    // The first look found nothing (and so keeps the window hidden from now on).
    ASSERT_TRUE(window.waitForCount(1));
    EXPECT_TRUE(startHidden.load());

    auto kb = bus.addKeyboard(sim::Variant::B);
    kb->setReportDelay(std::chrono::microseconds(0));
    ASSERT_TRUE(window.waitForCount(3));
    ASSERT_TRUE(eventually([&] { return listener.listening(); }));
    kb->unplug();
    // Removal adds two events to the three already there. The listener is checked apart from them,
    // since it records nothing when its read ends.
    ASSERT_TRUE(window.waitForCount(5));
    ASSERT_TRUE(eventually([&] { return !listener.listening(); }));
    EXPECT_EQ(window.events(),
              (std::vector<std::string>{kFirstCheck, kArrival, "tray 141", "removed", "tray 128"}));
    if (GetParam().announced) {
        // Zero means that no timed wait ran out, so both threads were woken by the bus alone.
        EXPECT_EQ(control.elapsedBounds(), 0u);
    } else {
        EXPECT_GT(control.elapsedBounds(), 0u);
    }
    monitor.stop();
    listener.stop();
    EXPECT_TRUE(monitor.finished());
    EXPECT_TRUE(listener.finished());
}

INSTANTIATE_TEST_SUITE_P(Buses, Hotplug,
                         ::testing::Values(HotplugCase{"Announced", true, 1},
                                           HotplugCase{"Polled", false, 100}),
                         [](const ::testing::TestParamInfo<HotplugCase>& c) {
                             // Gives the instances readable names in place of numbers. GoogleTest
                             // allows only letters, digits and underscores here.
                             return std::string(c.param.name);
                         });

TEST(ThreadControl, ChangesWakeEveryWaiterAndAreNotLostWhileBusy) {
    device::ThreadControl control;
    // Each waiter keeps its own count of the changes it has seen, so one announcement wakes both
    // and neither uses it up for the other.
    uint64_t seenByA = control.changes();
    uint64_t seenByB = control.changes();
    auto waitA = std::async(std::launch::async,
                            [&] { return control.waitForChange(seenByA, std::nullopt); });
    auto waitB = std::async(std::launch::async,
                            [&] { return control.waitForChange(seenByB, std::nullopt); });
    // It does not matter whether the two waits have begun yet: their counts were taken earlier, so
    // a late waiter sees the difference and returns.
    control.announceChange();
    // The time limit turns a lost wake-up into a failure here, before get could block on it.
    ASSERT_EQ(waitA.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    ASSERT_EQ(waitB.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_TRUE(waitA.get());
    EXPECT_TRUE(waitB.get());

    // Announced while nobody waited: the next wait returns at once.
    control.announceChange();
    EXPECT_TRUE(control.waitForChange(seenByA, std::nullopt));
    // The wait also brings the caller's count up to date. Otherwise the next call would return at
    // once for the same change.
    EXPECT_EQ(seenByA, control.changes());
    EXPECT_EQ(control.elapsedBounds(), 0u);

    // A bound that passes counts as a poll.
    EXPECT_TRUE(control.waitForChange(seenByA, std::chrono::milliseconds(1)));
    // A wait that runs out returns true just as a change does. Callers can only take false as a
    // sign, and it means that a stop was requested.
    EXPECT_EQ(control.elapsedBounds(), 1u);

    auto stopped = std::async(std::launch::async,
                              [&] { return control.waitForChange(seenByA, std::nullopt); });
    // The waiter has no bound, so the stop request is the one thing that can end this wait.
    control.requestStop();
    ASSERT_EQ(stopped.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_FALSE(stopped.get());
}

TEST(ThreadControl, StopEndsALongSleepAtOnceAndLaterSleepsFail) {
    device::ThreadControl control;
    auto sleeper =
        std::async(std::launch::async, [&] { return control.sleepFor(std::chrono::seconds(60)); });
    // Gives the sleeper time to fall asleep. If it has not, the test still passes, because a sleep
    // begun after the stop fails at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    control.requestStop();
    ASSERT_EQ(sleeper.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_FALSE(sleeper.get());
    // The stop stays in force: new sleeps return false without waiting until reset clears it,
    // after which the control can be used again.
    EXPECT_FALSE(control.sleepFor(std::chrono::seconds(60)));
    control.reset();
    EXPECT_TRUE(control.sleepFor(std::chrono::milliseconds(1)));
}

}  // namespace
}  // namespace qm::testing
