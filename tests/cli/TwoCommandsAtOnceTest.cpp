// Two quillmap-cli commands on the emulated keyboard at once see one keyboard:
// `apply FILE` and `profile N` started together, round after round, both take
// effect, whichever way their transfers fall.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "sim/FirmwareStateFile.h"

namespace qm::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// A file that cannot be opened gives an empty vector and no error.
Bytes readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, so it is flushed and closed when the statement ends, before a command
// started next opens the file.
void writeBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// A profile file that disables one key slot of profile 1 (entry type 1).
Bytes disablingSlot(Bytes file, int slot) {
    // Entries are 16 bytes each and those of profile 1 start at byte 64: slot 20 lies at 64 + 20 *
    // 16 = 384, slot 21 at 400. The file must reach past that byte, as the index is not checked.
    const size_t at = 64 + static_cast<size_t>(slot) * 16;
    file[at] = 1;
    file[at + 1] = 0;
    return file;
}

// The emulated keyboard of a command ends with its process, so its state is loaded from the state
// file into a fresh firmware object here.
sim::KeyboardFirmware keyboardState(const CliRunner& cli) {
    sim::KeyboardFirmware fw(sim::Variant::A);
    sim::readFirmwareState(fw, cli.dataHome() + "/Vantorex M88-RGB Keyboard/DemoKeyboard_A.state");
    return fw;
}

TEST(TwoCommandsAtOnce, ApplyAndProfileSwitchBothTakeEffect) {
    CliRunner cli;
    const std::string base = cli.folder() + "/base.qmp";
    CliResult read = cli.run({"--demo", "read", base});
    ASSERT_EQ(read.status, 0) << read.err;
    const std::vector<std::string> files = {cli.folder() + "/x.qmp", cli.folder() + "/y.qmp"};
    writeBytes(files[0], disablingSlot(readBytes(base), 20));
    writeBytes(files[1], disablingSlot(readBytes(base), 21));

    // What each file makes of the keyboard's key maps, applied alone.
    std::vector<Bytes> keymaps;
    for (const std::string& file : files) {
        CliResult apply = cli.run({"--demo", "apply", file});
        ASSERT_EQ(apply.status, 0) << apply.err;
        keymaps.push_back(keyboardState(cli).memory(sim::Memory::Keymaps));
    }
    // Were the two key maps equal, the rounds below could not tell which file had been applied.
    ASSERT_NE(keymaps[0], keymaps[1]);

    constexpr int kRounds = 20;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The remainders by 2 and 3 run through all six pairs of file and profile in six rounds.
        // From one round to the next both values change, so a change that was lost leaves the
        // previous round's value behind and is noticed.
        const int file = round % 2;
        const int profile = round % 3 + 1;
        // Both commands must be started before either is waited for, or they would run one after
        // the other.
        auto apply = cli.start({"--demo", "apply", files[static_cast<size_t>(file)]}, "apply");
        auto switchTo = cli.start({"--demo", "profile", std::to_string(profile)}, "profile");
        const CliResult applied = cli.finish(apply);
        const CliResult switched = cli.finish(switchTo);
        ASSERT_EQ(applied.status, 0) << applied.err;
        ASSERT_EQ(switched.status, 0) << switched.err;
        const sim::KeyboardFirmware fw = keyboardState(cli);
        // The command line counts profiles from 1, the firmware from 0.
        EXPECT_EQ(fw.activeProfile(), profile - 1) << "the profile switch was lost";
        EXPECT_EQ(fw.memory(sim::Memory::Keymaps), keymaps[static_cast<size_t>(file)])
            << "the applied configuration was lost";
    }
    // A read-only command writes nothing.
    const std::string state = cli.dataHome() + "/Vantorex M88-RGB Keyboard/DemoKeyboard_A.state";
    struct stat before {};
    ASSERT_EQ(::stat(state.c_str(), &before), 0);
    ASSERT_EQ(cli.run({"--demo", "info"}).status, 0);
    struct stat after {};
    ASSERT_EQ(::stat(state.c_str(), &after), 0);
    // An unchanged inode number shows that the state file was not replaced by a newly written one.
    EXPECT_EQ(after.st_ino, before.st_ino);
}

}  // namespace
}  // namespace qm::testing
