// The simulated bus as a HidBackend: paths, descriptors, timed and
// cancellable transfers, unplug and replug, the boot loader, hotplug.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "SimTestSupport.h"

namespace qm::sim::test {
namespace {

using platform::HidIoResult;
using namespace std::chrono_literals;

// Handles opened with these flags can both send and receive; the tests that need narrower or
// exclusive access spell out their own flags.
constexpr platform::HidOpenFlags kReadWrite{.read = true, .write = true, .overlapped = true};

// The expected list fixes an order as well as a content: the decoy first, then the keyboards in
// the order they were added, each with its interfaces as mi_00, mi_03, mi_01, mi_02. That makes 1
// + 3 * 4 = 13 paths.
TEST(SimBus, ListsEveryCollectionOfEveryPluggedKeyboardAndTheDecoy) {
    SimBackend bus;
    auto a = bus.addKeyboard(Variant::A);
    auto b = bus.addKeyboard(Variant::B);
    auto a2 = bus.addKeyboard(Variant::A);
    // A second keyboard of the same variant added without a name gets a number appended, so the
    // paths of the two stay distinct.
    EXPECT_EQ(a2->name(), "A2");
    std::vector<std::string> paths;
    ASSERT_TRUE(bus.enumerate(paths));
    const std::vector<std::string> expected{
        "sim:decoy#vid_0c45&pid_5000&mi_01", "sim:A#vid_0c45&pid_5004&mi_00",
        "sim:A#vid_0c45&pid_5004&mi_03",     "sim:A#vid_0c45&pid_5004&mi_01",
        "sim:A#vid_0c45&pid_5004&mi_02",     "sim:B#vid_320f&pid_5000&mi_00",
        "sim:B#vid_320f&pid_5000&mi_03",     "sim:B#vid_320f&pid_5000&mi_01",
        "sim:B#vid_320f&pid_5000&mi_02",     "sim:A2#vid_0c45&pid_5004&mi_00",
        "sim:A2#vid_0c45&pid_5004&mi_03",    "sim:A2#vid_0c45&pid_5004&mi_01",
        "sim:A2#vid_0c45&pid_5004&mi_02",
    };
    EXPECT_EQ(paths, expected);

    // Unplugging B takes away its four paths and hiding the decoy takes one more, so 13 - 4 - 1 =
    // 8 remain and A's first interface moves to the front.
    b->unplug();
    bus.setDecoyPresent(false);
    ASSERT_TRUE(bus.enumerate(paths));
    EXPECT_EQ(paths.size(), 8u);
    EXPECT_EQ(paths.front(), "sim:A#vid_0c45&pid_5004&mi_00");

    bus.setEnumerateFails(true);
    EXPECT_FALSE(bus.enumerate(paths));
    // A name becomes the part of the path between "sim:" and "#", so addKeyboard returns null for
    // one already in use, for the decoy's, and for one that contains path or id text. A plain name
    // with a hyphen and a digit is still accepted.
    EXPECT_EQ(bus.addKeyboard(Variant::B, "A"), nullptr) << "names are unique";
    EXPECT_EQ(bus.addKeyboard(Variant::B, "decoy"), nullptr);
    EXPECT_EQ(bus.addKeyboard(Variant::B, "x#vid_0c45&pid_5004"), nullptr);
    EXPECT_EQ(bus.addKeyboard(Variant::B, "pid_5004"), nullptr);
    EXPECT_NE(bus.addKeyboard(Variant::B, "left-2"), nullptr);
}

// A node that vanishes for good (re-enumeration after a resume): gone from the
// list, an open handle sees it leave, the name can be taken again, and a
// hotplug listener hears of it.
TEST(SimBus, ARemovedKeyboardLeavesTheBusForGood) {
    SimBackend bus;
    std::atomic<int> announcements{0};
    auto watch = bus.watchHotplug([&] { ++announcements; });
    ASSERT_NE(watch, nullptr);
    auto a = bus.addKeyboard(Variant::A, "N1");
    auto handle = bus.open(a->path(SimInterface::Command), kReadWrite);
    ASSERT_NE(handle, nullptr);
    // Adding N1 may already have raised the count, so the value is taken here and only a further
    // rise counts as news of the removal.
    const int before = announcements.load();

    EXPECT_TRUE(bus.removeKeyboard("N1"));
    EXPECT_GT(announcements.load(), before);
    // The test's own pointer keeps the keyboard object alive after the bus has let go of it, so
    // its state can still be asked for.
    EXPECT_FALSE(a->plugged());
    EXPECT_EQ(bus.keyboard("N1"), nullptr);
    EXPECT_FALSE(bus.probe(a->path(SimInterface::Command)));
    std::vector<std::string> paths;
    ASSERT_TRUE(bus.enumerate(paths));
    EXPECT_EQ(paths, std::vector<std::string>{SimBackend::kDecoyPath});
    // A second removal finds no keyboard of that name and reports false.
    EXPECT_FALSE(bus.removeKeyboard("N1"));

    auto again = bus.addKeyboard(Variant::A, "N1");
    ASSERT_NE(again, nullptr);
    // The old object is still held by a, so the new one cannot reuse its address and the
    // comparison really tells two keyboards apart.
    EXPECT_NE(again, a);
    EXPECT_TRUE(bus.probe(again->path(SimInterface::Command)));
}

TEST(SimBus, HandlesGiveAttributesAndTheInterfacesDescriptors) {
    SimBackend bus;
    auto a = bus.addKeyboard(Variant::A);
    auto b = bus.addKeyboard(Variant::B);

    auto cmd = bus.open(a->path(SimInterface::Command), kReadWrite);
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(cmd->attributes().vendorId, 0x0C45);
    EXPECT_EQ(cmd->attributes().productId, 0x5004);
    EXPECT_EQ(cmd->collectionIndex(), 0);
    // Vendor page 0xFF1C, usage 0x92, report id 4, 63 bytes in and out.
    EXPECT_EQ(cmd->reportDescriptor(),
              (Bytes{0x06, 0x1C, 0xFF, 0x09, 0x92, 0xA1, 0x01, 0x85, 0x04, 0x09,
                     0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x3F,
                     0x81, 0x02, 0x09, 0x02, 0x95, 0x3F, 0x91, 0x02, 0xC0}));

    auto ev = bus.open(b->path(SimInterface::Event), {.read = true});
    ASSERT_NE(ev, nullptr);
    EXPECT_EQ(ev->attributes().vendorId, 0x320F);
    EXPECT_EQ(ev->attributes().productId, 0x5000);
    // Consumer page, usage 1, one unnumbered 16-bit array element 0..0x1FFF.
    EXPECT_EQ(ev->reportDescriptor(),
              (Bytes{0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0x19, 0x00, 0x2A, 0xFF, 0x1F, 0x15,
                     0x00, 0x26, 0xFF, 0x1F, 0x75, 0x10, 0x95, 0x01, 0x81, 0x00, 0xC0}));

    auto vendor91 = bus.open(a->path(SimInterface::Vendor91), kReadWrite);
    ASSERT_NE(vendor91, nullptr);
    // The descriptor begins 06 1C FF 09 91, so index 4 is the usage byte, the place where the
    // command interface has 0x92.
    EXPECT_EQ(vendor91->reportDescriptor()[4], 0x91);
    // Empty flags ask for neither reading nor writing, yet the handle must still open and give its
    // descriptor.
    auto boot = bus.open(a->path(SimInterface::BootKeyboard), {});
    ASSERT_NE(boot, nullptr);
    // These four bytes select the Generic Desktop page and its Keyboard usage.
    EXPECT_EQ(Bytes(boot->reportDescriptor().begin(), boot->reportDescriptor().begin() + 4),
              (Bytes{0x05, 0x01, 0x09, 0x06}));

    auto decoy = bus.open(SimBackend::kDecoyPath, kReadWrite);
    ASSERT_NE(decoy, nullptr);
    // The decoy has the product id of variant B under the vendor id of variant A, and its
    // descriptor equals that of a real command interface. A host that checks the product id or the
    // descriptor alone would take it for a keyboard; the pair of ids tells them apart.
    EXPECT_EQ(decoy->attributes().productId, 0x5000);
    EXPECT_EQ(decoy->reportDescriptor(), cmd->reportDescriptor());
}

TEST(SimBus, OpenAndProbeErrors) {
    SimBackend bus;
    auto a = bus.addKeyboard(Variant::A);
    int error = 0;
    // A path that names no known keyboard gives ENOENT. One whose keyboard is known but unplugged
    // gives ENODEV, as the unplug test checks.
    EXPECT_EQ(bus.open("sim:Z#vid_0c45&pid_5004&mi_01", kReadWrite, &error), nullptr);
    EXPECT_EQ(error, ENOENT);
    EXPECT_FALSE(bus.probe("sim:Z#vid_0c45&pid_5004&mi_01"));
    EXPECT_TRUE(bus.probe(a->path(SimInterface::Command)));

    // An exclusive handle keeps others off the same path with EBUSY for as long as it lives;
    // destroying it is what frees the path again.
    auto only = bus.open(a->path(SimInterface::Command),
                         {.read = true, .write = true, .exclusive = true}, &error);
    ASSERT_NE(only, nullptr);
    EXPECT_EQ(bus.open(a->path(SimInterface::Command), kReadWrite, &error), nullptr);
    EXPECT_EQ(error, EBUSY);
    only.reset();
    EXPECT_NE(bus.open(a->path(SimInterface::Command), kReadWrite, &error), nullptr);
}

TEST(SimBus, AccessFlagsAndReportFormatAreChecked) {
    SimBackend bus;
    auto a = bus.addKeyboard(Variant::A);
    // With no delay the answer to the accepted write is already queued when the short read below
    // is tried, so that read fails for its size and not for want of a report.
    a->setReportDelay(0us);
    auto readOnly = bus.open(a->path(SimInterface::Command), {.read = true});
    ASSERT_NE(readOnly, nullptr);
    const Frame64 req = request(0x03, 44, 0);
    // The count starts at a value no write would give, so the zero checked below must have been
    // stored by the failed write.
    size_t n = 99;
    EXPECT_EQ(readOnly->write(req.data(), req.size(), &n, 100), HidIoResult::Failed);
    EXPECT_EQ(readOnly->lastError(), EBADF);
    EXPECT_EQ(n, 0u);

    auto h = openCommand(bus, *a);
    // The only report id in the command descriptor is 4, so a frame that starts with 5 is refused.
    Frame64 wrongId = req;
    wrongId[0] = 5;
    EXPECT_EQ(h->write(wrongId.data(), wrongId.size(), &n, 100), HidIoResult::Failed);
    EXPECT_EQ(h->lastError(), EINVAL);
    // An output report is 64 bytes, the id and 63 of data, so 65 is one too many even with the
    // right id.
    Bytes tooLong(65, 0);
    tooLong[0] = 4;
    EXPECT_EQ(h->write(tooLong.data(), tooLong.size(), &n, 100), HidIoResult::Failed);
    // None of the three refused writes may have reached the keyboard: the checks come before
    // delivery.
    EXPECT_TRUE(a->framesReceived().empty());

    // A short report is padded with zeros to 64 bytes.
    const Bytes shortReq(req.begin(), req.begin() + 10);
    ASSERT_EQ(h->write(shortReq.data(), shortReq.size(), &n, 100), HidIoResult::Ok);
    // The count is that of the padded report, 64, and not the 10 bytes handed in. The received
    // frame can equal req only because everything after its tenth byte is zero.
    EXPECT_EQ(n, 64u);
    ASSERT_EQ(a->framesReceived().size(), 1u);
    EXPECT_EQ(a->framesReceived()[0], req);

    // An answer does not fit a buffer shorter than the input report.
    uint8_t small[32];
    // The input report needs 64 bytes and this buffer has 32. The failed read must leave the
    // report in the queue, which the full-size read below proves by still getting it.
    EXPECT_EQ(h->read(small, sizeof small, &n, 100), HidIoResult::Failed);
    EXPECT_EQ(h->lastError(), EINVAL);
    Frame64 out{};
    EXPECT_EQ(h->read(out.data(), out.size(), &n, 100), HidIoResult::Ok) << "report was kept";
    EXPECT_EQ(out[3], 0x03);
}

TEST(SimBus, EveryOpenCommandHandleGetsTheAnswerAfterTheReportDelays) {
    SimBackend bus;
    auto a = bus.addKeyboard(Variant::B);  // default delay 1 ms each way
    auto h1 = openCommand(bus, *a);
    auto h2 = openCommand(bus, *a);
    auto events = bus.open(a->path(SimInterface::Event), {.read = true});
    const Frame64 req = request(0x05, 56, 0);
    size_t n = 0;
    // The clock starts before the write so that both delays fall inside the measured time: 1 ms to
    // the keyboard and 1 ms back give at least 2 ms. Only a lower bound is checked, since a busy
    // machine may take longer.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(h1->write(req.data(), req.size(), &n, 1000), HidIoResult::Ok);
    Frame64 out1{}, out2{};
    ASSERT_EQ(h1->read(out1.data(), out1.size(), &n, 5000), HidIoResult::Ok);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // h2 wrote nothing and still receives the answer: each open command handle has its own copy,
    // so reading from h1 does not use it up.
    ASSERT_EQ(h2->read(out2.data(), out2.size(), &n, 5000), HidIoResult::Ok);
    EXPECT_EQ(out1, out2);
    EXPECT_EQ(out1[7], 0);
    EXPECT_GE(elapsed, 2ms) << "one report delay each way";
    uint8_t ev[3];
    // The event interface must stay silent during a command exchange, hence the short wait that is
    // expected to run out.
    EXPECT_EQ(events->read(ev, sizeof ev, &n, 20), HidIoResult::TimedOut);

    const auto log = a->log();
    // The answer is logged once although two handles received it, so one exchange makes exactly
    // two entries.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].direction, SimLogEntry::Direction::ToKeyboard);
    EXPECT_EQ(log[0].bytes, req);
    EXPECT_EQ(log[1].direction, SimLogEntry::Direction::FromKeyboard);
    EXPECT_EQ(log[1].bytes, out1);
    EXPECT_GE(log[1].time - log[0].time, 1ms);
    a->clearLog();
    EXPECT_TRUE(a->log().empty());
}

TEST(SimBus, WithoutDelayTheAnswerIsQueuedBeforeWriteReturns) {
    SimBackend bus;
    auto a = bus.addKeyboard(Variant::A);
    a->setReportDelay(0us);
    auto h = openCommand(bus, *a);
    const Frame64 req = request(0x03, 44, 0);
    size_t n = 0;
    ASSERT_EQ(h->write(req.data(), req.size(), &n, 0), HidIoResult::Ok);
    Frame64 out{};
    // A timeout of zero only looks at the queue. The first read finds the answer there, and the
    // second times out because one request gives one answer.
    EXPECT_EQ(h->read(out.data(), out.size(), &n, 0), HidIoResult::Ok);
    EXPECT_EQ(h->read(out.data(), out.size(), &n, 0), HidIoResult::TimedOut);
}

TEST(SimBus, CancelWakesABlockedReadAtOnceAndLeavesLaterReadsAlone) {
    SimBackend bus;
    auto a = bus.addKeyboard(Variant::A);
    a->setReportDelay(0us);
    auto h = openCommand(bus, *a);
    // The reader thread writes this plain variable and the test reads it only after join, which
    // orders the two accesses; no atomic is needed.
    HidIoResult result = HidIoResult::Ok;
    std::thread reader([&] {
        Frame64 out{};
        size_t n = 0;
        result = h->read(out.data(), out.size(), &n, platform::kHidInfinite);
    });
    // Cancelling before the read has blocked would not test the wake-up, so the test waits for it
    // first. This must be EXPECT and not ASSERT: an early return would destroy a joinable thread
    // and end the whole program.
    EXPECT_TRUE(waitUntilBlocked(*h)) << "the read never blocked";
    h->cancel();
    // The read has no timeout, so join returns only if cancel really woke it.
    reader.join();
    EXPECT_EQ(result, HidIoResult::Cancelled);

    Frame64 out{};
    EXPECT_TRUE(exchange(*h, request(0x03, 44, 0), out)) << "a later read is not cancelled";
}

TEST(SimBus, UnplugWakesABlockedReadAndEndsLaterIo) {
    SimBackend bus;
    auto a = bus.addKeyboard(Variant::A);
    auto h = openCommand(bus, *a);
    HidIoResult result = HidIoResult::Ok;
    std::thread reader([&] {
        Frame64 out{};
        size_t n = 0;
        result = h->read(out.data(), out.size(), &n, platform::kHidInfinite);
    });
    EXPECT_TRUE(waitUntilBlocked(*h)) << "the read never blocked";
    // Again the read waits without a timeout, so only the unplug can end it; the result must be
    // Disconnected, distinct from Cancelled.
    a->unplug();
    reader.join();
    EXPECT_EQ(result, HidIoResult::Disconnected);
    EXPECT_EQ(h->lastError(), ENODEV);

    const Frame64 req = request(0x03, 44, 0);
    size_t n = 0;
    EXPECT_EQ(h->write(req.data(), req.size(), &n, 100), HidIoResult::Disconnected);
    EXPECT_FALSE(bus.probe(a->path(SimInterface::Command)));
    int error = 0;
    EXPECT_EQ(bus.open(a->path(SimInterface::Command), kReadWrite, &error), nullptr);
    // The bus still knows this keyboard, it is just not plugged in, so the error is ENODEV and not
    // ENOENT.
    EXPECT_EQ(error, ENODEV);
    std::vector<std::string> paths;
    bus.enumerate(paths);
    EXPECT_EQ(paths, std::vector<std::string>{SimBackend::kDecoyPath});
}

TEST(SimBus, ReplugKeepsTheMemoriesButNotTheOldHandles) {
    SimBackend bus;
    auto a = bus.addKeyboard(Variant::B);
    a->setReportDelay(0us);
    auto h = openCommand(bus, *a);
    Frame64 out{};
    ASSERT_TRUE(exchange(*h, request(0x01, 0, 0), out));
    // The second argument is the length and the third the offset, so this stores the single byte
    // 0x07 at offset 42. It is read back after the replug with the same length and offset.
    ASSERT_TRUE(exchange(*h, request(0x06, 1, 42, {0x07}), out));
    EXPECT_TRUE(a->firmware().inBracket());
    a->unplug();
    a->plug();
    EXPECT_TRUE(bus.probe(a->path(SimInterface::Command)));
    size_t n = 0;
    const Frame64 req = request(0x05, 1, 42);
    // The path is valid again by now, but a handle belongs to the plugging it was opened in: h
    // stays dead and a new one must be opened.
    EXPECT_EQ(h->write(req.data(), req.size(), &n, 100), HidIoResult::Disconnected);
    auto fresh = openCommand(bus, *a);
    ASSERT_TRUE(exchange(*fresh, req, out));
    EXPECT_EQ(out, answer(req, 0, {0x07}));
    EXPECT_FALSE(a->firmware().inBracket()) << "power loss forgets the open bracket";
}

TEST(SimBus, AnswersQueuedBeforeAnUnplugAreStillRead) {
    SimBackend bus;
    auto a = bus.addKeyboard(Variant::A);
    a->setReportDelay(0us);
    auto h = openCommand(bus, *a);
    const Frame64 req = request(0x03, 44, 0);
    size_t n = 0;
    ASSERT_EQ(h->write(req.data(), req.size(), &n, 100), HidIoResult::Ok);
    // The answer is already in the handle's queue at this point. Reads hand out what is queued
    // first and report Disconnected only once the queue is empty.
    a->unplug();
    Frame64 out{};
    EXPECT_EQ(h->read(out.data(), out.size(), &n, 100), HidIoResult::Ok);
    EXPECT_EQ(out[3], 0x03);
    EXPECT_EQ(h->read(out.data(), out.size(), &n, 100), HidIoResult::Disconnected);
}

TEST(SimBus, KeyboardsPluggedTogetherKeepTheirOwnMemoriesAndAnswers) {
    SimBackend bus;
    auto a = bus.addKeyboard(Variant::A);
    auto b = bus.addKeyboard(Variant::B);
    auto a2 = bus.addKeyboard(Variant::A);
    for (auto& kb : {a, b, a2})
        kb->setReportDelay(0us);
    auto ha = openCommand(bus, *a);
    auto hb = openCommand(bus, *b);
    auto ha2 = openCommand(bus, *a2);
    Frame64 out{};
    ASSERT_TRUE(exchange(*ha, request(0x06, 1, 0, {0x0E}), out));
    size_t n = 0;
    // Without a report delay a stray answer would already be queued, so a timeout of zero is
    // enough to show that the other keyboards sent none.
    EXPECT_EQ(hb->read(out.data(), out.size(), &n, 0), HidIoResult::TimedOut);
    EXPECT_EQ(ha2->read(out.data(), out.size(), &n, 0), HidIoResult::TimedOut);
    EXPECT_EQ(a->firmware().memory(Memory::Params)[0], 0x0E);
    // The write put 0x0E into the first keyboard alone; the other two still hold their initial
    // 0x01, even the one of the same variant.
    EXPECT_EQ(b->firmware().memory(Memory::Params)[0], 0x01);
    EXPECT_EQ(a2->firmware().memory(Memory::Params)[0], 0x01);

    const Frame64 req = request(0x03, 44, 0);
    ASSERT_TRUE(exchange(*hb, req, out));
    // The data of an answer starts at byte 8, so this is byte 11 of the 44 requested. It is 0x80
    // for variant B and 0x40 for A, which also shows which keyboard answered.
    EXPECT_EQ(out[8 + 11], 0x80) << "model B's macro capacity";
    a->unplug();
    EXPECT_TRUE(exchange(*ha2, req, out)) << "the other A stays on the bus";
    EXPECT_EQ(out[8 + 11], 0x40);
}

TEST(SimBus, TheDecoyTakesWritesAndNeverAnswers) {
    SimBackend bus;
    auto decoy = bus.open(SimBackend::kDecoyPath, kReadWrite);
    ASSERT_NE(decoy, nullptr);
    const Frame64 req = request(0x03, 44, 0);
    size_t n = 0;
    EXPECT_EQ(decoy->write(req.data(), req.size(), &n, 100), HidIoResult::Ok);
    Frame64 out{};
    // The read times out instead of reporting a disconnect: the decoy stays on the bus and is
    // merely silent.
    EXPECT_EQ(decoy->read(out.data(), out.size(), &n, 30), HidIoResult::TimedOut);
}

TEST(SimBus, BootCommandLeavesTheBusUnansweredAndReturnsAfterTheDelay) {
    SimBackend bus;
    auto a = bus.addKeyboard(Variant::A);
    a->setBootReturnDelay(100ms);
    auto h = openCommand(bus, *a);
    Frame64 out{};
    // This marks the parameters with 0x05 before the boot command, so that the read at the end can
    // tell kept memory from reset memory.
    ASSERT_TRUE(exchange(*h, request(0x06, 1, 0, {0x05}), out));

    // As hosts send it: 04 00 00 EE EE 00 ... without a checksum.
    const Frame64 boot = bootFrame();
    size_t n = 0;
    ASSERT_EQ(h->write(boot.data(), boot.size(), &n, 1000), HidIoResult::Ok);
    // The handle is not given an answer; the read ends because the keyboard leaves the bus.
    EXPECT_EQ(h->read(out.data(), out.size(), &n, 200), HidIoResult::Disconnected);
    EXPECT_FALSE(a->plugged());
    // This moment is taken after the departure was noticed, a little later than the departure
    // itself. The time measured from here can fall short of the 100 ms delay, so the check below
    // asks for 80.
    const auto left = std::chrono::steady_clock::now();
    while (!bus.probe(a->path(SimInterface::Command)) &&
           std::chrono::steady_clock::now() - left < 5s) {
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(bus.probe(a->path(SimInterface::Command)));
    EXPECT_GE(std::chrono::steady_clock::now() - left, 80ms);
    const auto log = a->log();
    // The three entries are the parameter write, its answer and the boot frame, which must be the
    // last.
    ASSERT_EQ(log.size(), 3u) << "no answer to the boot command";
    EXPECT_EQ(log.back().bytes, boot);

    auto fresh = openCommand(bus, *a);
    const Frame64 req = request(0x05, 1, 0);
    ASSERT_TRUE(exchange(*fresh, req, out));
    EXPECT_EQ(out, answer(req, 0, {0x05})) << "memories survive the boot loader";
}

TEST(SimBus, WithoutAReturnDelayTheBootLoaderKeepsTheKeyboardAway) {
    SimBackend bus;
    auto a = bus.addKeyboard(Variant::B);
    a->setReportDelay(0us);
    auto h = openCommand(bus, *a);
    const Frame64 boot = bootFrame();
    size_t n = 0;
    ASSERT_EQ(h->write(boot.data(), boot.size(), &n, 1000), HidIoResult::Ok);
    // The pause gives a return that should not happen time to show itself; afterwards only an
    // explicit plug brings the keyboard back.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(a->plugged());
    a->plug();
    EXPECT_TRUE(bus.probe(a->path(SimInterface::Command)));
}

// Every way onto the bus and off it is announced to every watch, the boot
// loader's too; a watch once destroyed hears nothing more.
TEST(SimBus, ArrivalsAndRemovalsAreAnnouncedToEveryWatch) {
    SimBackend bus;
    std::atomic<int> first{0};
    std::atomic<int> second{0};
    auto firstWatch = bus.watchHotplug([&] { ++first; });
    auto secondWatch = bus.watchHotplug([&] { ++second; });
    ASSERT_NE(firstWatch, nullptr);
    ASSERT_NE(secondWatch, nullptr);

    auto a = bus.addKeyboard(Variant::A);
    // The counts below are exact and cumulative: add 1, unplug 2, plug 3, decoy hidden 4, boot
    // loader leaving 5 and returning 6, last unplug 7.
    EXPECT_EQ(first, 1);
    a->unplug();
    a->unplug();  // already gone: nothing new
    EXPECT_EQ(first, 2);
    a->plug();
    EXPECT_EQ(first, 3);
    bus.setDecoyPresent(false);
    EXPECT_EQ(first, 4);

    a->setBootReturnDelay(20ms);
    auto h = openCommand(bus, *a);
    const Frame64 boot = bootFrame();
    size_t n = 0;
    ASSERT_EQ(h->write(boot.data(), boot.size(), &n, 1000), HidIoResult::Ok);
    const auto until = std::chrono::steady_clock::now() + 5s;
    // The return from the boot loader comes on its own after the 20 ms delay, so the test polls
    // for the sixth call, with a limit that keeps a missing one from hanging it.
    while (first < 6 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(first, 6) << "the boot loader leaves the bus and comes back";
    EXPECT_EQ(second, 6);

    // Destroying the watch object is what ends the subscription: the next unplug raises first to 7
    // while second stays at 6.
    secondWatch.reset();
    a->unplug();
    EXPECT_EQ(first, 7);
    EXPECT_EQ(second, 6);
}

TEST(SimBus, WithoutHotplugThereIsNothingToWatch) {
    SimBackend bus;
    bus.setHotplugAvailable(false);
    // A null watch is how the bus says that hotplug notices are unavailable, so callers must be
    // ready to get one.
    EXPECT_EQ(bus.watchHotplug([] {}), nullptr);
    bus.setHotplugAvailable(true);
    EXPECT_NE(bus.watchHotplug([] {}), nullptr);
}

// A keyboard kept by its user after the bus is gone announces to nobody.
TEST(SimBus, AKeyboardOutlivingItsBusAnnouncesToNobody) {
    std::shared_ptr<SimKeyboard> kept;
    {
        SimBackend bus;
        kept = bus.addKeyboard(Variant::B);
        // Declared after the bus, the watch is destroyed before it, so at the end of this block
        // neither exists while the keyboard lives on.
        auto watch = bus.watchHotplug([] {});
    }
    // Both calls would normally be announced through the bus. They must work without it and still
    // change the keyboard's own plugged state.
    kept->unplug();
    kept->plug();
    EXPECT_TRUE(kept->plugged());
}

}  // namespace
}  // namespace qm::sim::test
