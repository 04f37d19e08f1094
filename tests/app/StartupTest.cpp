/*
 * Runs the start-up sequence and checks what each copy of the program decides: run on, hand over
 * to a running copy, or exit with a code. Small tests cover the switches, the message filter and
 * the event prefix. StartupTest calls runStartup inside this process, with made-up pids and a fake
 * /proc, so one test can play both copies. TwoCopiesTest starts real probe processes and reads the
 * lines they print. In both, a running copy must be listening and visible under /proc before
 * another start can find it, so the order of the set-up steps matters.
 */
#include "app/Startup.h"

#include "platform/ScratchFolder.h"
#include "platform/WindowTags.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <semaphore.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <thread>

// POSIX leaves this declaration to the program; TwoCopiesTest builds the environment of its probes
// from it.
extern char** environ;

namespace qm::app {
namespace {

using platform::CopyRequest;
using qm::test::ScratchFolder;

// Holds a zero byte and bytes above 0x7F, so a copy made as text or as a C string would not match.
// The space after \xFF also ends the hex escape, which would otherwise swallow the e of "end".
constexpr char kTemplateBytes[] = "[USER]\r\nKEY_001=1,2,3\r\n\0\x80\xFF end";
// The length is passed explicitly because construction from a plain pointer would stop at the
// embedded zero; minus 1 leaves out the literal's own terminator.
const std::string kTemplate(kTemplateBytes, sizeof kTemplateBytes - 1);

// A file that cannot be opened reads as an empty string, so a comparison with the template fails
// instead of throwing.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates missing parent folders first. The temporary stream is closed before chmod runs, so a
// script written here is complete and no longer open for writing when it is executed.
void writeFile(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    ::chmod(path.c_str(), mode);
}

// Polls every 10 ms for at most 5 s. The condition is tested before the clock, so one that already
// holds returns at once without sleeping.
template <typename Condition>
bool eventually(Condition condition) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The folder must hold exactly the files for profiles 0 to 2, each equal to the template byte for
// byte. The template itself is number 3 and must not turn up here.
void expectSeededUserFolder(const UserPaths& user) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(user.userFolder)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no defined order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"UserDengColor_0.userd", "UserDengColor_1.userd",
                                        "UserDengColor_2.userd"}),
              names);
    for (int profile = 0; profile < 3; ++profile) {
        EXPECT_EQ(kTemplate, readFile(user.colourFile(profile))) << profile;
    }
}

// Records what the channel hands over.
struct Recorder {
    // Guards seen, which the handler fills from the channel's thread while the test body reads it.
    std::mutex mutex;
    std::vector<CopyRequest> seen;

    // Answers 1, the reply that tells the sending copy its request was taken.
    platform::CopyHandler handler() {
        return [this](const CopyRequest& request) -> intptr_t {
            std::lock_guard<std::mutex> lock(mutex);
            seen.push_back(request);
            return 1;
        };
    }
    // Returns a copy made under the lock, so the caller can look through it while further requests
    // arrive.
    std::vector<CopyRequest> requests() {
        std::lock_guard<std::mutex> lock(mutex);
        return seen;
    }
};

TEST(CommandLine, SwitchesInAnyLetterCaseOthersHandedBackInOrder) {
    struct Case {
        std::vector<std::string> arguments;
        bool kill;
        bool startHidden;
        std::vector<std::string> others;
    };
    // Both the slash and the double dash introduce a switch. The last row holds near misses, such
    // as a longer word, a shorter word, no prefix and a single dash; these must come back
    // untouched and in order.
    const Case cases[] = {
        {{}, false, false, {}},
        {{"/Kill"}, true, false, {}},
        {{"/kill"}, true, false, {}},
        {{"/KILL"}, true, false, {}},
        {{"--Kill"}, true, false, {}},
        {{"/Start"}, false, true, {}},
        {{"/START"}, false, true, {}},
        {{"/sTaRt"}, false, true, {}},
        {{"--start"}, false, true, {}},
        {{"/Kill", "/Start"}, true, true, {}},
        {{"--demo=A", "/start", "--open", "x.qmp"}, false, true, {"--demo=A", "--open", "x.qmp"}},
        {{"/Killer", "Kill", "-kill", "/Star"},
         false,
         false,
         {"/Killer", "Kill", "-kill", "/Star"}},
    };
    for (const Case& c : cases) {
        CommandLine line = parseCommandLine(c.arguments);
        std::string name = c.arguments.empty() ? "(none)" : c.arguments.front();
        EXPECT_EQ(c.kill, line.kill) << name;
        EXPECT_EQ(c.startHidden, line.startHidden) << name;
        EXPECT_EQ(c.others, line.otherArguments) << name;
    }
    // The argc/argv form skips the program name: of three entries, /START sets a flag and only
    // --demo is left over.
    const char* argv[] = {"/usr/bin/quillmap", "/START", "--demo"};
    CommandLine line = parseCommandLine(3, argv);
    EXPECT_TRUE(line.startHidden);
    EXPECT_EQ(std::vector<std::string>{"--demo"}, line.otherArguments);
}

