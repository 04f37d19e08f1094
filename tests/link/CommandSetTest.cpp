// Every command's frames and results through the emulated keyboard: chunking for
// both models, range checks, rejections in the middle of a transfer, the key
// colour offsets, the boot command and the active-profile cache.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <numeric>
#include <ostream>
#include <vector>

#include "LinkTestSupport.h"
#include "protocol/CommandFrame.h"
#include "protocol/CommandSet.h"
#include "protocol/ResultCode.h"
#include "sim/KeyboardFirmware.h"

namespace qm::testing {
namespace {

using namespace protocol;

// The length and offset a frame announces. Comparison and printing let GoogleTest compare whole
// lists of chunks and show readable differences.
struct Chunk {
    int length;
    int offset;
    bool operator==(const Chunk&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Chunk& c) {
    return out << "len " << c.length << " @" << c.offset;
}

std::vector<Chunk> chunksOf(const std::vector<sim::Frame>& frames) {
    std::vector<Chunk> chunks;
    for (const auto& f : frames) {
        // Byte 4 is the length, and bytes 5 and 6 are the offset with the low byte first.
        chunks.push_back({f[4], f[5] | (f[6] << 8)});
    }
    return chunks;
}

// Chunks of a transfer of total bytes starting at base.
std::vector<Chunk> expectedChunks(int total, int base) {
    std::vector<Chunk> chunks;
    // 378 bytes give six chunks of 56 and one of 42, and 512 bytes give nine of 56 and one of 8. A
    // total of exactly 112 gives two full chunks and no empty third.
    for (int at = 0; at < total; at += 56) {
        chunks.push_back({at + 56 < total ? 56 : total - at, base + at});
    }
    return chunks;
}

bool checksumsValid(const std::vector<sim::Frame>& frames) {
    for (const auto& f : frames) {
        // Besides the checksum, the leading 0x04 and the zero in byte 7 have to hold in each
        // frame.
        if ((f[1] | (f[2] << 8)) != frameChecksum(f.data()) || f[0] != 4 || f[7] != 0) {
            return false;
        }
    }
    return true;
}

// The frame count, last length and first offset are written out as plain numbers, so they also
// check expectedChunks, which the test uses as well.
struct KeymapCase {
    sim::Variant variant;
    int profile;
    int frames;
    int lastLength;
    int firstOffset;
};

class Keymaps : public LinkOnSim, public ::testing::WithParamInterface<KeymapCase> {};

TEST_P(Keymaps, WriteThenReadUsesImageSizeForChunksAndStride) {
    const KeymapCase& c = GetParam();
    connect(c.variant);
    int size = link.imageSize();
    std::vector<uint8_t> image(static_cast<size_t>(size));
    // The start value depends on the profile, and the bytes count up and wrap at 256, so an image
    // from the wrong place or shifted by a few bytes does not match.
    std::iota(image.begin(), image.end(), static_cast<uint8_t>(c.profile * 7));

    ASSERT_EQ(cmdWriteKeymap(link, image.data(), c.profile), kResultOk);
    auto written = frames();
    EXPECT_EQ(chunksOf(written), expectedChunks(size, c.profile * size));
    EXPECT_EQ(static_cast<int>(written.size()), c.frames);
    EXPECT_EQ(written.back()[4], c.lastLength);
    EXPECT_EQ(written.front()[5] | (written.front()[6] << 8), c.firstOffset);
    EXPECT_TRUE(checksumsValid(written));
    for (const auto& f : written) {
        EXPECT_EQ(f[3], wire::cmd::WriteKeymap);
    }
    // The keyboard holds exactly the image at profile x ImageSize.
    auto memory = keyboard->firmware().memory(sim::Memory::Keymaps);
    EXPECT_TRUE(std::equal(image.begin(), image.end(),
                           memory.begin() + static_cast<long>(c.profile * size)));

    keyboard->clearLog();
    // The buffer starts with a filler instead of zeros, so bytes the read failed to fill do not
    // pass for data.
    std::vector<uint8_t> back(static_cast<size_t>(size), 0xEE);
    ASSERT_EQ(cmdReadKeymap(link, back.data(), c.profile), kResultOk);
    EXPECT_EQ(back, image);
    EXPECT_EQ(chunksOf(frames()), expectedChunks(size, c.profile * size));
}

// The first offsets are profile times image size: 1 x 378 on model A and 2 x 512 = 1024 on model
// B.
INSTANTIATE_TEST_SUITE_P(BothModels, Keymaps,
                         ::testing::Values(KeymapCase{sim::Variant::A, 0, 7, 42, 0},
                                           KeymapCase{sim::Variant::A, 1, 7, 42, 378},
                                           KeymapCase{sim::Variant::B, 0, 10, 8, 0},
                                           KeymapCase{sim::Variant::B, 2, 10, 8, 1024}));

class Commands : public LinkOnSim {
  protected:
    void SetUp() override { connect(sim::Variant::A); }
};

TEST_F(Commands, ProfileOutOfRangeSendsNothing) {
    std::vector<uint8_t> image(512);
    // Profiles run from 0 to 2. The check comes before any frame, so a bad number never reaches
    // the keyboard.
    for (int profile : {3, -1, 100}) {
        EXPECT_EQ(cmdWriteKeymap(link, image.data(), profile), kResultBadArgument) << profile;
        EXPECT_EQ(cmdReadKeymap(link, image.data(), profile), kResultBadArgument) << profile;
    }
    EXPECT_TRUE(frames().empty());
}

TEST_F(Commands, DefaultKeymapReadsOneImageWithoutProfileTerm) {
    // The buffer is larger than model A's 378 bytes, and the filler behind them shows whether the
    // read overran the image.
    std::vector<uint8_t> image(512, 0xEE);
    ASSERT_EQ(cmdReadDefaultKeymap(link, image.data()), kResultOk);
    EXPECT_EQ(chunksOf(frames()), expectedChunks(378, 0));
    auto factory = keyboard->firmware().memory(sim::Memory::DefaultKeymap);
    EXPECT_TRUE(std::equal(factory.begin(), factory.end(), image.begin()));
    EXPECT_EQ(image[378], 0xEE) << "nothing written past ImageSize";
}

TEST_F(Commands, MacroReadOf100BytesIsTwoChunks) {
    std::vector<uint8_t> macros(100);
    ASSERT_EQ(cmdReadMacros(link, macros.data(), 100), kResultOk);
    EXPECT_EQ(chunksOf(frames()), (std::vector<Chunk>{{56, 0}, {44, 56}}));
    EXPECT_EQ(frames()[0][3], wire::cmd::ReadMacros);
}

TEST_F(Commands, ZeroTotalSucceedsWithoutFrames) {
    // With a total of 0 the buffer is not needed, so a null pointer is accepted.
    EXPECT_EQ(cmdReadMacros(link, nullptr, 0), kResultOk);
    EXPECT_EQ(cmdWriteMacros(link, nullptr, 0), kResultOk);
    EXPECT_TRUE(frames().empty());
}

struct RejectCase {
    uint8_t status;
    int result;
};

class MidTransferRejection : public LinkOnSim, public ::testing::WithParamInterface<RejectCase> {};

TEST_P(MidTransferRejection, StopsTheRemainingChunksAndKeepsWhatWasCopied) {
    connect(sim::Variant::B);
    std::vector<uint8_t> macros(300, 0x11);
    keyboard->withFirmware([](sim::KeyboardFirmware& fw) {
        fw.poke(sim::Memory::Macros, 0, std::vector<uint8_t>(300, 0x5A));
    });
    // Let two chunks through, reject the third.
    std::vector<uint8_t> head(112);
    ASSERT_EQ(cmdReadMacros(link, head.data(), 112), kResultOk);
    keyboard->clearLog();
    // The sim rejects from the next frame on: issue the read after two good frames.
    int seen = 0;
    // The tap sees traffic in both directions and counts written frames only. When the second one
    // goes out it arms the rejection, which then meets the third.
    link.setFrameTap([&](bool written, const uint8_t*, size_t) {
        if (written && ++seen == 2) {
            keyboard->rejectNext(1, GetParam().status);
        }
    });
    // 300 bytes would take six chunks. The keyboard's status decides the result code: 255 means
    // rejected and 254 out of range.
    EXPECT_EQ(cmdReadMacros(link, macros.data(), 300), GetParam().result);
    EXPECT_EQ(frames().size(), 3u) << "no chunk after the rejected one";
    for (size_t i = 0; i < 56; ++i) {
        ASSERT_EQ(macros[i], 0x5A) << "first chunk copied";
    }
    // Byte 200 belongs to the fourth chunk, bytes 168 to 223, which is never requested.
    EXPECT_EQ(macros[200], 0x11) << "later chunks untouched";
}

INSTANTIATE_TEST_SUITE_P(Statuses, MidTransferRejection,
                         ::testing::Values(RejectCase{255, kResultRejected},
                                           RejectCase{254, kResultOutOfRange}));

TEST_F(Commands, UnplugDuringATransferFailsTheNextWrite) {
    // The image needs seven frames. After three the keyboard is gone, so sending the fourth fails
    // and the command reports a write error.
    keyboard->unplugAfterFrames(3);
    std::vector<uint8_t> image(512);
    EXPECT_EQ(cmdReadKeymap(link, image.data(), 0), kResultWriteFailed);
    EXPECT_EQ(frames().size(), 3u);
}

TEST_F(Commands, StatusesMapToResults) {
    keyboard->rejectNext(1, 255);
    EXPECT_EQ(cmdBegin(link), kResultRejected);
    keyboard->rejectNext(1, 254);
    EXPECT_EQ(cmdBegin(link), kResultOutOfRange);
    keyboard->rejectNext(1, 7);
    EXPECT_EQ(cmdBegin(link), kResultOk) << "any other status accepts";
}

TEST_F(Commands, KeyColourWriteUsesCurrentProfileAndKeyIndex) {
    // The write takes its profile from the link, whereas the read further down is given it as its
    // last argument.
    link.setCurrentProfile(1);
    const uint8_t rgb[3] = {0x10, 0x20, 0x30};
    ASSERT_EQ(cmdWriteKeyColours(link, rgb, 3, 100), kResultOk);
    auto sent = frames();
    ASSERT_EQ(sent.size(), 1u);
    const auto& f = sent[0];
    EXPECT_EQ(f[3], wire::cmd::WriteKeyColours);
    EXPECT_EQ(f[4], 3);
    // The offset is 1 x 512 + 100 x 3 = 812 = 0x032C, sent low byte first.
    EXPECT_EQ(f[5], 0x2C);
    EXPECT_EQ(f[6], 0x03);
    EXPECT_EQ(f[8], 0x10);
    EXPECT_EQ(f[10], 0x30);
    EXPECT_EQ(f[11], 0);
    auto colours = keyboard->firmware().memory(sim::Memory::KeyColours);
    EXPECT_EQ(colours[812], 0x10);
    EXPECT_EQ(colours[814], 0x30);

    std::array<uint8_t, 56> back{};
    ASSERT_EQ(cmdReadKeyColours(link, back.data(), 3, 100, 1), kResultOk);
    EXPECT_EQ(back[0], 0x10);
    EXPECT_EQ(back[2], 0x30);
}

TEST_F(Commands, OversizedParameterWritesAreRefused) {
    std::vector<uint8_t> bytes(64, 1);
    // A frame carries 56 payload bytes. These two commands refuse a longer write instead of
    // splitting it into chunks as the keymap and macro commands do.
    EXPECT_EQ(cmdWriteParams(link, bytes.data(), 57, 0), kResultBadArgument);
    EXPECT_EQ(cmdWriteKeyColours(link, bytes.data(), 57, 0), kResultBadArgument);
    EXPECT_TRUE(frames().empty());
}

TEST_F(Commands, ParamsAndParamWordRoundTrip) {
    const uint8_t bytes[4] = {9, 8, 7, 6};
    ASSERT_EQ(cmdWriteParams(link, bytes, 4, 42), kResultOk);
    std::array<uint8_t, 56> back{};
    ASSERT_EQ(cmdReadParams(link, back.data(), 56, 42), kResultOk);
    EXPECT_EQ(back[0], 9);
    EXPECT_EQ(back[3], 6);

    ASSERT_EQ(cmdWriteParamWord(link, 0x1234), kResultOk);
    uint16_t word = 0;
    ASSERT_EQ(cmdReadParamWord(link, &word), kResultOk);
    EXPECT_EQ(word, 0x1234);
    auto sent = frames();
    // Index 2 is the word write, after the parameter write and read. The word travels as two
    // bytes, low byte first.
    EXPECT_EQ(sent[2][4], 2);
    EXPECT_EQ(sent[2][8], 0x34);
    EXPECT_EQ(sent[2][9], 0x12);
}

// The checksum bytes stay zero here, although summing the two 0xEE bytes would give 0x01DC. No
// answer is read, because the keyboard leaves the bus.
TEST_F(Commands, EnterBootWritesTheUnsummedFrameAndReadsNothing) {
    ASSERT_EQ(cmdEnterBoot(link), kResultOk);
    ASSERT_EQ(frames().size(), 1u);
    sim::Frame expected{};
    expected[0] = 0x04;
    expected[3] = 0xEE;
    expected[4] = 0xEE;
    EXPECT_EQ(frames()[0], expected);
    EXPECT_TRUE(eventually([&] { return !keyboard->plugged(); }));
}

TEST_F(Commands, EndWaitsTenMillisecondsBeforeItsFrame) {
    // The time is taken before the call, so the gap to the logged frame includes the wait that the
    // command makes first.
    auto called = std::chrono::steady_clock::now();
    ASSERT_EQ(cmdEnd(link), kResultOk);
    auto log = keyboard->log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front().bytes[3], wire::cmd::End);
    EXPECT_GE(log.front().time - called, std::chrono::milliseconds(10));
}

TEST_F(Commands, ActiveProfileIsReadOnceThenCached) {
    keyboard->withFirmware([](sim::KeyboardFirmware& fw) {
        fw.poke(sim::Memory::Info, wire::kInfoActiveProfile, {2});
    });
    // The first call reads the keyboard and the second is answered from the link's cache, so one
    // frame is logged.
    EXPECT_EQ(getActiveProfile(link), 2);
    EXPECT_EQ(getActiveProfile(link), 2);
    EXPECT_EQ(frames().size(), 1u);

    // Removal resets the cache; the next call reads again.
    link.setActiveProfileCache(-1);
    EXPECT_EQ(getActiveProfile(link), 2);
    EXPECT_EQ(frames().size(), 2u);
}

TEST_F(Commands, FailedReadLeavesTheCacheEmpty) {
    link.setDevicePresent(false);
    // A failed read returns -1 and stores no profile, so a later call will try the keyboard again.
    EXPECT_EQ(getActiveProfile(link), -1);
    EXPECT_EQ(link.activeProfileCache(), -1);
}

TEST_F(Commands, SetActiveProfileWritesByteTenAndCaches) {
    ASSERT_EQ(setActiveProfile(link, 1), kResultOk);
    EXPECT_EQ(keyboard->firmware().activeProfile(), 1);
    EXPECT_EQ(link.activeProfileCache(), 1);
    auto sent = frames();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0][3], wire::cmd::ReadInfo);
    // The profile is one byte of the 44-byte info block, so the block is read first and then
    // written back whole. Payload starts at byte 8, which puts info byte 10 at frame byte 18.
    EXPECT_EQ(sent[1][3], wire::cmd::WriteInfo);
    EXPECT_EQ(sent[1][4], 44);
    EXPECT_EQ(sent[1][8 + 10], 1);
    // Nothing more is sent for a cached read.
    EXPECT_EQ(getActiveProfile(link), 1);
    EXPECT_EQ(frames().size(), 2u);

    keyboard->rejectCommand(wire::cmd::WriteInfo, 255);
    EXPECT_EQ(setActiveProfile(link, 2), kResultRejected);
    // After a refused write the cached 1 is dropped, so the next query asks the keyboard instead
    // of trusting an old value.
    EXPECT_EQ(link.activeProfileCache(), -1) << "a refused write empties the cache";
    EXPECT_EQ(setActiveProfile(link, 3), kResultBadArgument);
}

}  // namespace
}  // namespace qm::testing
