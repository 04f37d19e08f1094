/*
 * Checks the search for running processes by name and the test for whether a process has ended.
 * Most of it works on a made-up /proc inside a ScratchFolder, where pids, owners and names can be
 * chosen freely, since the functions take the proc root as a parameter. The last two tests use the
 * real /proc with a child of their own, to show that the made-up layout matches the system.
 */
#include "platform/RunningCopy.h"

#include "platform/ProcessLauncher.h"
#include "platform/ScratchFolder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

namespace qm::platform {
namespace {

using qm::test::ScratchFolder;

// These ids exist only as text in the status files, so the tests need no such users. The owner has
// to come from the Uid line, because the folders belong to whoever runs the test.
constexpr uid_t kMe = 1000;
constexpr uid_t kOther = 1001;

// A /proc with just what the search reads: status (Uid line), the exe link and comm.
class FakeProc {
  public:
    // An empty exe makes no link, which stands for a process whose exe cannot be read; an empty
    // comm leaves that file out.
    void add(pid_t pid, uid_t uid, const std::string& exe, const std::string& comm = "") {
        std::string dir = root_ / std::to_string(pid);
        std::filesystem::create_directories(dir);
        std::ofstream(dir + "/status") << "Name:\tx\nUmask:\t0022\nState:\tS (sleeping)\n"
                                       << "Uid:\t" << uid << "\t" << uid << "\t" << uid << "\t"
                                       << uid << "\nGid:\t100\t100\t100\t100\n";
        if (!exe.empty()) {
            // The target need not exist: the link may dangle, because only its text matters.
            std::filesystem::create_symlink(exe, dir + "/exe");
        }
        if (!comm.empty()) {
            std::ofstream(dir + "/comm") << comm << "\n";
        }
    }
    // Looks for processes of kMe and leaves out the given pid, which plays the part of the caller.
    ProcessQuery query(pid_t self) const {
        ProcessQuery q;
        q.procRoot = root_.path();
        q.uid = kMe;
        q.excludePid = self;
        return q;
    }
    const ScratchFolder& root() const { return root_; }

  private:
    ScratchFolder root_;
};

TEST(RunningCopy, FindsOtherCopiesOfTheSameUserWithoutRegardToCase) {
    FakeProc proc;
    proc.add(300, kMe, "/usr/bin/QuillMap");          // other letter case
    proc.add(101, kOther, "/usr/bin/quillmap");       // another user's
    proc.add(102, kMe, "/usr/bin/quillmap");          // ourselves
    proc.add(250, kMe, "", "quillmap");               // exe unreadable: comm
    proc.add(120, kMe, "/opt/q/quillmap (deleted)");  // replaced while running
    proc.add(130, kMe, "/usr/bin/quillmapper");       // only a prefix
    proc.add(140, kMe, "/usr/bin/quillmap-cli");      // the command-line tool
    proc.add(150, kMe, "/quillmap/bin/editor");       // name in the folder only
    // The real /proc also holds entries that are not numbers; the search has to pass over them.
    std::filesystem::create_directories(proc.root() / "self");
    std::filesystem::create_directories(proc.root() / "160");  // vanished: no status

    // 300 matches despite its capitals, 250 through comm, and 120 once " (deleted)" is ignored.
    // They were added in another order, so the result must be sorted by pid.
    EXPECT_EQ((std::vector<pid_t>{120, 250, 300}), findProcessesNamed("quillmap", proc.query(102)));
    // With several matches the lowest pid is returned; 0 stands for none, as the next two lines
    // expect. An empty name matches nothing.
    EXPECT_EQ(120, findRunningCopy("QUILLMAP", proc.query(102)));
    EXPECT_EQ(0, findRunningCopy("editor2", proc.query(102)));
    EXPECT_EQ(0, findRunningCopy("", proc.query(102)));
}

TEST(RunningCopy, ShortenedCommMatchesOnlyWhenTheExeIsUnreadable) {
    FakeProc proc;
    const std::string longName = "quillmap_startup_probe";
    // Linux keeps at most 15 characters in comm, so the name arrives as "quillmap_startu" and has
    // to be compared in its shortened form.
    proc.add(200, kMe, "", longName.substr(0, 15));
    // Here the exe link can be read and gives a full name. That name differs from the one asked
    // for, so shortening must not be allowed for.
    proc.add(201, kMe, "/usr/bin/" + longName.substr(0, 15));
    EXPECT_EQ((std::vector<pid_t>{200}), findProcessesNamed(longName, proc.query(1)));
}

TEST(RunningCopy, NothingFoundWithoutAProcRoot) {
    ProcessQuery query;
    query.procRoot = "/nonexistent/proc";
    query.uid = kMe;
    EXPECT_EQ(0, findRunningCopy("quillmap", query));
}

TEST(RunningCopy, AProcessHasEndedWhenItsEntryIsGoneOrItIsAZombie) {
    ScratchFolder proc;
    struct Case {
        pid_t pid;
        const char* state;  // nullptr: no entry at all
        bool ended;
    };
    // Only Z and X count as ended. A process in disk sleep or stopped by a tracer does not
    // respond, but it still exists and may go on.
    const Case cases[] = {
        {10, "S (sleeping)", false},   {11, "R (running)", false},
        {12, "D (disk sleep)", false}, {13, "t (tracing stop)", false},
        {14, "Z (zombie)", true},      {15, "X (dead)", true},
        {16, nullptr, true},
    };
    for (const Case& c : cases) {
        if (c.state != nullptr) {
            std::filesystem::create_directories(proc / std::to_string(c.pid));
            std::ofstream(proc / (std::to_string(c.pid) + "/status"))
                << "Name:\tquillmap\nUmask:\t0022\nState:\t" << c.state << "\nUid:\t1000\n";
        }
        EXPECT_EQ(c.ended, processEnded(proc.path(), c.pid)) << (c.state ? c.state : "no entry");
    }
}

TEST(RunningCopy, AChildThatExitedButIsNotReapedHasEndedInTheRealProc) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child only waits to be killed. Should pause() return, _exit ends it without running the
    // test program's own exit handlers a second time.
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    EXPECT_FALSE(processEnded("/proc", child));
    ::kill(child, SIGKILL);
    // Blocks until the child is a zombie, and leaves it one.
    siginfo_t info{};
    ASSERT_EQ(0, ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT));
    EXPECT_TRUE(processEnded("/proc", child));
    ::waitpid(child, nullptr, 0);
    // waitpid has collected the child, so this covers the missing entry, while the check before it
    // covered the zombie.
    EXPECT_TRUE(processEnded("/proc", child));
}

TEST(RunningCopy, FindsAChildOfOursInTheRealProc) {
    pid_t child = 0;
    ASSERT_TRUE(launchDetached("/bin/sleep", {"30"}, {}, &child));
    ASSERT_GT(child, 0);
    uid_t uid = 0;
    ASSERT_TRUE(processRealUid("/proc", child, &uid));
    EXPECT_EQ(::getuid(), uid);
    // Right after the spawn the child may still be on its way through exec.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (processProgramName("/proc", child) != "sleep" &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Asked again after the loop, so running out of time shows up as a failure with the name that
    // was found.
    EXPECT_EQ("sleep", processProgramName("/proc", child));
    std::vector<pid_t> found = findProcessesNamed("SLEEP", ownProcessQuery());
    // Looks for the child among the results and does not compare the whole list, since the user
    // may have other sleep processes running.
    EXPECT_NE(found.end(), std::find(found.begin(), found.end(), child));
    ::kill(child, SIGTERM);
}

}  // namespace
}  // namespace qm::platform
