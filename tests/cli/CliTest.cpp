// quillmap-cli end to end on the emulated keyboard: output, exit status, the
// --trace format and the demo keyboard's memory between runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "CliRunner.h"
#include "protocol/CommandFrame.h"
#include "sim/KeyboardVariant.h"

namespace qm::testing {
namespace {

// Builds the line from the model's own table: modes 1 and 2 would give "lighting modes: 1 2".
// to_string takes the uint8_t as an int, so a number is printed and not a character.
std::string modesLine(const sim::KeyboardVariant& v) {
    std::string line = "lighting modes:";
    for (uint8_t m : v.supportedModes) {
        line += " " + std::to_string(m);
    }
    return line;
}

// Builds the expected trace line for one frame; bytes must point to at least 64 readable bytes.
// Each byte gives its high digit, then its low one (0x2f gives "2f"), with no blank after the
// last, so a line has 2 + 64 * 3 - 1 = 193 characters.
std::string hexLine(char direction, const uint8_t* bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string line{direction, ' '};
    for (size_t i = 0; i < 64; ++i) {
        line += kHex[bytes[i] >> 4];
        line += kHex[bytes[i] & 15];
        if (i != 63) {
            line += ' ';
        }
    }
    return line;
}

struct InfoCase {
    const char* option;
    sim::Variant variant;
    const char* variantLine;
};

class CliInfo : public ::testing::TestWithParam<InfoCase> {};

// Only the variant line is spelled out in the case; the numbers come from the simulator's table
// for that model. The whole output is compared, so an added, missing or reordered line fails.
TEST_P(CliInfo, ShowsWhatTheKeyboardSays) {
    CliRunner cli;
    CliResult r = cli.run({GetParam().option, "info"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto& v = sim::keyboardVariant(GetParam().variant);
    std::string expected =
        std::string(GetParam().variantLine) + "\n" + "key count: " + std::to_string(v.keyCount) +
        "\n" + "image size: " + std::to_string(v.imageSize) + " bytes per profile\n" +
        "active profile: 1\n" + "macro capacity: " + std::to_string(v.macroCapacity()) +
        " bytes\n" + modesLine(v) + "\n";
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Models, CliInfo,
    ::testing::Values(InfoCase{"--demo", sim::Variant::A, "variant: A (0c45:5004)"},
                      InfoCase{"--demo=B", sim::Variant::B, "variant: B (320f:5000)"}));

TEST(Cli, TraceShowsEveryFrameAsOneHexLine) {
    CliRunner cli;
    CliResult r = cli.run({"--demo", "--trace", "profile"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "active profile: 1\n");
    auto lines = r.errLines();
    // Arrival: 7 chunks of the factory key matrix and the information block; then the
    // command's own read of the information block. Each a frame and its answer.
    ASSERT_EQ(lines.size(), 18u);
    // One byte and then 63 more with a blank before each make the 64 bytes of a frame; regex_match
    // also refuses anything before or after them.
    const std::regex format("[<>] [0-9a-f]{2}( [0-9a-f]{2}){63}");
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(std::regex_match(lines[i], format)) << lines[i];
        // Written and read frames must strictly alternate, so a frame that was sent twice would
        // show up here.
        EXPECT_EQ(lines[i][0], i % 2 == 0 ? '>' : '<') << i;
    }
    auto firstChunk = protocol::CommandFrame::build(0x0F, 56, 0);
    EXPECT_EQ(lines[0], hexLine('>', firstChunk.data()));
    auto readInfo = protocol::CommandFrame::build(0x03, 44, 0);
    EXPECT_EQ(lines[16], hexLine('>', readInfo.data()));
    // The literal start checks the frame without help from hexLine: 03 is the command given to
    // build, and 2c is the length 44.
    EXPECT_EQ(lines[16].substr(0, 17), "> 04 2f 00 03 2c ");
}

TEST(Cli, DemoKeyboardRemembersTheActiveProfileBetweenRuns) {
    // Both models run in the one data home of this runner. Each run is a process of its own, so
    // the profile can only survive in a file there.
    CliRunner cli;
    CliResult set = cli.run({"--demo=B", "profile", "3"});
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(set.out, "active profile: 3\n");
    EXPECT_TRUE(std::filesystem::is_directory(cli.dataHome() + "/Vantorex M88-RGB Keyboard"));

    CliResult get = cli.run({"--demo=B", "profile"});
    ASSERT_EQ(get.status, 0) << get.err;
    EXPECT_EQ(get.out, "active profile: 3\n");
    // Model A keeps its own memories.
    CliResult other = cli.run({"--demo=A", "profile"});
    EXPECT_EQ(other.out, "active profile: 1\n");
}

TEST(Cli, OptionsAfterTheCommandBelongToIt) {
    // The temporary runner lives until the end of this statement. Its folder is gone afterwards,
    // but the result holds its own copy of the output.
    CliResult set = CliRunner().run({"--demo", "lighting", "set", "--brightness", "2", "--trace"});
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(set.out, "brightness: 2\n");
    EXPECT_NE(set.err.find("> 04 "), std::string::npos);  // --trace still a global option
    // An option the command does not know is its usage error, not a global one.
    CliResult bad = CliRunner().run({"--demo", "info", "--json"});
    EXPECT_EQ(bad.status, 2);
}

struct UsageCase {
    std::vector<std::string> args;
    const char* errorText;
};

class CliUsage : public ::testing::TestWithParam<UsageCase> {};

// The error text is searched for and not compared whole, so other text may stand around it.
// Standard output must stay empty, as a script may be reading it.
TEST_P(CliUsage, ExitsWithTwoAndSaysWhy) {
    CliRunner cli;
    CliResult r = cli.run(GetParam().args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(GetParam().errorText), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Errors, CliUsage,
    ::testing::Values(UsageCase{{"--demo", "profile", "4"}, "the profile is 1, 2 or 3, not '4'"},
                      UsageCase{{"--demo", "profile", "0"}, "the profile is 1, 2 or 3"},
                      UsageCase{{"--demo", "profile", "1", "2"}, "at most one"},
                      UsageCase{{"--demo", "--colour", "info"}, "unknown option '--colour'"},
                      UsageCase{{"--demo=C", "info"}, "--demo takes A or B"},
                      UsageCase{{"--demo", "flash"}, "unknown command 'flash'"},
                      UsageCase{{"--demo"}, "no command given"},
                      UsageCase{{"--demo", "info", "extra"}, "no arguments expected"},
                      UsageCase{{"--demo", "show", "--json"}, "one FILE expected"},
                      UsageCase{{"--demo", "show", "a.qmp", "--json", "b.qmp"},
                                "one FILE expected"},
                      UsageCase{{"--demo", "import", "--dry-run"}, "one FILE expected"},
                      UsageCase{{"--demo", "import", "a.json", "b.json"}, "one FILE expected"}));

TEST(Cli, BootAsksAndDoesNothingWithoutYes) {
    CliRunner cli;
    // Without --yes the question finds only the end of input from /dev/null, which has to count as
    // a no. That gives status 1, apart from the 2 of a usage error.
    CliResult no = cli.run({"--demo", "--trace", "boot"});
    EXPECT_EQ(no.status, 1);
    EXPECT_NE(no.err.find("cancelled"), std::string::npos);
    // The trace is on, so a boot frame that was sent would be in err; its absence shows that the
    // keyboard was left alone.
    EXPECT_EQ(no.err.find("> 04 00 00 ee ee"), std::string::npos);

    CliResult yes = cli.run({"--demo", "--trace", "--yes", "boot"});
    EXPECT_EQ(yes.status, 0) << yes.err;
    // The initializer sets five bytes and the language zeroes the other 59, so the search below
    // pins down the whole frame and not just its start.
    uint8_t frame[64] = {0x04, 0x00, 0x00, 0xEE, 0xEE};
    EXPECT_NE(yes.err.find(hexLine('>', frame) + "\n"), std::string::npos);
}

TEST(Cli, DevicesExplainsEachInterface) {
    CliRunner cli;
    CliResult r = cli.run({"--demo", "devices"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The interface path and the verdict on the next line are matched as one string, so the
    // verdict must belong to this very interface.
    EXPECT_NE(r.out.find("sim:A#vid_0c45&pid_5004&mi_01\n    accepted as the command interface"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("sim:A#vid_0c45&pid_5004&mi_02\n    accepted as the event interface"),
              std::string::npos);
    EXPECT_NE(r.out.find("0c45:5000 is not a supported keyboard"), std::string::npos);
}

TEST(Cli, HelpListsEveryCommand) {
    CliRunner cli;
    CliResult r = cli.run({"--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* name : {"devices", "info", "profile [N]", "boot"}) {
        // The line feed and two blanks tie the name to the start of a help line; a mention within
        // some description does not count.
        EXPECT_NE(r.out.find(std::string("\n  ") + name), std::string::npos) << name;
    }
}

}  // namespace
}  // namespace qm::testing
