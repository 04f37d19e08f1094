// The faults a test can put on the emulated keyboard's link.
#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include "SimTestSupport.h"

namespace qm::sim::test {
namespace {

using platform::HidIoResult;
using namespace std::chrono_literals;

// Puts one fault at a time on the simulated keyboard and watches from two sides what gets through.
// The host side is an open command handle, written and read through send(), receive() or
// exchange(). The keyboard side is the list of frames received, the log and the firmware memory,
// read directly and not over the link. Comparing the two tells a lost request from a lost answer.
// SetUp() gives each test its own keyboard and handle, and a fault set with -1 lasts until it is
// cleared.
class SimFaults : public ::testing::Test {
  protected:
    void SetUp() override {
        kb = bus.addKeyboard(Variant::A);
        h = openCommand(bus, *kb);
        ASSERT_NE(h, nullptr);
    }

    HidIoResult send(const Frame64& req, int timeoutMs = 1000) {
        size_t n = 0;
        return h->write(req.data(), req.size(), &n, timeoutMs);
    }

    // Reads one answer; TimedOut when none comes within `timeoutMs`.
    HidIoResult receive(Frame64& out, int timeoutMs) {
        size_t n = 0;
        return h->read(out.data(), out.size(), &n, timeoutMs);
    }

    size_t countLogged(SimLogEntry::Direction d) const {
        size_t n = 0;
        for (const auto& e : kb->log())
            n += e.direction == d;
        return n;
    }

    // Offset 1 of Params is the byte that request(0x06, 1, 1, {v}) writes. It is read from the
    // firmware itself, so it can be checked while no answers arrive.
    uint8_t brightness() const { return kb->firmware().memory(Memory::Params)[1]; }

