// Runs the built quillmap-cli in a private temporary folder (XDG_DATA_HOME,
// XDG_CONFIG_HOME and XDG_RUNTIME_DIR point into it) and collects its exit
// status, stdout and stderr.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace qm::testing {

// A run that could not be spawned, or that a signal ended, leaves status at -1, so a crash cannot
// pass for one of the exit statuses the tests expect.
struct CliResult {
    int status = -1;
    std::string out;
    std::string err;
    // Splits err at line feeds. A last line without a line feed still counts, and an empty err
    // gives no lines at all.
    std::vector<std::string> errLines() const {
        std::vector<std::string> lines;
        std::istringstream in(err);
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }
};

class CliRunner {
  public:
    CliRunner() {
        // mkdtemp writes the folder's real name over the six X's, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/quillmap-cli-test-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        folder_ = made ? made : "";
    }
    ~CliRunner() {
        // The overload with an error code keeps remove_all from throwing out of a destructor.
        std::error_code ignored;
        if (!folder_.empty()) {
            std::filesystem::remove_all(folder_, ignored);
        }
    }
    const std::string& folder() const { return folder_; }
    std::string dataHome() const { return dataHome_.empty() ? folder_ + "/data" : dataHome_; }
    // Another XDG_DATA_HOME, e.g. on a small file system of its own.
    void setDataHome(std::string path) { dataHome_ = std::move(path); }

    CliResult run(const std::vector<std::string>& args) const { return finish(start(args)); }

    // A run that has started; several may run at once, each with its own output files.
    struct Started {
        pid_t pid = -1;
        std::string outPath;
        std::string errPath;
    };

    // Returns as soon as the child is spawned. Runs that overlap need different tags, because the
    // tag is all that keeps their output files apart: "apply" gives stdoutapply and stderrapply.
    // Hand each result to finish once, as it also reaps the child.
    Started start(const std::vector<std::string>& args, const std::string& tag = "") const {
        Started started;
        started.outPath = folder_ + "/stdout" + tag;
        started.errPath = folder_ + "/stderr" + tag;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, started.outPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, started.errPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // With /dev/null as standard input a question meets the end of input at once, so a run
        // cannot hang waiting for a key.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);

        // Both string stores are filled before pointers into them are taken, since a growing
        // vector would move its strings and leave argv or envp dangling.
        std::vector<std::string> argStore{QUILLMAP_CLI_PATH};
        argStore.insert(argStore.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : argStore) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);

        // A private runtime folder: the keyboard lock files of this run are its own.
        const std::string runtime = folder_ + "/run";
        ::mkdir(runtime.c_str(), 0700);
        std::vector<std::string> envStore;
        for (char** e = environ; *e != nullptr; ++e) {
            std::string entry = *e;
            // rfind with position 0 matches at the start only, so this is a prefix test. The
            // inherited values are left out because a name that stood twice would leave it open
            // which one the child finds.
            if (entry.rfind("XDG_DATA_HOME=", 0) != 0 && entry.rfind("XDG_CONFIG_HOME=", 0) != 0 &&
                entry.rfind("XDG_RUNTIME_DIR=", 0) != 0) {
                envStore.push_back(entry);
            }
        }
        envStore.push_back("XDG_DATA_HOME=" + dataHome());
        envStore.push_back("XDG_CONFIG_HOME=" + folder_ + "/config");
        envStore.push_back("XDG_RUNTIME_DIR=" + runtime);
        std::vector<char*> envp;
        for (auto& e : envStore) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);

        // posix_spawn returns its error instead of setting errno, and pid is unspecified after a
        // failure, so it is put back to -1 for finish to skip the wait.
        if (posix_spawn(&started.pid, QUILLMAP_CLI_PATH, &actions, nullptr, argv.data(),
                        envp.data()) != 0) {
            started.pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        return started;
    }

    // Waits first and reads afterwards, because the output files are complete only once the child
    // has ended.
    CliResult finish(const Started& started) const {
        CliResult result;
        if (started.pid > 0) {
            int wstatus = 0;
            if (waitpid(started.pid, &wstatus, 0) == started.pid && WIFEXITED(wstatus)) {
                result.status = WEXITSTATUS(wstatus);
            }
        }
        result.out = slurp(started.outPath);
        result.err = slurp(started.errPath);
        return result;
    }

  private:
    static std::string slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string folder_;
    std::string dataHome_;
};

}  // namespace qm::testing
