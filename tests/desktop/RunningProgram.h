// The real quillmap in a process of its own, in a private home (XDG folders,
// runtime folder) with its own event-name prefix, so that it never meets a
// copy in use or another test. Its output goes to files in that home.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Starts a program with a rebuilt environment and redirected output, then follows it purely from
// outside: through its semaphore files, its output files and its wait status. The constructor
// spawns the process and leaves a pid of -1 on failure, so callers check the pid before anything
// else. Readiness and exit are both polled, and the two waits share one cached exit state because
// a child can be reaped only once. The destructor ends a process that is still running and removes
// the semaphores carrying its prefix.
extern char** environ;

namespace qm::test {

// Waits for ready() to become true, checking every 20 ms, at most limit.
inline bool waitFor(const std::function<bool()>& ready,
                    std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    // The steady clock keeps the limit right even when the system time is changed during the wait.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the deadline, so it runs at least once even with a limit of
    // zero. The wait can overrun the limit by one sleep and one check.
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

inline std::string readWhole(const std::string& path) {
    // A file that can't be opened reads as an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The named-semaphore files in /dev/shm whose names start with prefix.
inline std::vector<std::string> semaphoresNamed(const std::string& prefix) {
    std::vector<std::string> found;
    if (DIR* dir = ::opendir("/dev/shm")) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            // The C library stores a named semaphore as "sem." plus its name. Searching backwards
            // from position 0 matches at the start only.
            if (name.rfind("sem." + prefix, 0) == 0) {
                found.push_back(name);
            }
        }
        ::closedir(dir);
    }
    return found;
}

class RunningProgram {
  public:
    struct Options {
        std::vector<std::string> arguments;
        // Set (or, with nullopt, removed) on top of this process's environment.
        std::map<std::string, std::optional<std::string>> environment;
        // Start with SIGHUP ignored, as nohup does.
        bool hangupIgnored = false;
    };

    RunningProgram(const std::string& program, const std::string& home, Options options)
        : home_(home) {
        namespace fs = std::filesystem;
        fs::create_directories(home + "/runtime");
        // A runtime folder is expected to be accessible to its owner alone, and Qt complains about
        // other permissions.
        fs::permissions(home + "/runtime", fs::perms::owner_all);
        // The pid separates test processes and the serial separates programs within one. The
        // closing underscore keeps number 1 from matching number 12: "41_1_" is no prefix of
        // "41_12_".
        prefix_ =
            "QmDesktopTest" + std::to_string(::getpid()) + "_" + std::to_string(++serial()) + "_";
        std::map<std::string, std::optional<std::string>> env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            // Split at the first equals sign, since a value may contain more of them.
            const size_t equals = entry.find('=');
            if (equals != std::string::npos) {
                env[entry.substr(0, equals)] = entry.substr(equals + 1);
            }
        }
        // Those not set again below stay absent, so the child finds neither this session's bus nor
        // its extra search folders.
        for (const char* drop : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR",
                                 "XDG_CONFIG_DIRS", "XDG_DATA_DIRS", "DBUS_SESSION_BUS_ADDRESS"}) {
            env.erase(drop);
        }
        env["HOME"] = home;
        env["XDG_DATA_HOME"] = home + "/data";
        env["XDG_CONFIG_HOME"] = home + "/config";
        env["XDG_RUNTIME_DIR"] = home + "/runtime";
        env["LANG"] = "C";
        env["QT_QPA_PLATFORM"] = "offscreen";
        env["QUILLMAP_EVENT_PREFIX"] = prefix_;
        // Applied last, so a test can override even the values above; nullopt for QT_QPA_PLATFORM
        // takes "offscreen" away again.
        for (const auto& [name, value] : options.environment) {
            env[name] = value;
        }
        std::vector<std::string> envStore;
        for (const auto& [name, value] : env) {
            if (value) {
                envStore.push_back(name + "=" + *value);
            }
        }
        std::vector<std::string> argStore{program};
        argStore.insert(argStore.end(), options.arguments.begin(), options.arguments.end());
        // The pointers are taken only once both string vectors are complete, because growing a
        // vector moves its strings. The vectors must then live until the spawn returns.
        std::vector<char*> argv, envp;
        for (auto& a : argStore) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        for (auto& e : envStore) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, (home + "/stdout").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, (home + "/stderr").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Default actions for the signals under test, except an ignored hangup,
        // which (as with nohup) the program inherits.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGTERM);
        sigaddset(&defaults, SIGINT);
        if (!options.hangupIgnored) {
            sigaddset(&defaults, SIGHUP);
        }
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        // A child inherits the blocked signals of its parent; with an empty mask the signals a
        // test sends are delivered.
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes, &none);
        // Without these flags the spawn would disregard both signal sets.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        struct sigaction previous {};
        // An ignored signal stays ignored across exec, so this process ignores SIGHUP just for the
        // spawn and then restores its earlier action.
        if (options.hangupIgnored) {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            ::sigaction(SIGHUP, &ignore, &previous);
        }
        // The result is an error number, with 0 for success, so anything else counts as failure.
        if (::posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(),
                          envp.data()) != 0) {
            pid_ = -1;
        }
        if (options.hangupIgnored) {
            ::sigaction(SIGHUP, &previous, nullptr);
        }
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }

    ~RunningProgram() {
        // The check for a positive pid matters: kill with -1 would signal every process this user
        // may signal. A killed child can't remove its own semaphores, so that is done below, after
        // it has been reaped.
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        for (const std::string& name : semaphoresNamed(prefix_)) {
            ::unlink(("/dev/shm/" + name).c_str());
        }
    }
    // A copy would kill and reap the same process a second time.
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    pid_t pid() const { return pid_; }
    const std::string& eventPrefix() const { return prefix_; }
    std::string errorOutput() const { return readWhole(home_ + "/stderr"); }
    std::string output() const { return readWhole(home_ + "/stdout"); }

    // The window is initialised: all 212 companion events exist.
    bool waitUntilReady(std::chrono::milliseconds limit = std::chrono::seconds(60)) {
        // An early exit also ends the wait, so a failed start doesn't use up the whole limit; the
        // exited flag then turns the result to false.
        return waitFor([this] { return semaphoresNamed(prefix_).size() == 212 || hasExited(); },
                       limit) &&
               !exited_;
    }

    bool hasExited() {
        // After reaping, the pid may belong to another process, so the stored result is used and
        // waitpid is not called again.
        if (exited_) {
            return true;
        }
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            status_ = status;
        }
        return exited_;
    }

    // The exit status, or nullopt when the process did not end within limit.
    std::optional<int> waitForExit(std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        if (!waitFor([this] { return hasExited(); }, limit)) {
            return std::nullopt;
        }
        // This is the raw wait status, to be taken apart with WIFEXITED and its relatives; exit
        // code 1, for example, appears as 256 on Linux.
        return status_;
    }

  private:
    static int& serial() {
        static int count = 0;
        return count;
    }

    std::string home_;
    std::string prefix_;
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = 0;
};

}  // namespace qm::test
