// The demo keyboard's memories on disk: the file format, the round trip
// through the bus, and the factory state for a missing or damaged file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iostream>
#include <set>
#include <thread>

#include "SimTestSupport.h"
#include "platform/AtomicFile.h"
#include "platform/FileProblems.h"
#include "platform/HostileFiles.h"
#include "platform/SmallDisk.h"
#include "sim/FirmwareStateFile.h"

namespace qm::sim::test {
namespace {

using namespace std::chrono_literals;

// Checks how the emulated keyboard's memories are kept in a file. The first tests compare
// encodeFirmwareState() and decodeFirmwareState() with a hand-computed layout and checksum; the
// later ones drive a keyboard from SimBackend::createDemo() with command frames and then read the
// file back into a separate KeyboardFirmware. Writes between commands 0x01 and 0x02 reach the disk
// together at 0x02, other changes at once. The rest covers files that cannot be used, two
// processes sharing one file, and saves that fail, with ProblemRecorder catching the messages.
void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Bitwise CRC-32 (IEEE 802.3), independent of the table-driven one under test.
uint32_t crc32Bitwise(const Bytes& data, size_t length) {
    // Starts from all ones and returns the inverted remainder, as the reflected CRC-32 requires.
    // The caller passes a length without the last four bytes, because those hold the stored
    // checksum.
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        // One step per bit. 0u - (crc & 1u) is all ones when the low bit is set and zero
        // otherwise, so the polynomial is applied only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

uint32_t u32At(const Bytes& b, size_t at) {
    // Little-endian: the bytes 6E 04 00 00 give 0x046E = 1134. The top byte is widened before its
    // shift, since a value of 0x80 or more shifted by 24 would not fit a signed int. The caller
    // must make sure that at + 3 is inside b.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

TEST(FirmwareStateFile, LayoutOfAFactoryStateIsByteExact) {
    KeyboardFirmware fw(Variant::A);
    // Byte 10 of the information block is the active profile. It comes back as byte 7 of the
    // file's header, which is the only part of that block stored.
    fw.poke(Memory::Info, 10, {2});
    const Bytes bytes = encodeFirmwareState(fw);
    // An 8-byte header, four memories each behind a 4-byte length, and a 4-byte checksum: 8 + 130
    // + 1138 + 8196 + 1540 + 4 = 11016 bytes.
    ASSERT_EQ(bytes.size(), 8u + (4 + 126) + (4 + 1134) + (4 + 8192) + (4 + 1536) + 4);
    EXPECT_EQ(slice(bytes, 0, 8), (Bytes{'Q', 'M', 'K', 'S', 0x01, 0x00, 'A', 0x02}));
    EXPECT_EQ(slice(bytes, 8, 12),
              (Bytes{126, 0, 0, 0, 0x01, 0x05, 0x03, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}));
    // Position 138, the length field of the key maps. Each later step skips one length field and
    // its data, giving 1276 for the macros and 9472 for the colours.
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
    // Byte 500 lies in the key map data, which starts at 142, so header and length fields still
    // fit and it is the checksum that gives the change away.
    flipped[500] ^= 0x40;
    cases.emplace_back("a flipped bit", flipped);
    cases.emplace_back("truncated", slice(good, 0, good.size() - 1));
    cases.emplace_back("empty", Bytes{});
    Bytes magic = good;
    magic[0] = 'X';
    cases.emplace_back("wrong magic", magic);
    // This state is whole and its checksum is right; it is refused for its model alone.
    cases.emplace_back("other model", encodeFirmwareState(KeyboardFirmware(Variant::A)));
    for (const auto& [what, bytes] : cases) {
        KeyboardFirmware target(Variant::B);
        // 0x33 differs from the 0x01 that both the factory state and the refused states hold here,
        // so a partial load or a reset would show.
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
        // The block ends the life of this bus and keyboard, so the second createDemo() below can
        // get the changes only from the file.
        auto bus = SimBackend::createDemo(Variant::B, path);
        auto kb = bus->keyboard("B");
        ASSERT_NE(kb, nullptr);
        auto h = openCommand(*bus, *kb);
        Frame64 out{};
        ASSERT_TRUE(exchange(*h, request(0x01, 0, 0), out));
        ASSERT_TRUE(exchange(*h, request(0x06, 1, 84, {0x0D}), out));
        // On model B offset 1024 is the start of profile 2, 2 * 512. The colours below go to 512,
        // the start of profile 1.
        ASSERT_TRUE(exchange(*h, request(0x08, 56, 1024, keymapChunk), out));
        ASSERT_TRUE(exchange(*h, request(0x0A, 4, 0, {0xAA, 0x55, 0x10, 0x00}), out));
        ASSERT_TRUE(exchange(*h, request(0x11, 3, 512, {1, 2, 3}), out));
        Bytes info = kb->firmware().memory(Memory::Info);
        info[10] = 1;
        ASSERT_TRUE(exchange(*h, request(0x04, 44, 0, info), out));
        EXPECT_FALSE(std::filesystem::exists(path)) << "nothing saved inside the bracket";
        ASSERT_TRUE(exchange(*h, request(0x02, 0, 0), out));
        // Saved before CMD_END was answered.
        KeyboardFirmware saved(Variant::B);
        // Loaded while the first keyboard is still alive, which shows that the save belongs to
        // command 0x02 and does not wait for the keyboard's destruction.
        ASSERT_TRUE(loadFirmwareState(saved, path));
        EXPECT_EQ(saved.memory(Memory::Params)[84], 0x0D);
        EXPECT_EQ(saved.activeProfile(), 1);
    }
    auto bus = SimBackend::createDemo(Variant::B, path);
    const KeyboardFirmware fw = bus->keyboard("B")->firmware();
    EXPECT_EQ(fw.activeProfile(), 1);
    EXPECT_EQ(fw.memory(Memory::Params)[84], 0x0D);
    EXPECT_EQ(slice(fw.memory(Memory::Keymaps), 1024, 56), keymapChunk);
    // Four macro bytes were written; the fifth is still erased.
    EXPECT_EQ(slice(fw.memory(Memory::Macros), 0, 5), (Bytes{0xAA, 0x55, 0x10, 0x00, 0xFF}));
    EXPECT_EQ(slice(fw.memory(Memory::KeyColours), 512, 3), (Bytes{1, 2, 3}));
    // Only the state file and its lock file are in the folder: the temporary one was renamed.
    std::set<std::string> files;
    for (const auto& e :
         std::filesystem::directory_iterator(dir.file("Vantorex M88-RGB Keyboard"))) {
        files.insert(e.path().string());
    }
    EXPECT_EQ(files, (std::set<std::string>{path, path + ".lock"}));
}

TEST(FirmwareStateFile, WritesOutsideABracketAndKeyboardActionsAreSavedAtOnce) {
    TempDir dir;
    const std::string path = dir.file("demo-A.state");
    auto bus = SimBackend::createDemo(Variant::A, path);
    auto kb = bus->keyboard("A");
    auto h = openCommand(*bus, *kb);
    Frame64 out{};
    // 378 is the first byte of profile 1 on model A. Byte 0, checked below, belongs to profile 0
    // and must keep its factory value.
    ASSERT_TRUE(exchange(*h, request(0x08, 3, 378, {0, 0, 0}), out));
    KeyboardFirmware fw(Variant::A);
    ASSERT_TRUE(loadFirmwareState(fw, path));
    EXPECT_EQ(fw.memory(Memory::Keymaps)[378], 0);
    EXPECT_EQ(fw.memory(Memory::Keymaps)[0], 0x05);
    // A change made on the keyboard itself, with no command frame. It sets parameter 1, 0x05 at
    // the factory, to 3.
    kb->changeLightingOnKeyboard(1, 3);
    ASSERT_TRUE(loadFirmwareState(fw, path));
    EXPECT_EQ(fw.memory(Memory::Params)[1], 3);
}

// Every change is saved when it is made; reading changes nothing on disk, and
// neither does the end of the program.
TEST(FirmwareStateFile, ChangesAreSavedWhenMadeAndNothingElseIsWritten) {
    TempDir dir;
    const std::string path = dir.file("demo-A.state");
    struct stat saved {};
    {
        // Bus, keyboard and handle are gone before the second stat, so a save made on destruction
        // would be noticed too.
        auto bus = SimBackend::createDemo(Variant::A, path);
        auto kb = bus->keyboard("A");
        kb->withFirmware([](KeyboardFirmware& fw) { fw.poke(Memory::KeyColours, 0, {9, 8, 7}); });
        KeyboardFirmware fw(Variant::A);
        ASSERT_TRUE(loadFirmwareState(fw, path)) << "saved before withFirmware returned";
        EXPECT_EQ(slice(fw.memory(Memory::KeyColours), 0, 3), (Bytes{9, 8, 7}));
        ASSERT_EQ(::stat(path.c_str(), &saved), 0);

        auto h = openCommand(*bus, *kb);
        Frame64 out{};
        // This bracket holds only reads, so its end has nothing to save.
        ASSERT_TRUE(exchange(*h, request(0x01, 0, 0), out));   // begin
        ASSERT_TRUE(exchange(*h, request(0x03, 44, 0), out));  // read the information block
        ASSERT_TRUE(exchange(*h, request(0x07, 56, 0), out));  // read a key map chunk
        ASSERT_TRUE(exchange(*h, request(0x02, 0, 0), out));   // end
        ASSERT_TRUE(exchange(*h, request(0x03, 44, 0), out));  // a read outside a bracket
    }
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    // A save puts a renamed temporary file in place of the old one, which normally gives a new
    // inode. The time of change is compared as well, because a file system may use an inode number
    // again.
    EXPECT_EQ(after.st_ino, saved.st_ino) << "the file was replaced by reads or at the end";
    EXPECT_EQ(after.st_mtim.tv_nsec, saved.st_mtim.tv_nsec);
}

TEST(FirmwareStateFile, AMissingOrCorruptFileGivesTheFactoryState) {
    TempDir dir;
    const std::string path = dir.file("demo-A.state");
    const KeyboardFirmware factory(Variant::A);
    // "missing" has to come first, as the second round creates the file.
    for (const char* what : {"missing", "corrupt"}) {
        SCOPED_TRACE(what);
        if (std::string(what) == "corrupt") {
            KeyboardFirmware fw(Variant::A);
            fw.poke(Memory::Params, 0, {0x09});
            Bytes bytes = encodeFirmwareState(fw);
            // Byte 20 is parameter 8, since the parameters start at 12. The flip breaks the
            // checksum of an otherwise complete state.
            bytes[20] ^= 0xFF;
            writeFile(path, bytes);
        }
        SimKeyboard kb(Variant::A, "A");
        // Three values tell the outcomes apart: 0x0B would mean that loadState() left the memory
        // alone, 0x09 that it took the damaged file, and 0x01 is the factory state. The poke comes
        // before setStateFile(), so it is not saved to the path.
        kb.withFirmware([](KeyboardFirmware& fw) { fw.poke(Memory::Params, 0, {0x0B}); });
        kb.setStateFile(path);
        EXPECT_FALSE(kb.loadState());
        EXPECT_EQ(kb.firmware().memory(Memory::Params), factory.memory(Memory::Params));
        kb.setStateFile({});  // leave the file as it is
    }
}

// Records what the emulated keyboard reports for the length of a test.
class ProblemRecorder {
  public:
    ProblemRecorder() {
        // The reporter is shared by the whole process and captures this, so the recorder must stay
        // where it was built. The destructor puts the previous reporter back; nested recorders
        // must therefore end in reverse order.
        previous_ = platform::setFileProblemReporter(
            [this](const std::string& text) { texts_.push_back(text); });
    }
    ~ProblemRecorder() { platform::setFileProblemReporter(previous_); }
    bool saw(const std::string& part) const {
        for (const std::string& t : texts_) {
            if (t.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

  private:
    platform::FileProblemReporter previous_;
    std::vector<std::string> texts_;
};

// A bracket that writes one key map byte: what `apply` does, in small.
void writeKeymapByte(platform::HidHandle& h, uint16_t offset, uint8_t value) {
    Frame64 out{};
    // A failed ASSERT returns from this helper only. The remaining commands are skipped, but the
    // calling test runs on with the failure recorded.
    ASSERT_TRUE(exchange(h, request(0x01, 0, 0), out));
    ASSERT_TRUE(exchange(h, request(0x08, 1, offset, {value}), out));
    ASSERT_TRUE(exchange(h, request(0x02, 0, 0), out));
}

// A state file that is there but cannot be read is never written over: the
// keyboard starts from its factory state, says so, and keeps changes in memory.
TEST(FirmwareStateFile, AnUnreadableStateFileIsNeverWrittenOver) {
    TempDir dir;
    struct Case {
        const char* what;
        std::function<void(const std::string&)> plant;
    };
    const std::vector<Case> cases = {
        {"damaged",
         [](const std::string& p) {
             Bytes bytes = encodeFirmwareState(KeyboardFirmware(Variant::A));
             bytes[20] ^= 0xFF;
             writeFile(p, bytes);
         }},
        {"another model's",
         [](const std::string& p) {
             // Intact but for model B, while the test opens it as model A.
             writeFile(p, encodeFirmwareState(KeyboardFirmware(Variant::B)));
         }},
        {"FIFO", [](const std::string& p) { qm::test::plantHostile(qm::test::Hostile::Fifo, p); }},
        {"folder",
         [](const std::string& p) { qm::test::plantHostile(qm::test::Hostile::Folder, p); }},
        {"link to /dev/zero",
         [](const std::string& p) { qm::test::plantHostile(qm::test::Hostile::LinkToDevZero, p); }},
        {"200 MB file",
         [](const std::string& p) { qm::test::plantHostile(qm::test::Hostile::Oversized, p); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProblemRecorder problems;
        const std::string path = dir.file("demo-" + std::to_string(n++) + ".state");
        c.plant(path);
        // symlink_status does not follow links, so the link to /dev/zero is seen as a link. The
        // size is taken for regular files only, as the other kinds have no meaningful one.
        const auto typeBefore = std::filesystem::symlink_status(path).type();
        const auto sizeBefore = typeBefore == std::filesystem::file_type::regular
                                    ? std::filesystem::file_size(path)
                                    : 0;
        // Opening a FIFO can block and /dev/zero never ends, so a time limit turns a hang into a
        // failed test.
        ASSERT_TRUE(qm::test::finishesWithin(
            [&] {
                auto bus = SimBackend::createDemo(Variant::A, path);
                auto kb = bus->keyboard("A");
                EXPECT_EQ(kb->firmware().memory(Memory::Params),
                          KeyboardFirmware(Variant::A).memory(Memory::Params));
                auto h = openCommand(*bus, *kb);
                writeKeymapByte(*h, 7, 0x42);
                EXPECT_EQ(kb->firmware().memory(Memory::Keymaps)[7], 0x42) << "kept in memory";
                EXPECT_TRUE(kb->stateSaveFailed());
            },
            std::chrono::seconds(20), path));
        // A save by rename would have left a regular file in place of the FIFO, folder or link.
        EXPECT_EQ(std::filesystem::symlink_status(path).type(), typeBefore);
        if (typeBefore == std::filesystem::file_type::regular) {
            EXPECT_EQ(std::filesystem::file_size(path), sizeBefore);
        }
        EXPECT_TRUE(problems.saw(path)) << "the user is told";
        EXPECT_TRUE(problems.saw("not write over") || problems.saw("not written over"));
    }
}

// Two programs on the emulated keyboard at once (two processes, as `quillmap
// --demo` and `quillmap-cli --demo` are) see one keyboard: each one's
// changes survive the other's, however their transfers fall.
TEST(FirmwareStateFile, TwoProcessesShareOneKeyboardAndLoseNothing) {
    TempDir dir;
    const std::string path = dir.file("shared.state");
    constexpr int kRounds = 40;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // The fork comes before any bus exists, so each process builds its own keyboard and they have
    // only the file in common.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        // 0 means that all rounds went through, 2 that an exchange failed. The inner block
        // destroys the keyboard before _exit, which runs no destructors; so the child neither
        // removes the parent's temporary folder nor goes on with the other tests.
        int status = 1;
        {
            auto bus = SimBackend::createDemo(Variant::A, path);
            auto kb = bus->keyboard("A");
            kb->setReportDelay(std::chrono::microseconds(0));
            auto h = openCommand(*bus, *kb);
            char go = 1;
            // Tells the parent that the child's keyboard is open, so that the two loops can
            // overlap.
            [[maybe_unused]] auto w = ::write(ready[1], &go, 1);
            bool ok = true;
            Frame64 out{};
            for (int i = 0; i < kRounds && ok; ++i) {
                // "apply": a bracket writing key map bytes
                ok = exchange(*h, request(0x01, 0, 0), out) &&
                     exchange(*h, request(0x08, 1, static_cast<uint16_t>(i), {0xA0}), out) &&
                     exchange(*h, request(0x02, 0, 0), out);
            }
            status = ok ? 0 : 2;
        }
        ::_exit(status);
    }
    ::close(ready[1]);
    auto bus = SimBackend::createDemo(Variant::A, path);
    auto kb = bus->keyboard("A");
    kb->setReportDelay(std::chrono::microseconds(0));
    auto h = openCommand(*bus, *kb);
    char go = 0;
    // The parent has closed its own write end, so if the child dies early this returns 0 and fails
    // instead of waiting for ever.
    ASSERT_EQ(::read(ready[0], &go, 1), 1);
    ::close(ready[0]);
    Frame64 out{};
    for (int i = 0; i < kRounds; ++i) {
        // "profile N" and a lighting change: writes outside a bracket
        ASSERT_TRUE(exchange(*h, request(0x03, 44, 0), out));
        Bytes info = payloadOf(out, 44);
        // The block was just read back and only the profile byte is changed. The profile goes 0,
        // 1, 2, 0 and so on; round 39 leaves 39 % 3 = 0.
        info[10] = static_cast<uint8_t>(i % 3);
        ASSERT_TRUE(exchange(*h, request(0x04, 44, 0, info), out));
        ASSERT_TRUE(exchange(*h, request(0x06, 1, static_cast<uint16_t>(i), {0x5A}), out));
    }
    int status = 0;
    // The child must have finished before the file is loaded, or its last brackets could be
    // absent.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    KeyboardFirmware fw(Variant::A);
    ASSERT_TRUE(loadFirmwareState(fw, path));
    EXPECT_EQ(fw.activeProfile(), (kRounds - 1) % 3);
    for (int i = 0; i < kRounds; ++i) {
        // The child wrote only key map bytes and the parent only parameters and the profile. A
        // process that saved its own outdated copy of all memories would wipe out some of the
        // other's bytes.
        EXPECT_EQ(fw.memory(Memory::Keymaps)[static_cast<size_t>(i)], 0xA0) << "key map byte " << i;
        EXPECT_EQ(fw.memory(Memory::Params)[static_cast<size_t>(i)], 0x5A) << "parameter " << i;
    }
    // This process's keyboard sees the other's changes at its next transfer.
    ASSERT_TRUE(exchange(*h, request(0x07, 4, 0), out));
    EXPECT_EQ(payloadOf(out, 4), (Bytes{0xA0, 0xA0, 0xA0, 0xA0}));
}

// A save that fails (a full disk, here a tmpfs of four pages, or an injected
// write failure) leaves the old file whole and is reported.
TEST(FirmwareStateFile, AFailedSaveIsReportedAndLeavesTheOldFile) {
    // One state of model A takes 11016 bytes, three pages of 4096. The first save fits on the four
    // pages, but the temporary file of the next one does not fit beside it.
    qm::test::SmallDisk disk(16);
    TempDir dir;
    struct Case {
        const char* what;
        std::string folder;
        bool injected;
    };
    // The injected row runs on every machine; the full-disk row is added only where such a disk
    // can be set up.
    std::vector<Case> cases = {{"an injected write failure", dir.file(""), true}};
    if (disk.available()) {
        cases.push_back({"a full disk", disk.path(), false});
    } else {
        std::cout << "[ SKIPPED  ] the full-disk row: " << disk.whyNot() << '\n';
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProblemRecorder problems;
        const std::string path = c.folder + "/full.state";
        KeyboardFirmware first(Variant::A);
        first.poke(Memory::Params, 0, {0x11});
        ASSERT_TRUE(saveFirmwareState(first, path));
        const Bytes before = encodeFirmwareState(first);
        {
            auto bus = SimBackend::createDemo(Variant::A, path);
            auto kb = bus->keyboard("A");
            if (c.injected) {
                // The hook returns the error for a step, or 0 to let it go on. It is set after the
                // first save and the start of the keyboard, so only the save at the end of the
                // bracket meets it.
                platform::setAtomicWriteFaultHook([](platform::AtomicWriteStep step) {
                    return step == platform::AtomicWriteStep::Write ? ENOSPC : 0;
                });
            }
            auto h = openCommand(*bus, *kb);
            writeKeymapByte(*h, 3, 0x33);
            // The hook outlives this block unless it is cleared, and would then make later saves
            // fail as well.
            platform::setAtomicWriteFaultHook({});
            EXPECT_TRUE(kb->stateSaveFailed());
        }
        KeyboardFirmware fw(Variant::A);
        ASSERT_TRUE(loadFirmwareState(fw, path));
        // Encoding the loaded state again must give the same bytes as before the bracket, so the
        // 0x33 held in memory did not reach the file.
        EXPECT_EQ(encodeFirmwareState(fw), before) << "the old file stays whole";
        EXPECT_TRUE(problems.saw("No space left on device")) << "reported";
    }
}

}  // namespace
}  // namespace qm::sim::test
