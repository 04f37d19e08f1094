// quillmap-cli --version prints the version the build declares, wherever the
// switch stands among the global options, and touches no keyboard.
#include <gtest/gtest.h>

#include <filesystem>

#include "CliRunner.h"

namespace qm::testing {
namespace {

const std::string kVersionLine = std::string("quillmap-cli ") + QUILLMAP_PROJECT_VERSION + "\n";

class CliVersion : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(CliVersion, PrintsTheProjectVersionAndExitsWithZero) {
    CliRunner cli;
    const CliResult r = cli.run(GetParam());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, kVersionLine);
    EXPECT_EQ(r.err, "");
    // Nothing ran: not even the emulated keyboard's memory was written.
    EXPECT_FALSE(std::filesystem::exists(cli.dataHome()));
}

INSTANTIATE_TEST_SUITE_P(Placements, CliVersion,
                         ::testing::Values(std::vector<std::string>{"--version"},
                                           std::vector<std::string>{"--demo", "--version"},
                                           std::vector<std::string>{"info", "--version"}));

TEST(CliVersionOption, AfterTheEndOfOptionsIsNoSwitch) {
    CliRunner cli;
    const CliResult r = cli.run({"--", "--version"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("unknown command '--version'"), std::string::npos) << r.err;
}

TEST(CliVersionOption, HelpNamesIt) {
    CliRunner cli;
    const CliResult r = cli.run({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\n  --version "), std::string::npos) << r.out;
}

}  // namespace
}  // namespace qm::testing