TEST(CopyMessages, OnlyOpenAndKillWithTheirOwnTagsGetThrough) {
    struct Case {
        uint32_t message;
        uint64_t wParam;
        CopyCommand expected;
    };
    // A message gets through only together with its own tag. The row that adds 1ull << 32 has the
    // right low 32 bits, so a check that cut wParam down to 32 bits would wrongly let it pass.
    const Case cases[] = {
        {platform::kMsgOpen, platform::kOpenTag, CopyCommand::Open},
        {platform::kMsgKill, platform::kKillTag, CopyCommand::Kill},
        {platform::kMsgOpen, platform::kKillTag, CopyCommand::None},
        {platform::kMsgKill, platform::kOpenTag, CopyCommand::None},
        {platform::kMsgOpen, 0, CopyCommand::None},
        {platform::kMsgKill, platform::kKillTag + (1ull << 32), CopyCommand::None},
        // Numbers that are no request between copies, with tags of their own.
        {0x5452, 0x514D5046, CopyCommand::None},
        {0x5041, 0x514D4C47, CopyCommand::None},
    };
    int acted = 0;
    // 7 differs from the 0 of a refusal, so the reply proves that the callback's own result is
    // passed back.
    platform::CopyHandler handler = copyMessageHandler([&](CopyCommand) -> intptr_t {
        ++acted;
        return 7;
    });
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, classifyCopyMessage(c.message, c.wParam))
            << std::hex << c.message << " " << c.wParam;
        // The counter must rise by one for an accepted row and stay put for a refused one, which
        // shows that a refusal does not reach the callback.
        int before = acted;
        intptr_t reply = handler(CopyRequest{c.message, c.wParam, 0});
        bool passed = c.expected != CopyCommand::None;
        EXPECT_EQ(passed ? 7 : 0, reply);
        EXPECT_EQ(passed ? before + 1 : before, acted);
    }
}

// A keyboard event reaches only its own handler, with a known value and its own
// tag; without that handler (a copy that is no demo copy) it is refused.
TEST(CopyMessages, KeyboardEventsReachOnlyTheirOwnHandler) {
    struct Case {
        uint64_t wParam;
        int64_t lParam;
        std::optional<DemoKeyboardEvent> expected;
    };
    // The values 1 to 4 are known, and 0 and 5 test both edges of that range. The last row pairs a
    // known value with the kill tag and must be refused as well.
    const Case cases[] = {
        {platform::kKeyboardEventTag, 1, DemoKeyboardEvent::LightingChanged},
        {platform::kKeyboardEventTag, 2, DemoKeyboardEvent::FactoryReset},
        {platform::kKeyboardEventTag, 3, DemoKeyboardEvent::Unplug},
        {platform::kKeyboardEventTag, 4, DemoKeyboardEvent::Replug},
        {platform::kKeyboardEventTag, 0, std::nullopt},
        {platform::kKeyboardEventTag, 5, std::nullopt},
        {platform::kKillTag, 2, std::nullopt},
    };
    int acted = 0;
    std::vector<DemoKeyboardEvent> events;
    // Has both callbacks, while plain below has only the one for commands. The two share acted,
    // which must still be 0 at the end because no keyboard event may reach the command callback.
    platform::CopyHandler demo = copyMessageHandler(
        [&](CopyCommand) -> intptr_t {
            ++acted;
            return 1;
        },
        [&](DemoKeyboardEvent e) -> intptr_t {
            events.push_back(e);
            return 1;
        });
    platform::CopyHandler plain = copyMessageHandler([&](CopyCommand) -> intptr_t {
        ++acted;
        return 1;
    });
    for (const Case& c : cases) {
        // Emptied for each row so that the comparison below sees just this row's event, or none.
        events.clear();
        const CopyRequest request{platform::kMsgKeyboardEvent, c.wParam, c.lParam};
        EXPECT_EQ(demo(request), c.expected ? 1 : 0) << c.lParam;
        EXPECT_EQ(events, c.expected ? std::vector<DemoKeyboardEvent>{*c.expected}
                                     : std::vector<DemoKeyboardEvent>{});
        EXPECT_EQ(plain(request), 0) << c.lParam;
    }
    EXPECT_EQ(acted, 0);
    EXPECT_EQ(demoKeyboardEventNamed("factory-reset"), DemoKeyboardEvent::FactoryReset);
    // Unlike the command line switches, event names must match in letter case.
    EXPECT_EQ(demoKeyboardEventNamed("Factory-Reset"), std::nullopt);
}

TEST(WindowTags, AllDistinct) {
    // A request is recognised by its tag, so two equal values would let one kind pass for another.
    // The loops compare each pair once, six in all for these four values.
    const uint32_t values[] = {platform::kMainWindowMarker, platform::kOpenTag, platform::kKillTag,
                               platform::kKeyboardEventTag};
    for (size_t i = 0; i < std::size(values); ++i) {
        for (size_t j = i + 1; j < std::size(values); ++j) {
            EXPECT_NE(values[i], values[j]) << i << " " << j;
        }
    }
}

