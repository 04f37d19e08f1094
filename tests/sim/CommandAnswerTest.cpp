// Byte-exact answers of the emulated keyboard to every command, on both
// models, through the simulated bus.
#include <gtest/gtest.h>

#include "SimTestSupport.h"

namespace qm::sim::test {
namespace {

// Sends command frames to an emulated keyboard and compares its replies byte for byte, mostly as
// whole 64-byte frames. Every TEST_P runs once per Model, whose sizes and information block give
// the expected values. SetUp puts a fresh keyboard on a simulated bus and opens its command
// handle; request() builds a frame, ask() exchanges it and answer() builds the expected reply,
// while kb->firmware() shows what reached memory. Byte 7 of a reply is the status: 0 accepted, 254
// an address or value out of range, 255 a bad checksum, unknown command or overlong length.
struct Model {
    Variant variant;
    size_t imageSize;
    size_t keyCount;
    size_t macroCapacity;
    Bytes info;  // the whole 44-byte information block at the factory
};

Bytes infoA() {
    // Byte 10 is the active profile and byte 11 the macro capacity in units of 128 bytes: 0x40 *
    // 128 = 8192. Twelve bytes here, 17 from the loop and the closing 20 make 30; resize adds 14
    // zeros, as the read test compares all 44.
    Bytes b{0x56, 0x58, 0x01, 0x07, 0x7E, 0x03, 0, 0, 0, 0, 0x00, 0x40};
    for (uint8_t m = 1; m <= 17; ++m)
        b.push_back(m);
    b.push_back(20);
    b.resize(44, 0);
    return b;
}

Bytes infoB() {
    // The loop runs one further than for model A, so 31 bytes are set and 13 zeros follow. Byte 11
    // gives 0x80 * 128 = 16384 macro bytes.
    Bytes b{0x56, 0x58, 0x02, 0x03, 0x80, 0x03, 0, 0, 0, 0, 0x00, 0x80};
    for (uint8_t m = 1; m <= 18; ++m)
        b.push_back(m);
    b.push_back(20);
    b.resize(44, 0);
    return b;
}

// The image size is also the distance between profiles. Model A packs 126 entries of 3 bytes into
// exactly 378; model B's 128 entries take 384 of its 512 bytes. Profile 2 thus starts at 756 on A
// and 1024 on B.
const Model kModelA{Variant::A, 378, 126, 0x40 * 128, infoA()};
const Model kModelB{Variant::B, 512, 128, 0x80 * 128, infoB()};

Bytes defaultBlock() {
    // The parameter area is three of these 42-byte blocks end to end, 126 bytes in all.
    Bytes b{0x01, 0x05, 0x03, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
    b.resize(42, 0);
    return b;
}

class CommandAnswers : public ::testing::TestWithParam<Model> {
  protected:
    void SetUp() override {
        kb = bus.addKeyboard(GetParam().variant);
        kb->setReportDelay(std::chrono::microseconds(0));
        h = openCommand(bus, *kb);
        ASSERT_NE(h, nullptr);
    }

    Frame64 ask(const Frame64& req) {
        Frame64 out{};
        // EXPECT, because a gtest ASSERT cannot stand in a function that returns a value. After a
        // failed exchange the test goes on with whatever out holds.
        EXPECT_TRUE(exchange(*h, req, out));
        return out;
    }

    // Reads a whole memory the way a host does: 56-byte chunks, the last shorter.
    Bytes readChunked(uint8_t command, size_t base, size_t total) {
        Bytes all;
        for (size_t off = 0; off < total; off += 56) {
            // With a total of 378, offset 336 leaves 42 bytes. A total of exactly 56 takes the
            // second branch and still gives one full chunk; a total of 0 sends nothing.
            const size_t len = off + 56 < total ? 56 : total - off;
            const Frame64 req =
                request(command, static_cast<uint8_t>(len), static_cast<uint16_t>(base + off));
            const Frame64 got = ask(req);
            EXPECT_EQ(got[7], 0) << "chunk at " << base + off;
            const Bytes part = payloadOf(got, len);
            // The payload expected here is taken from the answer itself, so this checks only the
            // rest of the frame. Callers must compare the returned bytes.
            EXPECT_EQ(got, answer(req, 0, part));
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    }

    // Members are destroyed in reverse order, so the handle goes before the keyboard and the bus
    // it was opened on.
    SimBackend bus;
    std::shared_ptr<SimKeyboard> kb;
    std::unique_ptr<platform::HidHandle> h;
};

TEST_P(CommandAnswers, ReadInfoAnswersTheFactoryBlock) {
    const Frame64 req = request(0x03, 44, 0);
    EXPECT_EQ(ask(req), answer(req, 0, GetParam().info));
}

TEST_P(CommandAnswers, ParamsReadAsHostsDoAnswerZerosPastTheArea) {
    const Bytes block = defaultBlock();
    // A 56-byte read covers one 42-byte block and the first 14 bytes of the next: 0 to 55, then 42
    // to 97.
    for (uint16_t off : {0, 42}) {
        Bytes expected = block;
        expected.insert(expected.end(), block.begin(), block.begin() + 14);
        const Frame64 req = request(0x05, 56, off);
        EXPECT_EQ(ask(req), answer(req, 0, expected)) << off;
    }
    Bytes last = block;
    last.resize(56, 0);
    // 84 + 56 = 140 runs past the 126 bytes. A parameter read that starts inside the area is still
    // accepted and padded with 14 zeros, whereas a write with such an overrun gets 254.
    const Frame64 req = request(0x05, 56, 84);
    EXPECT_EQ(ask(req), answer(req, 0, last));
}

TEST_P(CommandAnswers, ParamWordWriteAndRead) {
    // A two-byte write at a field and the 16-bit read of offset 0.
    const Frame64 w = request(0x06, 2, 99, {0x02, 0x07});
    EXPECT_EQ(ask(w), answer(w, 0));
    const Frame64 r = request(0x05, 2, 0);
    EXPECT_EQ(ask(r), answer(r, 0, {0x01, 0x05}));
    // Starts one byte before the written field, so the zero at 98 shows that the write did not
    // begin too early.
    const Frame64 back = request(0x05, 3, 98);
    EXPECT_EQ(ask(back), answer(back, 0, {0x00, 0x02, 0x07}));
}

TEST_P(CommandAnswers, DefaultKeymapChunksAndProfileImagesStartAsCopies) {
    const Model& m = GetParam();
    const Bytes factory = readChunked(0x0F, 0, m.imageSize);
    ASSERT_EQ(factory.size(), m.imageSize);
    EXPECT_EQ(factory, kb->firmware().memory(Memory::DefaultKeymap));
    for (size_t p = 0; p < 3; ++p) {
        EXPECT_EQ(readChunked(0x07, p * m.imageSize, m.imageSize), factory) << "profile " << p;
    }
}

TEST_P(CommandAnswers, KeymapWritesLandAtProfileTimesImageSize) {
    const Model& m = GetParam();
    Bytes image(m.imageSize);
    // The same position in neighbouring chunks differs by 56 * 7 = 392, which is 136 modulo 256,
    // so swapped or shifted chunks cannot match.
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i * 7 + 1);
    // Chunk offsets: A 0, 56, ... 336 (last 42 bytes); B ... 504 (last 8 bytes).
    std::vector<std::pair<uint16_t, uint8_t>> chunks;
    for (size_t off = 0; off < m.imageSize; off += 56) {
        // Offsets in a request count from the start of profile 0, so on model A profile 1 is
        // written at 378, 434 and so on up to 714. The slice below subtracts the image size again
        // to index into image.
        chunks.emplace_back(static_cast<uint16_t>(m.imageSize + off),
                            static_cast<uint8_t>(std::min<size_t>(56, m.imageSize - off)));
    }
    EXPECT_EQ(chunks.back().second, m.variant == Variant::A ? 42 : 8);
    EXPECT_EQ(chunks.size(), m.variant == Variant::A ? 7u : 10u);
    for (auto [off, len] : chunks) {
        const Frame64 req = request(0x08, len, off, slice(image, off - m.imageSize, len));
        EXPECT_EQ(ask(req), answer(req, 0));
    }
    const Bytes keymaps = kb->firmware().memory(Memory::Keymaps);
    const Bytes factory = kb->firmware().memory(Memory::DefaultKeymap);
    EXPECT_EQ(slice(keymaps, 0, m.imageSize), factory);
    EXPECT_EQ(slice(keymaps, m.imageSize, m.imageSize), image);
    EXPECT_EQ(slice(keymaps, 2 * m.imageSize, m.imageSize), factory);
    EXPECT_EQ(readChunked(0x07, m.imageSize, m.imageSize), image);
}

TEST_P(CommandAnswers, LastChunkOfProfileTwoIsInRange) {
    const Model& m = GetParam();
    // On model A this is 756 + 6 * 56 = 1092 with 42 bytes left up to 1134; on model B 1024 + 9 *
    // 56 = 1528 with 8 left up to 1536.
    const size_t lastOff = 2 * m.imageSize + (m.imageSize / 56) * 56;
    const uint8_t lastLen = static_cast<uint8_t>(3 * m.imageSize - lastOff);
    const Frame64 req = request(0x07, lastLen, static_cast<uint16_t>(lastOff));
    EXPECT_EQ(ask(req)[7], 0);
    // Profile 2 of model B starts at 1024.
    if (m.variant == Variant::B) {
        const Frame64 start = request(0x07, 56, 1024);
        EXPECT_EQ(ask(start),
                  answer(start, 0, slice(kb->firmware().memory(Memory::DefaultKeymap), 0, 56)));
    }
}

TEST_P(CommandAnswers, MacroAreaIsErasedAndTakesChunkedWrites) {
    const Model& m = GetParam();
    const Frame64 head = request(0x09, 16, 0);
    EXPECT_EQ(ask(head), answer(head, 0, Bytes(16, 0xFF)));
    Bytes image(100);
    // The values run from 0x80 to 0xE3 and never reach 0xFF, so a byte left erased would show.
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(0x80 + i);
    const Frame64 w1 = request(0x0A, 56, 0, slice(image, 0, 56));
    const Frame64 w2 = request(0x0A, 44, 56, slice(image, 56, 44));
    EXPECT_EQ(ask(w1), answer(w1, 0));
    EXPECT_EQ(ask(w2), answer(w2, 0));
    EXPECT_EQ(readChunked(0x09, 0, 100), image);
    // The last byte of the capacity can be written; one more is out of range.
    const Frame64 lastByte = request(0x0A, 1, static_cast<uint16_t>(m.macroCapacity - 1), {0x11});
    EXPECT_EQ(ask(lastByte), answer(lastByte, 0));
    // The start is valid but the end is not, so the range check has to cover offset plus length:
    // 8191 + 2 = 8193 on model A.
    const Frame64 past = request(0x0A, 2, static_cast<uint16_t>(m.macroCapacity - 1), {0x11, 0x22});
    EXPECT_EQ(ask(past), answer(past, 254));
}

TEST_P(CommandAnswers, KeyColoursAddressProfileTimes512PlusKeyTimes3) {
    // Key 100 of profile 1: offset 812, bytes 5 and 6 = 2C 03.
    const Frame64 w = request(0x11, 3, 812, {0x01, 0x02, 0x03});
    EXPECT_EQ(w[5], 0x2C);
    EXPECT_EQ(w[6], 0x03);
    EXPECT_EQ(ask(w), answer(w, 0));
    const Bytes colours = kb->firmware().memory(Memory::KeyColours);
    EXPECT_EQ(slice(colours, 812, 3), (Bytes{0x01, 0x02, 0x03}));
    // Read back with the neighbour keys (red at the factory) around it.
    const Frame64 r = request(0x10, 9, 809);
    EXPECT_EQ(ask(r), answer(r, 0, {0xFF, 0, 0, 0x01, 0x02, 0x03, 0xFF, 0, 0}));
    // 18 keys per frame as hosts send them, the last frame of profile 2.
    const Frame64 w54 = request(0x11, 54, 2 * 512 + 126 * 3, Bytes(54, 0x44));
    EXPECT_EQ(ask(w54), answer(w54, 0));
}

TEST_P(CommandAnswers, WriteInfoChangesOnlyTheActiveProfile) {
    Bytes block = GetParam().info;
    block[10] = 2;
    block[11] = 0xFF;  // the capacity is the firmware's own
    block[12] = 0;
    const Frame64 w = request(0x04, 44, 0, block);
    EXPECT_EQ(ask(w), answer(w, 0));
    Bytes expected = GetParam().info;
    expected[10] = 2;
    const Frame64 r = request(0x03, 44, 0);
    EXPECT_EQ(ask(r), answer(r, 0, expected));

    // Only byte 10 differs from the block accepted above, so the refusal is due to profile 3.
    // Profiles run from 0 to 2.
    block[10] = 3;
    const Frame64 bad = request(0x04, 44, 0, block);
    EXPECT_EQ(ask(bad), answer(bad, 254));
    EXPECT_EQ(kb->firmware().activeProfile(), 2);
}

TEST_P(CommandAnswers, SequenceAndSpareCommandsAreAcceptedEmpty) {
    for (uint8_t c : {0x01, 0x02, 0x0B, 0x0C, 0x0D, 0x0E}) {
        const Frame64 req = request(c, 0, 0);
        EXPECT_EQ(ask(req), answer(req, 0)) << int(c);
    }
    // CMD_BEGIN as hosts send it: 04 01 00 01 00 ... (checksum 1).
    Frame64 begin{};
    // Filled in by hand rather than by request(), so the expected layout does not depend on that
    // helper. Byte 1 holds the checksum and byte 3 the command.
    begin[0] = 4;
    begin[1] = 1;
    begin[3] = 1;
    EXPECT_EQ(ask(begin), answer(begin, 0));
}

TEST_P(CommandAnswers, BadChecksumUnknownCommandAndOverlongLengthAre255) {
    Frame64 corrupt = request(0x06, 1, 0, {0x09});
    corrupt[1] ^= 0x01;
    EXPECT_EQ(ask(corrupt), answer(corrupt, 255));
    EXPECT_EQ(kb->firmware().memory(Memory::Params)[0], 0x01) << "a rejected write changed memory";

    Frame64 payloadChanged = request(0x06, 1, 0, {0x09});
    payloadChanged[8] = 0x0A;  // checksum no longer covers the payload
    EXPECT_EQ(ask(payloadChanged), answer(payloadChanged, 255));

    // 0x00 and 0x12 lie just outside the accepted commands, 0x01 to 0x11.
    for (uint8_t c : {0x00, 0x12, 0x7F, 0xED}) {
        const Frame64 req = request(c, 0, 0);
        EXPECT_EQ(ask(req), answer(req, 255)) << int(c);
    }
    // A frame has room for 56 payload bytes after its 8-byte header. The length gives 255 even
    // though 57 bytes from offset 0 would lie inside the parameter area.
    const Frame64 overlong = request(0x05, 57, 0);
    EXPECT_EQ(ask(overlong), answer(overlong, 255));
}

TEST_P(CommandAnswers, AddressesOutsideTheMemoryAre254) {
    const Model& m = GetParam();
    struct Case {
        uint8_t command;
        uint8_t length;
        size_t offset;
    };
    // Several rows end just one byte too far: on model A, 56 bytes from 1134 - 55 = 1079 end at
    // 1135, and 3 colour bytes from 1534 end at 1537.
    const size_t keymaps = 3 * m.imageSize;
    const std::vector<Case> cases{
        {0x03, 44, 1},  // info block is 44 bytes
        {0x03, 1, 44},
        {0x04, 2, 43},
        {0x05, 1, 126},  // a parameter read starting past the area
        {0x06, 7, 120},  // a parameter write reaching past it
        {0x07, 56, keymaps - 55},
        {0x07, 1, keymaps},
        {0x08, 1, keymaps},
        {0x0F, 9, m.imageSize - 8},  // the factory image has no profile term
        {0x0F, 56, m.imageSize},
        {0x09, 1, m.macroCapacity},
        {0x10, 3, 1536 - 2},
        {0x11, 56, 1536 - 55},
    };
    for (const Case& c : cases) {
        const Frame64 req =
            request(c.command, c.length, static_cast<uint16_t>(c.offset), Bytes(c.length, 0x5A));
        EXPECT_EQ(ask(req), answer(req, 254)) << "command " << int(c.command) << " offset "
                                              << c.offset << " length " << int(c.length);
    }
    // The largest in-range addresses are accepted.
    const Frame64 edge = request(0x0F, 8, static_cast<uint16_t>(m.imageSize - 8));
    EXPECT_EQ(ask(edge)[7], 0);
    const Frame64 params = request(0x06, 6, 120, Bytes(6, 0));
    EXPECT_EQ(ask(params)[7], 0);
}

TEST_P(CommandAnswers, WritesOutsideABracketAreCarriedOutAndCounted) {
    const Frame64 loose = request(0x06, 1, 1, {0x02});
    EXPECT_EQ(ask(loose), answer(loose, 0));
    EXPECT_EQ(kb->firmware().memory(Memory::Params)[1], 0x02);
    EXPECT_EQ(kb->firmware().unbracketedWrites(), 1u);

    // Command 0x01 opens the bracket and 0x02 closes it. The two writes between them must leave
    // the count at 1.
    ask(request(0x01, 0, 0));
    EXPECT_TRUE(kb->firmware().inBracket());
    ask(request(0x06, 1, 1, {0x03}));
    ask(request(0x0A, 1, 0, {0x03}));
    ask(request(0x02, 0, 0));
    EXPECT_FALSE(kb->firmware().inBracket());
    EXPECT_EQ(kb->firmware().unbracketedWrites(), 1u);
    // Reads and rejected writes do not count.
    ask(request(0x05, 56, 0));
    ask(request(0x06, 7, 120, Bytes(7, 0)));
    EXPECT_EQ(kb->firmware().unbracketedWrites(), 1u);
}

// The returned letter ends each test's name and must differ between the models.
INSTANTIATE_TEST_SUITE_P(BothModels, CommandAnswers, ::testing::Values(kModelA, kModelB),
                         [](const auto& p) { return p.param.variant == Variant::A ? "A" : "B"; });

}  // namespace
}  // namespace qm::sim::test
