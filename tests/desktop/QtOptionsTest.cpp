// Qt's own command-line options reach Qt; options nobody knows are named on
// stderr and ignored, as the Windows program ignored any other argument.
#include "RunningProgram.h"
#include "platform/ScratchFolder.h"

#include <gtest/gtest.h>
#include <csignal>

namespace qm::test {
namespace {

struct OptionsCase {
    const char* name;
    std::vector<std::string> arguments;
    bool platformFromArguments;  // QT_QPA_PLATFORM unset: only -platform can make it start
    const char* warning;         // expected on stderr, or nullptr for none
};

class QtOptions : public testing::TestWithParam<OptionsCase> {};

TEST_P(QtOptions, StartAndRunUntilEnded) {
    const OptionsCase& c = GetParam();
    ScratchFolder home;
    RunningProgram::Options options;
    options.arguments = {"--demo", "--start"};
    options.arguments.insert(options.arguments.end(), c.arguments.begin(), c.arguments.end());
    if (c.platformFromArguments) {
        options.environment["QT_QPA_PLATFORM"] = std::nullopt;
        options.environment["DISPLAY"] = std::nullopt;
        options.environment["WAYLAND_DISPLAY"] = std::nullopt;
    }
    RunningProgram program(QUILLMAP_GUI_PATH, home.path(), options);
    ASSERT_GT(program.pid(), 0);
    ASSERT_TRUE(program.waitUntilReady()) << program.errorOutput();
    ASSERT_EQ(0, ::kill(program.pid(), SIGTERM));
    const std::optional<int> status = program.waitForExit();
    ASSERT_TRUE(status.has_value());
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(0, WEXITSTATUS(*status)) << program.errorOutput();
    const std::string errors = program.errorOutput();
    if (c.warning != nullptr) {
        EXPECT_NE(std::string::npos, errors.find(c.warning)) << errors;
    } else {
        EXPECT_EQ(std::string::npos, errors.find("unknown option")) << errors;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, QtOptions,
    testing::Values(
        OptionsCase{"Platform", {"-platform", "offscreen"}, true, nullptr},
        OptionsCase{"PlatformTwoDashes", {"--platform", "offscreen"}, true, nullptr},
        OptionsCase{"Style", {"-style", "Fusion"}, false, nullptr},
        OptionsCase{"StyleJoined", {"-style=Fusion"}, false, nullptr},
        OptionsCase{"Display", {"-display", ":97"}, false, nullptr},
        OptionsCase{"Geometry", {"-geometry", "640x480+10+10"}, false, nullptr},
        // The value of a Qt option is Qt's, even when it looks like one of ours.
        OptionsCase{"ValueLikeAnOption", {"-qwindowtitle", "--frobnicate"}, false, nullptr},
        OptionsCase{
            "Unknown", {"--frobnicate", "-x"}, false, "unknown option '--frobnicate' ignored"},
        OptionsCase{"UnknownSingleDash", {"-x"}, false, "unknown option '-x' ignored"}),
    [](const testing::TestParamInfo<OptionsCase>& info) { return info.param.name; });

}  // namespace
}  // namespace qm::test
