// quillmap-cli auto-switch: what it shows, what it writes into the settings
// file, and the usage errors, run as the program itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CliRunner.h"

namespace qm::testing {
namespace {

// Runs the auto-switch command again and again against one settings file and checks its output,
// its exit status and the exact bytes of the file. Each test has a CliRunner of its own, and the
// runs within a test build on what earlier runs wrote, so their order matters. The path built here
// must be the one the program itself uses.
std::string settingsFile(const CliRunner& cli) {
    return cli.folder() + "/config/Quillmap_Norvane/Vantorex M42RGB Mechanical Keyboard.ini";
}

// Reads in binary so that \r\n and \n stay distinct in the comparisons. A file that is missing
// reads as empty.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(AutoSwitchCli, EditsAreWrittenToTheSettingsFileAndShown) {
    CliRunner cli;
    CliResult r = cli.run({"auto-switch"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "automatic switching: off\ndefault profile: none\nno rules\n");
    EXPECT_FALSE(std::filesystem::exists(settingsFile(cli)));  // showing writes nothing

    // Adding the first rule also turns switching on, though no "on" was given.
    r = cli.run({"auto-switch", "add", "firefox", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "automatic switching: on\ndefault profile: none\nrule: 2 firefox\n");
    ASSERT_EQ(cli.run({"auto-switch", "add", "Steam Big Picture", "3"}).status, 0);
    ASSERT_EQ(cli.run({"auto-switch", "default", "1"}).status, 0);
    ASSERT_EQ(cli.run({"auto-switch", "off"}).status, 0);
    // A new file gets \r\n line ends. Enabled stands between the two rules because the first add
    // wrote it, and "off" later changed its value in place.
    EXPECT_EQ(readFile(settingsFile(cli)),
              "[AutoSwitch]\r\nRule.firefox=2\r\nEnabled=0\r\nRule.Steam Big Picture=3\r\n"
              "Default=1\r\n");

    ASSERT_EQ(cli.run({"auto-switch", "on"}).status, 0);
    // The rule was added as "firefox", so this shows that names match whatever their case.
    ASSERT_EQ(cli.run({"auto-switch", "remove", "FIREFOX"}).status, 0);
    r = cli.run({"auto-switch", "default", "none"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "automatic switching: on\ndefault profile: none\nrule: 3 Steam Big Picture\n");

    // The command is well formed but has nothing to remove, so the status is 1 and not the 2 of a
    // usage error.
    r = cli.run({"auto-switch", "remove", "firefox"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "error: there is no rule for 'firefox'\n");
}

TEST(AutoSwitchCli, UsageErrorsExitTwoAndChangeNothing) {
    CliRunner cli;
    // A valid rule comes first so that the file exists and has content that a wrong edit could
    // disturb.
    ASSERT_EQ(cli.run({"auto-switch", "add", "game", "1"}).status, 0);
    const std::string before = readFile(settingsFile(cli));
    // Profiles run from 1 to 3, so 4 and 0 fall just outside. "a=b" is refused because the equals
    // sign separates name and value in the settings file.
    const std::vector<std::vector<std::string>> cases = {
        {"auto-switch", "add", "game", "4"}, {"auto-switch", "add", "game", "0"},
        {"auto-switch", "add", "game"},      {"auto-switch", "add"},
        {"auto-switch", "add", "a=b", "1"},  {"auto-switch", "add", "game", "1", "extra"},
        {"auto-switch", "remove"},           {"auto-switch", "default"},
        {"auto-switch", "default", "leave"}, {"auto-switch", "on", "now"},
        {"auto-switch", "toggle"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const CliResult r = cli.run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("usage: quillmap-cli [options] auto-switch [ACTION]\n"),
                  std::string::npos)
            << r.err;
    }
    EXPECT_EQ(readFile(settingsFile(cli)), before);
}

TEST(AutoSwitchCli, BadLinesAreWarnedAboutAndLeftAlone) {
    CliRunner cli;
    // No run has made the folder yet, and an ofstream does not create directories.
    std::filesystem::create_directories(std::filesystem::path(settingsFile(cli)).parent_path());
    // Written with plain \n, unlike a file the program starts itself. Profile 7 makes the first
    // rule unreadable while the second is good.
    std::ofstream(settingsFile(cli), std::ios::binary)
        << "[AutoSwitch]\nEnabled=1\nRule.game=7\nRule.editor=2\n";
    CliResult r = cli.run({"auto-switch"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "automatic switching: on\ndefault profile: none\nrule: 2 editor\n");
    EXPECT_EQ(r.err, "warning: [AutoSwitch] 'Rule.game=7' left out: the profile is 1, 2 or 3\n");
    // The next edit keeps the line it cannot read.
    ASSERT_EQ(cli.run({"auto-switch", "add", "tool", "1"}).status, 0);
    // The unreadable line is still in its place, and the added line ends in \n like the rest of
    // the file.
    EXPECT_EQ(readFile(settingsFile(cli)),
              "[AutoSwitch]\nEnabled=1\nRule.game=7\nRule.editor=2\nRule.tool=1\n");
}

}  // namespace
}  // namespace qm::testing