// One start-up in this process, with every outside thing pointed into a
// scratch folder and a /proc of our making.
class StartupTest : public testing::Test {
  protected:
    void SetUp() override {
        // Put beside the program path that environment() reports; the files of profiles 0 to 2 are
        // seeded from this one.
        writeFile(root_ / "app/Skins/UserDengColor_3.userd", kTemplate);
        // The mode is set afterwards because create_directories applies the umask, and this folder
        // must be open to its owner alone.
        std::filesystem::create_directories(root_ / "run");
        ::chmod((root_ / "run").c_str(), 0700);
        std::filesystem::create_directories(root_ / "proc");
    }

    // Two calls with different pids describe two copies that share every folder, which is how the
    // tests play a first and a second start in one process.
    StartupEnvironment environment(pid_t pid) {
        StartupEnvironment env;
        env.programPath = root_ / "app/quillmap";
        env.dataHome = root_ / "data";
        env.configHome = root_ / "config";
        platform::RuntimeFolder runtime;
        runtime.ok = true;
        runtime.path = root_ / "run/";
        env.runtime = runtime;
        env.procRoot = root_ / "proc";
        env.pid = pid;
        // The same uid that addProcess writes into the status file, so the made-up processes count
        // as this user's own.
        env.uid = ::getuid();
        // Named semaphores are visible to the whole system, so the real pid keeps test runs at the
        // same time from touching each other's events.
        env.eventPrefix = "QmStartupTest" + std::to_string(::getpid()) + "_";
        // Long enough that a slow machine does not look like a hung copy; a test that wants a
        // timeout lowers it.
        env.replyTimeoutMs = 5000;
        return env;
    }

    // Makes pid look like a running copy (or a namesake) in our /proc.
    void addProcess(pid_t pid, const std::string& exe) {
        std::string dir = root_ / ("proc/" + std::to_string(pid));
        std::filesystem::create_directories(dir);
        std::ofstream(dir + "/status")
            << "Name:\tquillmap\nUid:\t" << ::getuid() << "\t" << ::getuid() << "\t0\t0\n";
        // The link may dangle: nothing creates app/quillmap here, and only the path it points to
        // is of use.
        std::filesystem::create_symlink(exe, dir + "/exe");
    }

    ScratchFolder root_;
    // These pids exist only in the fake /proc. They also show up in the socket names, so the two
    // copies get different sockets in the shared run folder.
    static constexpr pid_t kFirst = 4100;
    static constexpr pid_t kSecond = 4200;
};

TEST_F(StartupTest, FirstCopyRunsWithLockChannelRegistryAndUserFolder) {
    writeFile(root_ / "app/KbDaemon", "#!/bin/sh\ntouch \"$(dirname \"$0\")/companion-ran\"\n",
              0755);
    StartupOutcome first = runStartup(parseCommandLine({"--demo=B"}), environment(kFirst));
    ASSERT_FALSE(first.exitNow);
    EXPECT_FALSE(first.startHidden);
    EXPECT_EQ(std::vector<std::string>{"--demo=B"}, first.otherArguments);
    EXPECT_TRUE(first.warnings.empty());
    // An ASSERT, because the next line dereferences the lock and a mere EXPECT would go on into a
    // null pointer.
    ASSERT_TRUE(first.lock);
    EXPECT_TRUE(first.lock->held());
    ASSERT_TRUE(first.channel);
    EXPECT_EQ(root_ / "run/quillmap-4100.sock", first.channel->path());
    ASSERT_TRUE(first.settings);
    EXPECT_TRUE(first.settings->registryKeyOpen());
    EXPECT_TRUE(std::filesystem::is_directory(root_ / "config/Vantorex M88-RGB Keyboard"));
    EXPECT_TRUE(first.companionStarted);
    // The companion is a process of its own and may finish after runStartup has returned, so the
    // test waits for its mark.
    EXPECT_TRUE(eventually([&] { return std::filesystem::exists(root_ / "app/companion-ran"); }));
    EXPECT_TRUE(first.userFolder.created);
    EXPECT_EQ(root_ / "data/Vantorex M88-RGB Keyboard", first.userPaths.userFolder);
    expectSeededUserFolder(first.userPaths);
}

TEST_F(StartupTest, MissingCompanionChangesNothing) {
    // SetUp writes no companion program, so none can be started here; the rest of the start-up
    // must go on as usual.
    StartupOutcome first = runStartup(parseCommandLine({}), environment(kFirst));
    ASSERT_FALSE(first.exitNow);
    EXPECT_FALSE(first.companionStarted);
    EXPECT_TRUE(first.channel);
}

TEST_F(StartupTest, SecondCopyHandsOverWithTheOpenTagAndExits) {
    StartupOutcome first = runStartup(parseCommandLine({}), environment(kFirst));
    ASSERT_TRUE(first.channel);
    Recorder recorder;
    // The first copy must be serving and have its /proc entry before the second start, which
    // otherwise would find nobody to hand over to.
    ASSERT_TRUE(first.channel->serve(recorder.handler()));
    addProcess(kFirst, root_ / "app/QuillMap");  // the name matches without regard to case

    // The second copy was given /start, yet the open request is sent all the same: the switch
    // matters only for a copy that goes on to run.
    StartupOutcome second = runStartup(parseCommandLine({"/start"}), environment(kSecond));
    EXPECT_TRUE(second.exitNow);
    EXPECT_EQ(0, second.exitCode);
    EXPECT_EQ(kFirst, second.signalledCopy);
    // A copy that hands over must come away with neither lock nor channel, since both belong to
    // the copy that keeps running.
    EXPECT_FALSE(second.channel);
    EXPECT_FALSE(second.lock);
    std::vector<CopyRequest> seen = recorder.requests();
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(platform::kMsgOpen, seen[0].message);
    EXPECT_EQ(platform::kOpenTag, seen[0].wParam);
    EXPECT_EQ(0, seen[0].lParam);
}

