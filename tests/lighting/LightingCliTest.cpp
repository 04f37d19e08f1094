// quillmap-cli's lighting commands on the demo keyboard: the frames written,
// in order and byte for byte, and what the commands print.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/CliRunner.h"
#include "tests/lighting/LightingSimSupport.h"

namespace qm::lighting {
namespace {

using qm::testing::CliResult;
using qm::testing::CliRunner;
using testing::bracket;
using testing::writeParams;

// Gives a frame the same text as a trace line, so expected and traced frames compare as plain
// strings. Byte n starts at character 2 + 3n, and no space follows the last byte, since one would
// make equal frames differ.
std::string hexLine(const sim::Frame& f) {
    static const char kHex[] = "0123456789abcdef";
    std::string line = "> ";
    for (size_t i = 0; i < f.size(); ++i) {
        line += kHex[f[i] >> 4];
        line += kHex[f[i] & 15];
        if (i + 1 != f.size())
            line += ' ';
    }
    return line;
}

// The frames written after the parameters were read: the read bracket's
// CMD_END, then whatever the command changed.
std::vector<std::string> writtenAfterRead(const CliResult& r) {
    std::vector<std::string> written;
    for (const auto& line : r.errLines()) {
        if (line.rfind("> ", 0) == 0)
            written.push_back(line);
    }
    size_t lastRead = 0;
    for (size_t i = 0; i < written.size(); ++i) {
        // Byte 3 holds the command and starts at character 2 + 3 * 3 = 11. The loop keeps the last
        // match, so after several reads the result starts behind the final one.
        if (written[i].substr(11, 2) == "05")
            lastRead = i;
    }
    return std::vector<std::string>(written.begin() + lastRead + 1, written.end());
}

std::vector<std::string> lines(const std::vector<sim::Frame>& frames) {
    std::vector<std::string> out;
    for (const auto& f : frames)
        out.push_back(hexLine(f));
    return out;
}

// The end frame closing the read comes first because writtenAfterRead keeps it too. With no
// brackets the result is that one frame, which is how a test states that nothing was written.
std::vector<std::string> afterRead(std::vector<std::vector<sim::Frame>> brackets) {
    std::vector<sim::Frame> all{testing::endFrame()};
    for (auto& b : brackets)
        all.insert(all.end(), b.begin(), b.end());
    return lines(all);
}

// Each option that changes something gets its own bracket, in command-line order. Offsets are
// absolute: profile 2 starts at 42, so brightness is 43 and the mode-17 colour 42 + 17 = 59. Speed
// position 2 is already set and yields no bracket. Mode 5 resends the multicolour flag at 46, and
// a colour clears that flag before writing its own bytes, so the final --multicolor has something
// to switch back on.
TEST(LightingCli, SetWritesEachChangeInTheOrderGiven) {
    CliRunner cli;
    CliResult r =
        cli.run({"--demo", "--trace",          "--", "lighting",       "set",  "--profile",
                 "2",      "--brightness",     "3",  "--mode",         "5",    "--color",
                 "1,2,3",  "--speed-position", "2",  "--mode17-color", "blue", "--direction",
                 "first",  "--multicolor",     "on"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The demo keyboard starts from the factory parameters: mode 1, brightness
    // 5, speed 3 (position 2), multicolour on.
    EXPECT_EQ(writtenAfterRead(r),
              afterRead({bracket({writeParams(43, {3})}),
                         bracket({writeParams(42, {5}), writeParams(46, {1})}),
                         bracket({writeParams(46, {0}), writeParams(47, {1, 2, 3})}),
                         bracket({writeParams(59, {3})}), bracket({writeParams(45, {0xFF})}),
                         bracket({writeParams(46, {1})})}));
    EXPECT_EQ(r.out,
              "brightness: 3\nmode: 5\ncolour: 1,2,3 (multicolour off)\n"
              "speed: position 2 (unchanged)\nmode-17 colour: blue\ndirection: first (not used "
              "by this mode)\nmulticolour: on\n");

    // The runner is reused on purpose: this read finds the values the first run left in the demo
    // keyboard.
    r = cli.run({"--demo", "--", "lighting", "--profile", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("profile: 2\n"), std::string::npos);
    EXPECT_NE(r.out.find("mode: 5\nbrightness: 3\nspeed: position 2 (value 3)\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("colour: 1,2,3\nmulticolour: on\nmode-17 colour: blue\n"),
              std::string::npos)
        << r.out;
}

// Profile 3 begins at 2 * 42 = 84 and the report rate is byte 15 of a block, hence 99. Without an
// index the command reads and prints the same line.
TEST(LightingCli, ReportRateGoesToTheProfilesBlock) {
    CliRunner cli;
    CliResult r = cli.run({"--demo", "--trace", "--", "report-rate", "--profile", "3", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(writtenAfterRead(r), afterRead({bracket({writeParams(99, {2})})}));
    EXPECT_EQ(r.out, "report rate: 2 (report3) in profile 3\n");
    r = cli.run({"--demo", "--", "report-rate", "--profile", "3"});
    EXPECT_EQ(r.out, "report rate: 2 (report3) in profile 3\n");
}

TEST(LightingCli, RefusesWhatThePanelWouldNotOffer) {
    CliRunner cli;
    // Brightness 1 is valid and comes first, yet it is not written either: the mode is checked
    // before the first change goes out.
    CliResult r = cli.run(
        {"--demo", "--trace", "--", "lighting", "set", "--brightness", "1", "--mode", "19"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(writtenAfterRead(r), afterRead({}));
    EXPECT_NE(r.err.find("does not offer lighting mode 19; nothing was changed"),
              std::string::npos);

    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Bad arguments end with status 2, a mode the keyboard lacks with status 1. Several limits are
    // tried one step outside: 6 for 0..5, 256 for a colour byte, profile 4 of 3.
    const Case cases[] = {
        {{"lighting", "set", "--brightness", "6"}, "--brightness takes 0..5, not '6'"},
        {{"lighting", "set", "--color", "1,2"}, "--color takes R,G,B"},
        {{"lighting", "set", "--color", "1,2,256"}, "--color takes R,G,B"},
        {{"lighting", "set", "--direction", "left"}, "--direction takes first or second"},
        {{"lighting", "set", "--mode17-color", "pink"}, "red, yellow, green or blue"},
        {{"lighting", "set"}, "nothing to change"},
        {{"lighting", "set", "--profile", "4", "--mode", "1"}, "the profile is 1, 2 or 3"},
        {{"report-rate", "4"}, "the index is 0..3, not '4'"},
        {{"lighting", "extra"}, "unexpected argument 'extra'"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"--demo", "--"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        r = cli.run(args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace qm::lighting
