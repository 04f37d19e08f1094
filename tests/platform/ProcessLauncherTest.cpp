/*
 * Checks the launcher by starting real programs: system tools such as touch and sleep, and small
 * shell scripts written into a fresh ScratchFolder. A started child runs alongside the test, so
 * what it does (a file it makes, a /proc entry it loses) is polled for through eventually()
 * instead of being read at once. A refused start needs no waiting, because it shows in the
 * returned bool. Children that would sleep for 30 seconds are ended with SIGTERM by the test that
 * started them.
 */
#include "platform/ProcessLauncher.h"

#include "platform/InstanceLock.h"
#include "platform/ScratchFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace qm::platform {
namespace {

using qm::test::ScratchFolder;

// Waits up to five seconds for a condition that another process brings about.
template <typename Condition>
bool eventually(Condition condition) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The condition is tried before the clock is looked at, so one that already holds returns
    // without a sleep, and it is tried at least once.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool fileExists(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeScript(const std::string& path, const std::string& body) {
    // The temporary stream closes at the end of this statement. That matters because Linux refuses
    // to execute a file that is still open for writing.
    std::ofstream(path) << "#!/bin/sh\n" << body;
    ::chmod(path.c_str(), 0755);
}

TEST(ProcessLauncher, ArgumentsReachTheProgramAsTheyAreWithoutAShell) {
    ScratchFolder folder;
    // A shell would split this at the spaces and the semicolon, run $(id) and expand the star.
    // Only an argument passed on untouched gives one file with exactly this name.
    const std::string tricky = folder / "a b;touch injected $(id) *";
    ASSERT_TRUE(launchDetached("/usr/bin/touch", {tricky}));
    ASSERT_TRUE(eventually([&] { return fileExists(tricky); }));
    // Leaves time for further files to turn up before the entries are counted.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        ++entries;
    }
    EXPECT_EQ(1, entries);
}

TEST(ProcessLauncher, FailsWhenTheProgramCannotRun) {
    ScratchFolder folder;
    std::ofstream(folder / "plain") << "not a program\n";
    ::chmod((folder / "plain").c_str(), 0644);
    // Each of these is reported to the caller as false: no such file, a file with mode 0644 that
    // has no execute bit, and an empty program name.
    EXPECT_FALSE(launchDetached(folder / "missing", {}));
    EXPECT_FALSE(launchDetached(folder / "plain", {}));
    EXPECT_FALSE(launchDetached("", {}));
}

// The test itself never waits for the child, so the /proc entry can go away only if the launching
// side collects the exit status.
TEST(ProcessLauncher, ChildIsReapedAfterItEnds) {
    pid_t child = 0;
    ASSERT_TRUE(launchDetached("/bin/true", {}, {}, &child));
    ASSERT_GT(child, 0);
    // A zombie keeps its /proc entry; a reaped child loses it.
    EXPECT_TRUE(eventually([&] { return !fileExists("/proc/" + std::to_string(child)); }));
}

TEST(ProcessLauncher, ChildStartsInTheWorkingFolderInANewSession) {
    ScratchFolder folder;
    LaunchOptions options;
    options.workingFolder = folder.path();
    // Field 6 of /proc/<pid>/stat is the session id. Cutting at spaces finds it because the
    // program name in field 2 has no space here.
    writeScript(folder / "where", "pwd > \"$1\"; cut -d' ' -f6 /proc/$$/stat > \"$2\"\n");
    ASSERT_TRUE(launchDetached(folder / "where", {folder / "pwd", folder / "sid"}, options));
    // Waits for content, since the shell creates the file empty before cut writes to it. The
    // script writes pwd first, so that file is complete by then too.
    ASSERT_TRUE(eventually([&] { return !readFile(folder / "sid").empty(); }));
    std::string pwd = readFile(folder / "pwd");
    EXPECT_EQ(std::filesystem::canonical(folder.path()).string() + "\n", pwd);
    // stol drops the newline that cut leaves; without that the two strings would differ even for
    // the same session.
    EXPECT_NE(std::to_string(::getsid(0)), std::to_string(std::stol(readFile(folder / "sid"))));
}