TEST_F(StartupTest, KillSendsTheKillTagEvenWithStartAndWaitsUntilTheCopyEnded) {
    StartupOutcome first = runStartup(parseCommandLine({}), environment(kFirst));
    addProcess(kFirst, root_ / "app/quillmap");
    // Like the program, the copy answers at once and ends afterwards.
    std::mutex mutex;
    // Signals from the handler to the ending thread that the request has arrived.
    std::condition_variable asked;
    std::vector<CopyRequest> seen;
    ASSERT_TRUE(first.channel->serve([&](const CopyRequest& request) -> intptr_t {
        std::lock_guard lock(mutex);
        seen.push_back(request);
        asked.notify_all();
        return 1;
    }));
    // Plays the end of the first copy by deleting its /proc entry once the request is in. The
    // predicate covers a request that comes before this thread starts to wait, when the
    // notification would be missed.
    std::thread ending([&] {
        std::unique_lock lock(mutex);
        asked.wait(lock, [&] { return !seen.empty(); });
        std::filesystem::remove_all(root_ / ("proc/" + std::to_string(kFirst)));
    });

    // With both switches given, kill wins. The call returns only after the /proc entry has gone,
    // and that is why the exit code is 0.
    StartupOutcome second = runStartup(parseCommandLine({"/START", "/kill"}), environment(kSecond));
    ending.join();
    EXPECT_TRUE(second.exitNow);
    EXPECT_EQ(0, second.exitCode);
    EXPECT_EQ(kFirst, second.signalledCopy);
    EXPECT_TRUE(second.warnings.empty());
    // The channel is still being served at this point, so seen is read under the same mutex the
    // handler takes.
    std::lock_guard lock(mutex);
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(platform::kMsgKill, seen[0].message);
    EXPECT_EQ(platform::kKillTag, seen[0].wParam);
}

// The copy answers (its channel thread lives on) but never ends: its display
// died and its window thread is gone. --kill gives up after its bound.
TEST_F(StartupTest, KillOfACopyThatTakesTheRequestButNeverEndsExitsWithOne) {
    StartupOutcome first = runStartup(parseCommandLine({}), environment(kFirst));
    Recorder recorder;
    ASSERT_TRUE(first.channel->serve(recorder.handler()));
    addProcess(kFirst, root_ / "app/quillmap");
    StartupEnvironment env = environment(kSecond);
    // Keeps the test short. The warning checked below says 1 s for these 300 ms, so part of a
    // second is shown as a whole one and not as 0.
    env.killWaitMs = 300;

    StartupOutcome second = runStartup(parseCommandLine({"--kill"}), env);
    EXPECT_TRUE(second.exitNow);
    EXPECT_EQ(1, second.exitCode);
    EXPECT_EQ(kFirst, second.signalledCopy);
    // The request must be sent once and not repeated while the second copy waits for the end.
    EXPECT_EQ(1u, recorder.requests().size());
    ASSERT_EQ(1u, second.warnings.size());
    EXPECT_EQ(
        "the running copy (process 4100) took the kill request but had not ended after 1 s "
        "(it may hang); end it with kill 4100",
        second.warnings[0]);
    EXPECT_FALSE(second.lock);
    EXPECT_FALSE(second.channel);
}

