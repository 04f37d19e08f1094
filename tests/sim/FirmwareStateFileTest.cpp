// The demo keyboard's memories on disk: the file format, the round trip
// through the bus, and the factory state for a missing or damaged file.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "SimTestSupport.h"
#include "sim/FirmwareStateFile.h"

namespace qm::sim::test {
namespace {

using namespace std::chrono_literals;

void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Bitwise CRC-32 (IEEE 802.3), independent of the table-driven one under test.
uint32_t crc32Bitwise(const Bytes& data, size_t length) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

uint32_t u32At(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Waits (at most 5 s) until the file holds a state that satisfies `ok`.
template <typename Pred>
bool waitForFile(const std::string& path, Variant variant, Pred ok) {
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < 5s) {
        KeyboardFirmware fw(variant);
        if (loadFirmwareState(fw, path) && ok(fw))
            return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

TEST(FirmwareStateFile, LayoutOfAFactoryStateIsByteExact) {
    KeyboardFirmware fw(Variant::A);
    fw.poke(Memory::Info, 10, {2});
    const Bytes bytes = encodeFirmwareState(fw);
    ASSERT_EQ(bytes.size(), 8u + (4 + 126) + (4 + 1134) + (4 + 8192) + (4 + 1536) + 4);
    EXPECT_EQ(slice(bytes, 0, 8), (Bytes{'Q', 'M', 'K', 'S', 0x01, 0x00, 'A', 0x02}));
    EXPECT_EQ(slice(bytes, 8, 12),
              (Bytes{126, 0, 0, 0, 0x01, 0x05, 0x03, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}));
    size_t at = 8 + 4 + 126;
    EXPECT_EQ(u32At(bytes, at), 1134u);
    EXPECT_EQ(slice(bytes, at + 4, 6), (Bytes{0x05, 0, 0, 0x05, 0, 0}));
    at += 4 + 1134;
    EXPECT_EQ(u32At(bytes, at), 8192u);
    at += 4 + 8192;
    EXPECT_EQ(u32At(bytes, at), 1536u);
    EXPECT_EQ(slice(bytes, at + 4, 3), (Bytes{0xFF, 0, 0}));
    EXPECT_EQ(u32At(bytes, bytes.size() - 4), crc32Bitwise(bytes, bytes.size() - 4));

    KeyboardFirmware back(Variant::A);
    ASSERT_TRUE(decodeFirmwareState(bytes, back));
    EXPECT_EQ(back.activeProfile(), 2);
}

TEST(FirmwareStateFile, DamagedOrForeignStatesAreRefusedWhole) {
    KeyboardFirmware fw(Variant::B);
    fw.poke(Memory::Macros, 0, {0xAA, 0x55});
    const Bytes good = encodeFirmwareState(fw);
    std::vector<std::pair<std::string, Bytes>> cases;
    Bytes flipped = good;
    flipped[500] ^= 0x40;
    cases.emplace_back("a flipped bit", flipped);
    cases.emplace_back("truncated", slice(good, 0, good.size() - 1));
    cases.emplace_back("empty", Bytes{});
    Bytes magic = good;
    magic[0] = 'X';
    cases.emplace_back("wrong magic", magic);
    cases.emplace_back("other model", encodeFirmwareState(KeyboardFirmware(Variant::A)));
    for (const auto& [what, bytes] : cases) {
        KeyboardFirmware target(Variant::B);
        target.poke(Memory::Params, 0, {0x33});
        EXPECT_FALSE(decodeFirmwareState(bytes, target)) << what;
        EXPECT_EQ(target.memory(Memory::Params)[0], 0x33) << what << ": firmware was touched";
    }
}

TEST(FirmwareStateFile, DemoKeyboardSavesAfterEachSequenceAndLoadsOnStart) {
    TempDir dir;
    const std::string path = dir.file("Vantorex M88-RGB Keyboard/demo-B.state");
    Bytes keymapChunk(56);
    for (size_t i = 0; i < keymapChunk.size(); ++i)
        keymapChunk[i] = static_cast<uint8_t>(i);
    {
        auto bus = SimBackend::createDemo(Variant::B, path);
        auto kb = bus->keyboard("B");
        ASSERT_NE(kb, nullptr);
        auto h = openCommand(*bus, *kb);
        Frame64 out{};
        ASSERT_TRUE(exchange(*h, request(0x01, 0, 0), out));
        ASSERT_TRUE(exchange(*h, request(0x06, 1, 84, {0x0D}), out));
        ASSERT_TRUE(exchange(*h, request(0x08, 56, 1024, keymapChunk), out));
        ASSERT_TRUE(exchange(*h, request(0x0A, 4, 0, {0xAA, 0x55, 0x10, 0x00}), out));
        ASSERT_TRUE(exchange(*h, request(0x11, 3, 512, {1, 2, 3}), out));
        Bytes info = kb->firmware().memory(Memory::Info);
        info[10] = 1;
        ASSERT_TRUE(exchange(*h, request(0x04, 44, 0, info), out));
        EXPECT_FALSE(std::filesystem::exists(path)) << "nothing saved inside the bracket";
        ASSERT_TRUE(exchange(*h, request(0x02, 0, 0), out));
        EXPECT_TRUE(waitForFile(path, Variant::B, [](const KeyboardFirmware& fw) {
            return fw.memory(Memory::Params)[84] == 0x0D && fw.activeProfile() == 1;
        }));
    }
    auto bus = SimBackend::createDemo(Variant::B, path);
    const KeyboardFirmware fw = bus->keyboard("B")->firmware();
    EXPECT_EQ(fw.activeProfile(), 1);
    EXPECT_EQ(fw.memory(Memory::Params)[84], 0x0D);
    EXPECT_EQ(slice(fw.memory(Memory::Keymaps), 1024, 56), keymapChunk);
    EXPECT_EQ(slice(fw.memory(Memory::Macros), 0, 5), (Bytes{0xAA, 0x55, 0x10, 0x00, 0xFF}));
    EXPECT_EQ(slice(fw.memory(Memory::KeyColours), 512, 3), (Bytes{1, 2, 3}));
    // Only the state file is in the folder: the temporary one was renamed.
    size_t files = 0;
    for (const auto& e :
         std::filesystem::directory_iterator(dir.file("Vantorex M88-RGB Keyboard"))) {
        EXPECT_EQ(e.path().string(), path);
        ++files;
    }
    EXPECT_EQ(files, 1u);
}

TEST(FirmwareStateFile, WritesOutsideABracketAndKeyboardActionsAreSavedToo) {
    TempDir dir;
    const std::string path = dir.file("demo-A.state");
    auto bus = SimBackend::createDemo(Variant::A, path);
    auto kb = bus->keyboard("A");
    auto h = openCommand(*bus, *kb);
    Frame64 out{};
    ASSERT_TRUE(exchange(*h, request(0x08, 3, 378, {0, 0, 0}), out));
    EXPECT_TRUE(waitForFile(path, Variant::A, [](const KeyboardFirmware& fw) {
        return fw.memory(Memory::Keymaps)[378] == 0 && fw.memory(Memory::Keymaps)[0] == 0x05;
    }));
    kb->changeLightingOnKeyboard(1, 3);
    EXPECT_TRUE(waitForFile(path, Variant::A, [](const KeyboardFirmware& fw) {
        return fw.memory(Memory::Params)[1] == 3;
    }));
}

TEST(FirmwareStateFile, DestroyingTheDemoSavesWhatIsInMemory) {
    TempDir dir;
    const std::string path = dir.file("demo-A.state");
    {
        auto bus = SimBackend::createDemo(Variant::A, path);
        bus->keyboard("A")->withFirmware([](KeyboardFirmware& fw) {
            fw.poke(Memory::KeyColours, 0, {9, 8, 7});
        });
    }
    KeyboardFirmware fw(Variant::A);
    ASSERT_TRUE(loadFirmwareState(fw, path));
    EXPECT_EQ(slice(fw.memory(Memory::KeyColours), 0, 3), (Bytes{9, 8, 7}));
}

TEST(FirmwareStateFile, AMissingOrCorruptFileGivesTheFactoryState) {
    TempDir dir;
    const std::string path = dir.file("demo-A.state");
    const KeyboardFirmware factory(Variant::A);
    for (const char* what : {"missing", "corrupt"}) {
        SCOPED_TRACE(what);
        if (std::string(what) == "corrupt") {
            KeyboardFirmware fw(Variant::A);
            fw.poke(Memory::Params, 0, {0x09});
            Bytes bytes = encodeFirmwareState(fw);
            bytes[20] ^= 0xFF;
            writeFile(path, bytes);
        }
        SimKeyboard kb(Variant::A, "A");
        kb.withFirmware([](KeyboardFirmware& fw) { fw.poke(Memory::Params, 0, {0x0B}); });
        kb.setStateFile(path);
        EXPECT_FALSE(kb.loadState());
        EXPECT_EQ(kb.firmware().memory(Memory::Params), factory.memory(Memory::Params));
        kb.setStateFile({});  // leave the file as it is
    }
}

}  // namespace
}  // namespace qm::sim::test