TEST(ProcessLauncher, ChildDoesNotInheritTheInstanceLock) {
    ScratchFolder folder;
    InstanceLock lock;
    ASSERT_EQ(InstanceLock::State::Acquired, lock.acquire(folder.path()));
    pid_t child = 0;
    // The child outlives the release below, so a lock handle it had inherited could still hold the
    // folder when the second lock asks for it.
    ASSERT_TRUE(launchDetached("/bin/sleep", {"30"}, {}, &child));
    lock.release();
    InstanceLock next;
    EXPECT_EQ(InstanceLock::State::Acquired, next.acquire(folder.path()));
    ::kill(child, SIGTERM);
}

TEST(ProcessLauncher, OpenerGetsTheTargetAsOneArgumentNeverAsAnOption) {
    ScratchFolder folder;
    std::string opener = folder / "opener";
    // A '|' after each argument makes the boundaries visible: two arguments would give two bars.
    // The output is renamed into place when finished, so the polling test never reads a
    // half-written file.
    writeScript(opener,
                "printf '%s|' \"$@\" > \"$(dirname \"$0\")/args.tmp\"\n"
                "mv \"$(dirname \"$0\")/args.tmp\" \"$(dirname \"$0\")/args\"\n");
    struct Case {
        std::string target;
        std::string expected;
    };
    // Only the target that starts with a dash is changed: "--help" becomes "./--help", which an
    // opener takes for a path. The address with spaces and $(id) stays one argument.
    const Case cases[] = {
        {"https://example.com/a b?x=1&y=$(id)", "https://example.com/a b?x=1&y=$(id)|"},
        {"--help", "./--help|"},
        {"/tmp/index.html", "/tmp/index.html|"},
    };
    for (const Case& c : cases) {
        // The result of the previous case must go first, or the wait below would be satisfied by
        // it.
        std::filesystem::remove(folder / "args");
        ASSERT_TRUE(openWithDefaultApplication(c.target, opener)) << c.target;
        ASSERT_TRUE(eventually([&] { return fileExists(folder / "args"); })) << c.target;
        EXPECT_EQ(c.expected, readFile(folder / "args"));
    }
    EXPECT_FALSE(openWithDefaultApplication("", opener));
    EXPECT_FALSE(openWithDefaultApplication("x", folder / "no-opener"));
}

TEST(ProcessLauncher, CompanionStartsOnlyWhenItIsAnExecutableFile) {
    ScratchFolder folder;
    std::string companion = folder / "KbDaemon";
    EXPECT_FALSE(startCompanion(companion));

    // Folders normally carry execute bits too, so a check of the permission alone would accept
    // this one.
    std::filesystem::create_directories(folder / "KbDaemonFolder");
    EXPECT_FALSE(startCompanion(folder / "KbDaemonFolder"));

    writeScript(companion, "touch \"$(dirname \"$0\")/started\"\n");
    ::chmod(companion.c_str(), 0644);
    EXPECT_FALSE(startCompanion(companion));

    ::chmod(companion.c_str(), 0755);
    EXPECT_TRUE(startCompanion(companion));
    EXPECT_TRUE(eventually([&] { return fileExists(folder / "started"); }));
}

TEST(ProcessLauncher, TellsWhetherAProgramOfThatNameRuns) {
    pid_t child = 0;
    // Thirty seconds is well beyond the five that eventually() may poll, so the child is still
    // there whenever the name is looked up.
    ASSERT_TRUE(launchDetached("/bin/sleep", {"30"}, {}, &child));
    EXPECT_TRUE(eventually([] { return isProcessRunning("sleep"); }));
    EXPECT_FALSE(isProcessRunning("no-such-program-quillmap"));
    ::kill(child, SIGTERM);
}

}  // namespace
}  // namespace qm::platform