// --keyboard-event only talks to the running copy: 0 when it took the event,
// 1 when it refused (no demo copy), 2 for an unknown name, which is not sent.
TEST_F(StartupTest, KeyboardEventIsHandedToTheRunningCopyOnly) {
    StartupOutcome first = runStartup(parseCommandLine({"--demo"}), environment(kFirst));
    ASSERT_TRUE(first.channel);
    // Atomic because the loop below changes it while the handler reads it on the channel's thread.
    std::atomic<int> reply{1};
    std::vector<CopyRequest> seen;
    std::mutex mutex;
    ASSERT_TRUE(first.channel->serve([&](const CopyRequest& request) -> intptr_t {
        std::lock_guard lock(mutex);
        seen.push_back(request);
        return reply.load();
    }));
    addProcess(kFirst, root_ / "app/quillmap");

    struct Case {
        const char* argument;
        int reply;
        int exitCode;
        int64_t sentValue;  // 0: nothing sent
    };
    // The exit code follows the reply: for unplug the value 3 is sent, the answer is 0 and the
    // code is 1. An unknown or empty name gives 2 without sending, so the reply in those rows
    // plays no part.
    const Case cases[] = {
        {"--keyboard-event=factory-reset", 1, 0, 2},
        {"--keyboard-event=lighting-changed", 1, 0, 1},
        {"--keyboard-event=unplug", 0, 1, 3},
        {"--keyboard-event=reboot", 1, 2, 0},
        {"--keyboard-event=", 1, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        {
            // The lock has to be released before runStartup, since the handler needs the same
            // mutex to answer; holding it would stall the request until the reply timeout.
            std::lock_guard lock(mutex);
            seen.clear();
        }
        reply = c.reply;
        // Even with --demo on the line, a keyboard event must not turn this start into a running
        // copy.
        StartupOutcome second =
            runStartup(parseCommandLine({"--demo", c.argument}), environment(kSecond));
        EXPECT_TRUE(second.exitNow);
        EXPECT_EQ(c.exitCode, second.exitCode);
        EXPECT_FALSE(second.lock);
        EXPECT_FALSE(second.channel);
        // Both kinds of failure must be explained by a warning, and success must stay silent.
        EXPECT_EQ(c.exitCode == 0, second.warnings.empty());
        std::lock_guard lock(mutex);
        if (c.sentValue == 0) {
            EXPECT_TRUE(seen.empty());
        } else {
            ASSERT_EQ(1u, seen.size());
            EXPECT_EQ(platform::kMsgKeyboardEvent, seen[0].message);
            EXPECT_EQ(platform::kKeyboardEventTag, seen[0].wParam);
            EXPECT_EQ(c.sentValue, seen[0].lParam);
        }
    }
}

TEST_F(StartupTest, KeyboardEventWithoutARunningCopyExitsWithOne) {
    // No process is added, so there is nobody to take the event. A plain start would now become
    // the first copy; this one must exit instead.
    StartupOutcome only =
        runStartup(parseCommandLine({"--keyboard-event=replug"}), environment(kFirst));
    EXPECT_TRUE(only.exitNow);
    EXPECT_EQ(1, only.exitCode);
    EXPECT_FALSE(only.lock);
    EXPECT_FALSE(only.channel);
}

TEST_F(StartupTest, KillAndStartWithNoCopyStartHidden) {
    // With nothing to kill, the start carries on as a normal first copy, and /Start still applies
    // to it.
    StartupOutcome only = runStartup(parseCommandLine({"/Kill", "/Start"}), environment(kFirst));
    EXPECT_FALSE(only.exitNow);
    EXPECT_TRUE(only.startHidden);
    EXPECT_TRUE(only.lock && only.lock->held());
    EXPECT_TRUE(only.channel);
    EXPECT_TRUE(only.warnings.empty());
}

TEST_F(StartupTest, KillWithOnlyANamesakeRunningStartsNormally) {
    addProcess(17, "/elsewhere/quillmap");  // same name, not our window
    StartupOutcome only = runStartup(parseCommandLine({"/Kill"}), environment(kFirst));
    EXPECT_FALSE(only.exitNow);
    // 0 means that no copy was signalled: the entry in /proc has the right name but no socket in
    // the run folder.
    EXPECT_EQ(0, only.signalledCopy);
    EXPECT_TRUE(only.lock && only.lock->held());
}

TEST_F(StartupTest, KillOfAHungCopyStillDoesNotRunBesideIt) {
    // The first copy holds the lock and listens but never answers.
    StartupOutcome first = runStartup(parseCommandLine({}), environment(kFirst));
    ASSERT_TRUE(first.channel);
    addProcess(kFirst, root_ / "app/quillmap");
    // 200 ms in place of 5000 makes the silent copy count as hung without holding up the test.
    StartupEnvironment env = environment(kSecond);
    env.replyTimeoutMs = 200;
    StartupOutcome second = runStartup(parseCommandLine({"/Kill"}), env);
    EXPECT_TRUE(second.exitNow);
    EXPECT_EQ(1, second.exitCode) << "no copy took the kill request";
    // The copy was found, but without an answer it does not count as signalled.
    EXPECT_EQ(0, second.signalledCopy);
    ASSERT_FALSE(second.warnings.empty());
    EXPECT_NE(second.warnings.back().find("no running copy took the kill request"),
              std::string::npos);
}

TEST_F(StartupTest, NamesakeWithoutOurChannelIsPassedOver) {
    StartupOutcome first = runStartup(parseCommandLine({}), environment(kFirst));
    Recorder recorder;
    ASSERT_TRUE(first.channel->serve(recorder.handler()));
    addProcess(17, "/elsewhere/quillmap");  // same name, lower pid, no socket
    addProcess(kFirst, root_ / "app/quillmap");

    // The search must go on past a process that has the name but no channel, so 4100 is signalled
    // and not 17.
    StartupOutcome second = runStartup(parseCommandLine({}), environment(kSecond));
    EXPECT_TRUE(second.exitNow);
    EXPECT_EQ(kFirst, second.signalledCopy);
    EXPECT_EQ(1u, recorder.requests().size());
}

TEST_F(StartupTest, LockHeldButNoCopyFoundRunsAsWell) {
    StartupOutcome first = runStartup(parseCommandLine({}), environment(kFirst));
    ASSERT_TRUE(first.lock->held());
    // The first copy holds the lock but has no /proc entry, so it cannot be found. The second
    // therefore runs beside it without the lock, on a socket named after its own pid.
    StartupOutcome second = runStartup(parseCommandLine({}), environment(kSecond));
    EXPECT_FALSE(second.exitNow);
    ASSERT_TRUE(second.lock);
    EXPECT_FALSE(second.lock->held());
    ASSERT_TRUE(second.channel);
    EXPECT_EQ(root_ / "run/quillmap-4200.sock", second.channel->path());
}

// A copy that was killed left its events; the next copy to take the lock
// clears them, a copy that runs beside a lock holder leaves them alone.
TEST_F(StartupTest, LeftoverEventsAreClearedOnlyByTheCopyThatTakesTheLock) {
    const StartupEnvironment env = environment(kFirst);
    // Creates an event under the name start-up will look for, with the same prefix, uid and
    // number. sem_close gives up only the handle; the name stays until it is unlinked, just as
    // after a copy that was killed.
    auto leave = [&env](int number) {
        std::string name = platform::NamedEvents::eventName(env.eventPrefix, env.uid, number);
        sem_t* handle = ::sem_open(name.c_str(), O_CREAT, 0600, 0);
        EXPECT_NE(SEM_FAILED, handle) << name;
        ::sem_close(handle);
        return name;
    };
    // Opening without O_CREAT fails when the name is gone, so the check itself does not create the
    // event.
    auto exists = [](const std::string& name) {
        sem_t* handle = ::sem_open(name.c_str(), 0);
        if (handle == SEM_FAILED) {
            return false;
        }
        ::sem_close(handle);
        return true;
    };
    const std::vector<std::string> left = {leave(1), leave(100), leave(212)};

    StartupOutcome first = runStartup(parseCommandLine({}), env);
    ASSERT_TRUE(first.lock && first.lock->held());
    // Counts just the three made above, as the prefix belongs to this test run.
    EXPECT_EQ(3, first.leftoverEventsRemoved);
    for (const std::string& name : left) {
        EXPECT_FALSE(exists(name)) << name;
    }

    // The first copy's own events now; a second copy that finds the lock held
    // and no copy to hand over to must not take them away.
    const std::string held = leave(7);
    // first is still alive here and keeps the lock, which is what denies it to the second copy.
    StartupOutcome second = runStartup(parseCommandLine({}), environment(kSecond));
    ASSERT_FALSE(second.exitNow);
    EXPECT_EQ(0, second.leftoverEventsRemoved);
    EXPECT_TRUE(exists(held));
    ::sem_unlink(held.c_str());
}

TEST(EventPrefix, FromTheEnvironmentOnlyWhenItIsAPlainName) {
    // The value becomes part of a semaphore name, where a slash inside is not allowed. The last
    // row consists of a letter and digits, so it is its length that gets it turned down.
    const struct {
        const char* value;
        std::string prefix;
    } cases[] = {
        {nullptr, "Quillmap_Event_"},
        {"", "Quillmap_Event_"},
        {"QmTest_42_", "QmTest_42_"},
        {"a/b", "Quillmap_Event_"},
        {"../x", "Quillmap_Event_"},
        {"with space", "Quillmap_Event_"},
        {"x12345678901234567890123456789012345678901234567890123456789012345", "Quillmap_Event_"},
    };
    for (const auto& c : cases) {
        // Streaming a null char pointer is undefined, so the unset case is printed as a word
        // instead.
        EXPECT_EQ(c.prefix, eventPrefixFrom(c.value)) << (c.value ? c.value : "(unset)");
    }
}

TEST_F(StartupTest, UnusableRuntimeFolderRunsWithoutTheOneCopyCheckAndSaysSo) {
    StartupEnvironment env = environment(kFirst);
    // Replaces the good folder from environment() with a failed one: no path, only a message. The
    // switches and the user folder must work regardless, and that message must come first among
    // the warnings, unchanged.
    env.runtime->ok = false;
    env.runtime->path.clear();
    env.runtime->message = "/tmp/quillmap-1000 exists but is not ours; refusing to use it";
    StartupOutcome outcome = runStartup(parseCommandLine({"/Start"}), env);
    EXPECT_FALSE(outcome.exitNow);
    EXPECT_TRUE(outcome.startHidden);
    EXPECT_FALSE(outcome.lock);
    EXPECT_FALSE(outcome.channel);
    ASSERT_FALSE(outcome.warnings.empty());
    EXPECT_EQ(env.runtime->message, outcome.warnings.front());
    EXPECT_TRUE(outcome.userFolder.created);
}

TEST_F(StartupTest, DeletedUserFolderIsRecreatedAtTheNextStart) {
    {
        // The inner block ends the first copy, and with it its lock and channel, before the same
        // pid starts again.
        StartupOutcome first = runStartup(parseCommandLine({}), environment(kFirst));
        ASSERT_TRUE(first.userFolder.created);
        // Changed contents make sure that the files checked at the end were seeded anew from the
        // template.
        writeFile(first.userPaths.colourFile(0), "changed by the user");
    }
    std::filesystem::remove_all(root_ / "data/Vantorex M88-RGB Keyboard");
    StartupOutcome again = runStartup(parseCommandLine({}), environment(kFirst));
    EXPECT_TRUE(again.userFolder.created);
    expectSeededUserFolder(again.userPaths);
}

// Two real processes: the probe runs the start-up sequence and prints what
// reaches it. Everything XDG points into this test's scratch folder.
class ProbeProcess {
  public:
    // Starts the probe with its standard output connected to a pipe. If the pipe or the spawn
    // fails, pid_ stays or becomes -1, and the test notices when the line it expects does not
    // arrive.
    ProbeProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& env) {
        int pipeFds[2];
        // Close-on-exec keeps these descriptors out of the probe, and out of other probes running
        // at the same time. The copy made by dup2 as standard output does not inherit the flag and
        // stays open.
        if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        // argv holds pointers into these strings, so they are all in place before the first
        // pointer is taken and live until the spawn returns.
        std::vector<std::string> argvStrings{QUILLMAP_STARTUP_PROBE};
        argvStrings.insert(argvStrings.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& s : argvStrings) {
            argv.push_back(s.data());
        }
        argv.push_back(nullptr);
        // A writable copy, because the spawn call wants char pointers that are not const.
        std::vector<std::string> envStrings = env;
        std::vector<char*> envp;
        for (std::string& s : envStrings) {
            envp.push_back(s.data());
        }
        envp.push_back(nullptr);
        // posix_spawn returns its error instead of setting errno and may leave pid_ undefined on
        // failure, hence the explicit -1.
        if (::posix_spawn(&pid_, QUILLMAP_STARTUP_PROBE, &actions, nullptr, argv.data(),
                          envp.data()) != 0) {
            pid_ = -1;
        }
        // The parent then closes its own write end. If it stayed open, nextLine would see no end
        // of file after the probe has gone and would wait for its full time.
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        out_ = pipeFds[0];
    }
    // Ends and reaps a probe that a failed test left running. Once exitCode has reaped it, the pid
    // may belong to another process and must not be signalled.
    ~ProbeProcess() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        if (out_ >= 0) {
            ::close(out_);
        }
    }
    // A copy would kill the same process and close the same descriptor a second time.
    ProbeProcess(const ProbeProcess&) = delete;
    ProbeProcess& operator=(const ProbeProcess&) = delete;

    pid_t pid() const { return pid_; }

    // The next line the probe prints, or "(nothing)" after five seconds.
    std::string nextLine() {
        // One deadline for the whole call, so output that trickles in without a newline cannot
        // extend the wait.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            // Looks in the buffer before waiting, as one read can bring several lines: from
            // "open\nkill\n" this call returns "open" and the next one "kill" without polling.
            size_t newline = buffer_.find('\n');
            if (newline != std::string::npos) {
                std::string line = buffer_.substr(0, newline);
                buffer_.erase(0, newline + 1);
                return line;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{out_, POLLIN, 0};
            // Waits only for the time still left. A timeout and a poll error both end as
            // "(nothing)".
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
                return "(nothing)";
            }
            char chunk[256];
            ssize_t n = ::read(out_, chunk, sizeof chunk);
            // 0 means the probe has closed its output; a last line without a newline is not
            // returned.
            if (n <= 0) {
                return "(nothing)";
            }
            buffer_.append(chunk, static_cast<size_t>(n));
        }
    }

    // The exit code, or -1 if the probe did not end within five seconds.
    int exitCode() {
        // Meant to be called once with success: the probe is reaped then, so a second call finds
        // no child and gives -1 after the full five seconds.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            pid_t done = ::waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                // Tells the destructor that the pid is no longer ours.
                exited_ = true;
                // Follows the shell's way of showing a signal: a probe ended by SIGKILL, number 9,
                // gives 137, which cannot be mistaken for a clean 0.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

  private:
    pid_t pid_ = -1;
    int out_ = -1;
    bool exited_ = false;
    // Output that was read but not yet handed out by nextLine.
    std::string buffer_;
};

