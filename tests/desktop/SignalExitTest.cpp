// The way a session ends the program: a signal runs the exit path the tray's
// Exit runs, so the companion events and the copy channel are gone afterwards.
#include "RunningProgram.h"
#include "platform/ScratchFolder.h"

#include <gtest/gtest.h>
#include <csignal>
#include <cstring>
#include <filesystem>

namespace qm::test {
namespace {

struct SignalCase {
    const char* name;
    std::vector<int> sent;  // in this order
    bool hangupIgnored;     // started under nohup
    int endedBy;            // the signal the program names as the one it ends on
};

class SignalExit : public testing::TestWithParam<SignalCase> {};

TEST_P(SignalExit, RunsTheExitPathAndLeavesNothingBehind) {
    const SignalCase& c = GetParam();
    ScratchFolder home;
    RunningProgram::Options options;
    options.arguments = {"--demo", "--start"};
    options.hangupIgnored = c.hangupIgnored;
    RunningProgram program(QUILLMAP_GUI_PATH, home.path(), options);
    ASSERT_GT(program.pid(), 0);
    ASSERT_TRUE(program.waitUntilReady()) << program.errorOutput();
    const std::string socket =
        home / ("runtime/quillmap-" + std::to_string(program.pid()) + ".sock");
    ASSERT_TRUE(std::filesystem::exists(socket));

    for (int number : c.sent) {
        ASSERT_EQ(0, ::kill(program.pid(), number));
    }
    const std::optional<int> status = program.waitForExit();
    ASSERT_TRUE(status.has_value()) << "still running: " << program.errorOutput();
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(0, WEXITSTATUS(*status)) << program.errorOutput();
    EXPECT_NE(std::string::npos,
              program.errorOutput().find("exiting on SIG" + std::string(sigabbrev_np(c.endedBy))))
        << program.errorOutput();
    EXPECT_TRUE(semaphoresNamed(program.eventPrefix()).empty());
    EXPECT_FALSE(std::filesystem::exists(socket));
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SignalExit,
    testing::Values(SignalCase{"Term", {SIGTERM}, false, SIGTERM},
                    SignalCase{"Int", {SIGINT}, false, SIGINT},
                    SignalCase{"Hup", {SIGHUP}, false, SIGHUP},
                    // Under nohup a hangup is no reason to go; the next TERM is.
                    SignalCase{"HupUnderNohup", {SIGHUP, SIGTERM}, true, SIGTERM}),
    [](const testing::TestParamInfo<SignalCase>& info) { return info.param.name; });

}  // namespace
}  // namespace qm::test
