// The exchange through the emulated keyboard: padding, retries, the device-present
// guard, failed writes and the frame tap.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "LinkTestSupport.h"
#include "protocol/CommandFrame.h"
#include "protocol/ResultCode.h"

namespace qm::testing {
namespace {

// Two views of the traffic are compared here: frames() holds what the emulated keyboard received,
// and counting.writes() what the host attempted. A write that fails shows up in the second only.
class Exchange : public LinkOnSim {
  protected:
    void SetUp() override { connect(sim::Variant::A); }

    // Overwrites the fixture's answer buffer, so a test can inspect the reply after the call; got
    // may be left null when the length does not matter.
    int exchangeReadInfo(size_t* got = nullptr) {
        auto frame = protocol::CommandFrame::build(wire::cmd::ReadInfo, 44, 0);
        return link.exchange(frame.data(), 64, answer.data(), answer.size(), got);
    }
    std::array<uint8_t, 64> answer{};
};

TEST_F(Exchange, ShortRequestIsPaddedWithZerosTo64Bytes) {
    // CMD_BEGIN's first 10 bytes, checksum included; the rest must arrive as zeros.
    const uint8_t request[10] = {0x04, 0x01, 0x00, 0x01, 0, 0, 0, 0, 0, 0};
    // Preset to a value that is neither 0 nor 64, so the check below proves the exchange stored
    // the length itself.
    size_t got = 99;
    EXPECT_EQ(link.exchange(request, sizeof request, answer.data(), 64, &got), 1);
    EXPECT_EQ(got, 64u);
    ASSERT_EQ(frames().size(), 1u);
    // Zero-initialised, so after the 10 request bytes are copied in, the other 54 bytes are the
    // zeros the padding must produce.
    sim::Frame expected{};
    std::memcpy(expected.data(), request, sizeof request);
    EXPECT_EQ(frames()[0], expected);
    EXPECT_EQ(answer[7], 0) << "the keyboard accepted the padded frame";
}

TEST_F(Exchange, AbsentKeyboardSendsNothing) {
    link.setDevicePresent(false);
    // The baseline keeps any writes made while connecting out of the comparison.
    int before = counting.writes();
    size_t got = 99;
    EXPECT_EQ(exchangeReadInfo(&got), protocol::kResultNoAnswer);
    EXPECT_EQ(got, 0u);
    EXPECT_TRUE(frames().empty());
    uint8_t boot[64] = {4};
    EXPECT_EQ(link.sendOnly(boot, 64), 0);
    EXPECT_TRUE(frames().empty());
    EXPECT_EQ(counting.writes(), before);
}

TEST_F(Exchange, KeyboardThatNeverAnswersGetsTheSameFrameFourTimes) {
    // 100 is far more than the four writes expected, so no attempt within this exchange gets an
    // answer.
    keyboard->dropAnswers(100);
    int before = counting.writes();
    EXPECT_EQ(exchangeReadInfo(), protocol::kResultNoAnswer);
    EXPECT_EQ(counting.writes() - before, 4);
    auto sent = frames();
    ASSERT_EQ(sent.size(), 4u);
    for (const auto& f : sent) {
        // A retry must resend the same bytes, so each frame is compared with the first.
        EXPECT_EQ(f, sent[0]);
    }
    EXPECT_EQ(sent[0][3], wire::cmd::ReadInfo);
}

TEST_F(Exchange, AnswerToTheSecondWriteSucceedsAfterTwoWrites) {
    // The first write goes unanswered and the second is answered, so the exchange has to stop
    // after two of its four possible writes.
    keyboard->answerOnlyWrite(2);
    int before = counting.writes();
    EXPECT_EQ(exchangeReadInfo(), protocol::kResultOk);
    EXPECT_EQ(counting.writes() - before, 2);
    EXPECT_EQ(frames().size(), 2u);
    EXPECT_EQ(answer[3], wire::cmd::ReadInfo);
}

TEST_F(Exchange, StalledWriteGivesMinusOneAfterOneWriteWithoutRetry) {
    // Unlike a missing answer, which is retried, a write that does not complete ends the exchange
    // at once.
    keyboard->stallWrites(1);
    int before = counting.writes();
    EXPECT_EQ(exchangeReadInfo(), protocol::kResultWriteFailed);
    EXPECT_EQ(counting.writes() - before, 1);
}

TEST_F(Exchange, FailedWriteIsNeverRetried) {
    keyboard->failWrites(1);
    int before = counting.writes();
    EXPECT_EQ(exchangeReadInfo(), protocol::kResultWriteFailed);
    EXPECT_EQ(counting.writes() - before, 1);
    EXPECT_TRUE(frames().empty());
    // The injected failure is used up by the first exchange, so this one shows that the link stays
    // usable afterwards.
    EXPECT_EQ(exchangeReadInfo(), protocol::kResultOk) << "only that one write failed";
}

TEST_F(Exchange, TapSeesEachWrittenFrameAndEachAnswerInOrder) {
    std::vector<std::pair<bool, std::vector<uint8_t>>> seen;
    // The bytes are copied during the call, so the later checks do not depend on how long the
    // tap's pointer stays valid.
    link.setFrameTap([&](bool written, const uint8_t* f, size_t n) {
        seen.emplace_back(written, std::vector<uint8_t>(f, f + n));
    });
    keyboard->answerOnlyWrite(2);
    ASSERT_EQ(exchangeReadInfo(), protocol::kResultOk);
    // Two writes and one answer: written is true, true, then false.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen[0].first);
    EXPECT_TRUE(seen[1].first);
    EXPECT_FALSE(seen[2].first);
    auto sent = frames();
    EXPECT_EQ(seen[0].second, std::vector<uint8_t>(sent[0].begin(), sent[0].end()));
    EXPECT_EQ(seen[2].second, std::vector<uint8_t>(answer.begin(), answer.end()));
}

TEST_F(Exchange, UnpluggedKeyboardFailsTheWrite) {
    // The expected code differs from the absent keyboard's: the write is attempted here and fails,
    // instead of being held back by the device-present guard.
    keyboard->unplug();
    EXPECT_EQ(exchangeReadInfo(), protocol::kResultWriteFailed);
}

}  // namespace
}  // namespace qm::testing