class TwoCopiesTest : public testing::Test {
  protected:
    void SetUp() override {
        // The probe's stand-in program folder, with the colour template beside it.
        writeFile(root_ / "app/Skins/UserDengColor_3.userd", kTemplate);
        std::filesystem::create_directories(root_ / "run");
        ::chmod((root_ / "run").c_str(), 0700);
        // Passes on the environment without its XDG_ and HOME entries, which are set again below.
        // Leaving the old ones in would give duplicates, and which of them a program sees is not
        // defined.
        for (char** e = environ; *e != nullptr; ++e) {
            std::string entry = *e;
            if (entry.rfind("XDG_", 0) != 0 && entry.rfind("HOME=", 0) != 0) {
                env_.push_back(entry);
            }
        }
        // The slash binds tighter than the plus, so the path is joined first and the variable name
        // is then put in front.
        env_.push_back("XDG_RUNTIME_DIR=" + root_ / "run");
        env_.push_back("XDG_DATA_HOME=" + root_ / "data");
        env_.push_back("XDG_CONFIG_HOME=" + root_ / "config");
        env_.push_back("HOME=" + root_ / "home");
        // Gives all probes of this run one shared prefix that differs from other runs.
        env_.push_back("QUILLMAP_EVENT_PREFIX=QmTwoCopiesTest" + std::to_string(::getpid()) + "_");
        // Points into the scratch folder so that the template there is found, but keeps the
        // probe's real file name.
        env_.push_back("QUILLMAP_PROBE_PROGRAM_PATH=" + (root_ / "app/") +
                       std::filesystem::path(QUILLMAP_STARTUP_PROBE).filename().string());
    }

