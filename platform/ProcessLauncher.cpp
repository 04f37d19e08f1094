/*
 * Starts other programs with posix_spawn and tells whether one is already running. The opener and
 * companion functions check or adjust their path, then go through the same launch routine, which
 * prepares the child's session, signals, stdin and folder before spawning. A successful start
 * passes the child to a detached waiting thread, so success means only that the program started,
 * not that it finished or did its work.
 */
#include "platform/ProcessLauncher.h"

#include "platform/RunningCopy.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <thread>

extern char** environ;

namespace qm::platform {

namespace {

// ok is set only once both objects are initialised, and the destructor destroys them only then. If
// the second init fails, the constructor undoes the first itself.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    bool ok = false;

    SpawnSetup() {
        if (::posix_spawn_file_actions_init(&actions) != 0) {
            return;
        }
        if (::posix_spawnattr_init(&attributes) != 0) {
            ::posix_spawn_file_actions_destroy(&actions);
            return;
        }
        ok = true;
    }
    ~SpawnSetup() {
        if (ok) {
            ::posix_spawnattr_destroy(&attributes);
            ::posix_spawn_file_actions_destroy(&actions);
        }
    }
};

// The pid is captured by value because the thread outlives this call. A wait interrupted by a
// signal is retried, otherwise the child would stay unreaped.
void reapLater(pid_t pid) {
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

}  // namespace

bool launchDetached(const std::string& program, const std::vector<std::string>& arguments,
                    const LaunchOptions& options, pid_t* pid) {
    if (program.empty()) {
        return false;
    }
    SpawnSetup setup;
    if (!setup.ok) {
        return false;
    }
    // A new session: the child outlives us and a Ctrl+C in our terminal does not
    // reach it. Signals we ignore or block must not stay ignored in the child.
    sigset_t none;
    sigset_t defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    // Ignored signals stay ignored across exec, so they are reset by name here; the empty mask
    // unblocks the rest.
    for (int signal : {SIGPIPE, SIGCHLD, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2}) {
        sigaddset(&defaults, signal);
    }
    short flags = POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (::posix_spawnattr_setflags(&setup.attributes, flags) != 0 ||
        ::posix_spawnattr_setsigmask(&setup.attributes, &none) != 0 ||
        ::posix_spawnattr_setsigdefault(&setup.attributes, &defaults) != 0) {
        return false;
    }
    if (::posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY,
                                           0) != 0) {
        return false;
    }
    // The folder change happens in the child before exec, so ours stays put and a relative program
    // path is resolved from the new folder.
    if (!options.workingFolder.empty() && ::posix_spawn_file_actions_addchdir_np(
                                              &setup.actions, options.workingFolder.c_str()) != 0) {
        return false;
    }

    // argv only borrows the strings' storage, so program and arguments must stay unchanged until
    // the spawn returns.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    pid_t child = 0;
    int rc = options.searchPath ? ::posix_spawnp(&child, program.c_str(), &setup.actions,
                                                 &setup.attributes, argv.data(), environ)
                                : ::posix_spawn(&child, program.c_str(), &setup.actions,
                                                &setup.attributes, argv.data(), environ);
    if (rc != 0) {
        return false;
    }
    reapLater(child);
    if (pid != nullptr) {
        *pid = child;
    }
    return true;
}

bool openWithDefaultApplication(const std::string& target, const std::string& opener) {
    if (target.empty()) {
        return false;
    }
    std::string safe = target.front() == '-' ? "./" + target : target;
    LaunchOptions options;
    options.searchPath = true;
    return launchDetached(opener, {safe}, options);
}

bool startCompanion(const std::string& path) {
    struct stat st {};
    // A directory can pass the X_OK test too, hence the regular-file check; stat follows symbolic
    // links.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        ::access(path.c_str(), X_OK) != 0) {
        return false;
    }
    return launchDetached(path, {});
}

bool isProcessRunning(const std::string& programFileName) {
    return findRunningCopy(programFileName, ownProcessQuery()) != 0;
}

}  // namespace qm::platform
