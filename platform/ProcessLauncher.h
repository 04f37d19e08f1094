// Starting other programs, as ShellExecute did: never through a shell, the
// arguments handed over one by one, the child detached from our terminal
// session. Each child gets a small thread that waits for exactly that child, so
// it never lingers as a zombie, without a SIGCHLD handler that could steal the
// exit status of children other code (Qt's QProcess) waits for, and without
// forking a process that runs threads.
#pragma once

#include <sys/types.h>
#include <string>
#include <vector>

namespace qm::platform {

struct LaunchOptions {
    // Empty: the child starts in our current folder.
    std::string workingFolder;
    // Look the program up in PATH when it has no '/'.
    bool searchPath = false;
};

// Starts program with arguments (argv[0] is the program itself). True when the
// program was started; an exec failure (missing file, no permission) is false.
// The child's pid goes to *pid when given.
bool launchDetached(const std::string& program, const std::vector<std::string>& arguments,
                    const LaunchOptions& options = {}, pid_t* pid = nullptr);

// Opens a file or an address with the desktop's default application via
// opener (normally "xdg-open", looked up in PATH). A target that starts with
// '-' is passed as "./-..." so that it can never read as an option.
bool openWithDefaultApplication(const std::string& target, const std::string& opener = "xdg-open");

// Starts the companion program if it exists as an executable file; false otherwise.
bool startCompanion(const std::string& path);

// True if a process of this user other than us runs a program of that file
// name (without regard to letter case).
bool isProcessRunning(const std::string& programFileName);

}  // namespace qm::platform