    std::unique_ptr<ProbeProcess> start(const std::vector<std::string>& arguments) {
        return std::make_unique<ProbeProcess>(arguments, env_);
    }

    // Starts the first copy and waits until it answers.
    std::unique_ptr<ProbeProcess> startFirst(const std::vector<std::string>& arguments = {}) {
        auto first = start(arguments);
        std::string ready = first->nextLine();
        // Only the start of the line is compared, as the lock and channel fields follow the pid.
        // Waiting for it ensures that the first copy is ready before a test starts another one.
        EXPECT_EQ(0u, ready.rfind("ready " + std::to_string(first->pid()), 0)) << ready;
        return first;
    }

    // Ends the first copy through a real second process. Lines it printed earlier must have been
    // read already, or the check for "kill" would meet one of those instead.
    void killFirst(ProbeProcess& first) {
        auto killer = start({"/Kill"});
        EXPECT_EQ("exit 0", killer->nextLine());
        EXPECT_EQ(0, killer->exitCode());
        EXPECT_EQ("kill", first.nextLine());
        EXPECT_EQ(0, first.exitCode());
    }

    ScratchFolder root_;
    std::vector<std::string> env_;
};

TEST_F(TwoCopiesTest, SecondCopyHandsOverAndExitsThenKillEndsTheFirst) {
    auto first = startFirst();
    auto second = start({});
    EXPECT_EQ("exit 0", second->nextLine());
    EXPECT_EQ(0, second->exitCode());
    EXPECT_EQ("open", first->nextLine());

    killFirst(*first);
    // A copy that ends on request must take its socket with it.
    EXPECT_FALSE(std::filesystem::exists(
        root_ / ("run/quillmap-" + std::to_string(first->pid()) + ".sock")));

    // With the first gone, the next start is a first copy again.
    auto third = startFirst();
    killFirst(*third);
}