    // Members are destroyed in reverse order, so the handle goes first and the bus last.
    SimBackend bus;
    std::shared_ptr<SimKeyboard> kb;
    std::unique_ptr<platform::HidHandle> h;
};

TEST_F(SimFaults, DroppedAnswersAreCarriedOutButNeverArrive) {
    kb->dropAnswers(4);
    const Frame64 req = request(0x06, 1, 1, {0x02});
    Frame64 out{};
    for (int attempt = 0; attempt < 4; ++attempt) {
        ASSERT_EQ(send(req), HidIoResult::Ok);
        EXPECT_EQ(receive(out, 30), HidIoResult::TimedOut) << attempt;
    }
    // The list holds one entry per write, so a repeated identical frame counts again.
    EXPECT_EQ(kb->framesReceived(), std::vector<Frame>(4, req)) << "the same frame four times";
    // Counted before the fifth request, whose answer does arrive. A dropped answer leaves no entry
    // in the log.
    EXPECT_EQ(countLogged(SimLogEntry::Direction::FromKeyboard), 0u);
    EXPECT_EQ(brightness(), 0x02);
    ASSERT_EQ(send(req), HidIoResult::Ok);
    ASSERT_EQ(receive(out, 5000), HidIoResult::Ok);
    EXPECT_EQ(out, answer(req, 0));
}

TEST_F(SimFaults, AnswerOnlyTheSecondWrite) {
    kb->answerOnlyWrite(2);
    const Frame64 req = request(0x03, 44, 0);
    Frame64 out{};
    ASSERT_EQ(send(req), HidIoResult::Ok);
    EXPECT_EQ(receive(out, 30), HidIoResult::TimedOut);
    ASSERT_EQ(send(req), HidIoResult::Ok);
    EXPECT_EQ(receive(out, 5000), HidIoResult::Ok);
    EXPECT_EQ(out[3], 0x03);
    // The unanswered first write reached the keyboard too; only its answer was withheld.
    EXPECT_EQ(kb->framesReceived().size(), 2u);
}

TEST_F(SimFaults, ALateAnswerLandsAfterTheNextAttemptsOwn) {
    kb->answerLate(150ms);
    // The two requests differ only in offset, 0 and 42. The answer echoes it, which is how the
    // checks below tell whose answer came.
    const Frame64 first = request(0x05, 4, 0);
    const Frame64 second = request(0x05, 4, 42);
    Frame64 out{};
    ASSERT_EQ(send(first), HidIoResult::Ok);
    // The 30 ms wait must end well before the 150 ms delay does, so that the second request can
    // still overtake the first answer.
    EXPECT_EQ(receive(out, 30), HidIoResult::TimedOut);
    ASSERT_EQ(send(second), HidIoResult::Ok);
    ASSERT_EQ(receive(out, 5000), HidIoResult::Ok);
    EXPECT_EQ(out, answer(second, 0, {0x01, 0x05, 0x03, 0x00}));
    ASSERT_EQ(receive(out, 5000), HidIoResult::Ok);
    EXPECT_EQ(out, answer(first, 0, {0x01, 0x05, 0x03, 0x00})) << "the stale answer follows";
}

TEST_F(SimFaults, FailedWritesNeverReachTheKeyboard) {
    kb->failWrites(1);
    const Frame64 req = request(0x03, 44, 0);
    EXPECT_EQ(send(req), HidIoResult::Failed);
    EXPECT_EQ(h->lastError(), EIO);
    EXPECT_TRUE(kb->framesReceived().empty());
    EXPECT_EQ(send(req), HidIoResult::Ok);

    kb->failWrites(-1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(send(req), HidIoResult::Failed);
    kb->clearFaults();
    EXPECT_EQ(send(req), HidIoResult::Ok);
    // Six writes were made, four of them failed, and only the two that returned Ok are listed.
    EXPECT_EQ(kb->framesReceived().size(), 2u);
}

TEST_F(SimFaults, AStalledWriteEndsOnlyWithItsTimeOut) {
    kb->stallWrites(1);
    const Frame64 req = request(0x03, 44, 0);
    const auto start = std::chrono::steady_clock::now();
    // Starts at a value other than 0, so the check below shows that the timed-out write sets the
    // count itself.
    size_t n = 7;
    EXPECT_EQ(h->write(req.data(), req.size(), &n, 60), HidIoResult::TimedOut);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 60ms);
    EXPECT_EQ(n, 0u);
    EXPECT_TRUE(kb->framesReceived().empty());
    Frame64 out{};
    EXPECT_TRUE(exchange(*h, req, out)) << "only one write stalls";
}

TEST_F(SimFaults, AStalledWriteWithoutTimeOutEndsOnCancelOrUnplug) {
    kb->stallWrites(-1);
    const Frame64 req = request(0x03, 44, 0);
    HidIoResult result = HidIoResult::Ok;
    std::thread writer([&] { result = send(req, platform::kHidInfinite); });
    // An ASSERT would return here with the thread still joinable, and destroying it would end the
    // process. The result is read only after join(), so the two threads never touch it at once.
    EXPECT_TRUE(waitUntilBlocked(*h)) << "the write never blocked";
    h->cancel();
    writer.join();
    EXPECT_EQ(result, HidIoResult::Cancelled);

    // The stall outlasts the cancelled write, so this one blocks on the same handle as well.
    std::thread writer2([&] { result = send(req, platform::kHidInfinite); });
    EXPECT_TRUE(waitUntilBlocked(*h)) << "the write never blocked";
    kb->unplug();
    writer2.join();
    EXPECT_EQ(result, HidIoResult::Disconnected);
    EXPECT_TRUE(kb->framesReceived().empty());
}

TEST_F(SimFaults, RejectedFramesAreAnsweredWithTheStatusAndNotCarriedOut) {
    for (uint8_t status : {uint8_t{254}, uint8_t{255}}) {
        SCOPED_TRACE(int(status));
        kb->rejectNext(2, status);
        Frame64 out{};
        for (uint8_t v : {0x02, 0x03}) {
            const Frame64 req = request(0x06, 1, 1, {v});
            ASSERT_TRUE(exchange(*h, req, out));
            // The status is part of the checksum: for v = 2 and status 254 the bytes add up to 6 +
            // 1 + 1 + 2 + 254 = 264, sent as 08 01.
            EXPECT_EQ(out, answer(req, status));
            EXPECT_EQ(brightness(), 0x05);
        }
        const Frame64 ok = request(0x06, 1, 1, {0x04});
        ASSERT_TRUE(exchange(*h, ok, out));
        EXPECT_EQ(out, answer(ok, 0));
        EXPECT_EQ(brightness(), 0x04);
        // Puts the starting value back, because the pass with the second status expects 0x05
        // again.
        kb->withFirmware([](KeyboardFirmware& fw) { fw.poke(Memory::Params, 1, {0x05}); });
    }
}

TEST_F(SimFaults, ACommandCanBeRejectedUntilTheFaultsAreCleared) {
    kb->rejectCommand(0x08, 255);
    kb->rejectCommand(0x0A, 254);
    Frame64 out{};
    const Frame64 keymap = request(0x08, 3, 0, {0, 0, 0});
    const Frame64 macros = request(0x0A, 1, 0, {0xAA});
    // A command with no rejection set, sent between the rejected ones to show that the fault goes
    // by command.
    const Frame64 read = request(0x07, 3, 0);
    ASSERT_TRUE(exchange(*h, keymap, out));
    EXPECT_EQ(out, answer(keymap, 255));
    ASSERT_TRUE(exchange(*h, macros, out));
    EXPECT_EQ(out, answer(macros, 254));
    ASSERT_TRUE(exchange(*h, read, out));
    EXPECT_EQ(out, answer(read, 0, {0x05, 0x00, 0x00}));
    ASSERT_TRUE(exchange(*h, keymap, out));
    EXPECT_EQ(out[7], 255) << "still rejected";
    kb->clearFaults();
    ASSERT_TRUE(exchange(*h, keymap, out));
    EXPECT_EQ(out, answer(keymap, 0));
}

TEST_F(SimFaults, UnplugAfterFramesAnswersThemFirst) {
    kb->unplugAfterFrames(2);
    Frame64 out{};
    const Frame64 req = request(0x03, 44, 0);
    ASSERT_TRUE(exchange(*h, req, out));
    ASSERT_TRUE(exchange(*h, req, out));
    EXPECT_EQ(out[7], 0);
    const auto start = std::chrono::steady_clock::now();
    // The keyboard may still be plugged in when its second answer is read, so the unplug is polled
    // for, at most 5 s.
    while (kb->plugged() && std::chrono::steady_clock::now() - start < 5s) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_FALSE(kb->plugged());
    EXPECT_EQ(send(req), HidIoResult::Disconnected);
    EXPECT_FALSE(bus.probe(kb->path(SimInterface::Command)));
}

}  // namespace
}  // namespace qm::sim::test