TEST_F(TwoCopiesTest, WrongTagsAreIgnoredByTheRunningCopy) {
    auto first = startFirst();
    const CopyRequest wrong[] = {
        {platform::kMsgOpen, platform::kKillTag, 0},
        {platform::kMsgKill, platform::kOpenTag, 0},
        {platform::kMsgKill, 0, 0},
        {0x5452, 0x514D5046, 0},  // no request between copies
    };
    for (const CopyRequest& request : wrong) {
        // Sends straight to the socket, since a normal start would not produce such mismatched
        // pairs. Delivered says only that an answer came back; the 0 in it is the refusal.
        platform::CopySendResult result = platform::sendToCopy(
            root_ / "run", first->pid(), platform::kMainWindowMarker, request, 5000);
        ASSERT_EQ(platform::CopySendStatus::Delivered, result.status);
        EXPECT_EQ(0, result.reply);
        char expected[64];
        // The probe reports a refused message in hex without a prefix: the last row becomes
        // "ignored 5452 514d5046". The cast matches %llx on platforms where uint64_t is unsigned
        // long.
        std::snprintf(expected, sizeof expected, "ignored %x %llx", request.message,
                      static_cast<unsigned long long>(request.wParam));
        EXPECT_EQ(expected, first->nextLine());
    }
    // Still running and still listening.
    platform::CopySendResult open =
        platform::sendToCopy(root_ / "run", first->pid(), platform::kMainWindowMarker,
                             {platform::kMsgOpen, platform::kOpenTag, 0}, 5000);
    EXPECT_EQ(platform::CopySendStatus::Delivered, open.status);
    EXPECT_EQ(1, open.reply);
    EXPECT_EQ("open", first->nextLine());
    killFirst(*first);
}

TEST_F(TwoCopiesTest, KillAndStartWithNoCopyStartsHidden) {
    auto only = start({"/KILL", "/start"});
    std::string ready = only->nextLine();
    // The whole line is compared here, so besides being hidden the copy must hold the lock and
    // have its channel.
    EXPECT_EQ("ready " + std::to_string(only->pid()) + " hidden=1 lock=1 channel=1", ready);
    killFirst(*only);
}

TEST_F(TwoCopiesTest, DeletedUserFolderIsRecreatedWithThreeCopiesOfTheTemplate) {
    // Works out the paths in this process from the same data folder that the probes get through
    // XDG_DATA_HOME.
    UserPaths user = computeUserPaths(root_ / "data");
    auto first = startFirst();
    killFirst(*first);
    expectSeededUserFolder(user);

    // Deleted while no probe is running, so it has to be the next start that brings the folder
    // back.
    std::filesystem::remove_all(user.userFolder);
    auto again = startFirst();
    expectSeededUserFolder(user);
    killFirst(*again);
}

}  // namespace
}  // namespace qm::app
