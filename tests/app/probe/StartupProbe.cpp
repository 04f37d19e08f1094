// Runs the start-up sequence as the tray application does, then waits for
// messages from other copies and prints what it got, one line each:
//   exit <code>                  start-up said to end (handed over, or /Kill)
//   ready <pid> hidden=<0|1> lock=<0|1> channel=<0|1>
//   open | kill | ignored <message hex> <wParam hex>
// It ends with 0 after a kill, or with 3 when nothing ended it in 30 s.
// QUILLMAP_PROBE_PROGRAM_PATH stands in for the executable's own path, so a
// test can put Skins/ and a companion beside a program that is not there.

#include "app/Startup.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

std::mutex mutex;
std::condition_variable killed;
bool kill = false;

void say(const char* format, unsigned long long a = 0, unsigned long long b = 0) {
    std::lock_guard<std::mutex> lock(mutex);
    std::printf(format, a, b);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace qm::app;
    StartupEnvironment environment = StartupEnvironment::forThisProcess();
    if (const char* program = std::getenv("QUILLMAP_PROBE_PROGRAM_PATH")) {
        environment.programPath = program;
    }
    environment.replyTimeoutMs = 5000;
    StartupOutcome outcome = runStartup(parseCommandLine(argc, argv), environment);
    for (const std::string& warning : outcome.warnings) {
        std::fprintf(stderr, "%s\n", warning.c_str());
    }
    if (outcome.exitNow) {
        say("exit %llu\n", static_cast<unsigned long long>(outcome.exitCode));
        return outcome.exitCode;
    }
    if (outcome.channel) {
        outcome.channel->serve([](const qm::platform::CopyRequest& request) -> intptr_t {
            CopyCommand command = classifyCopyMessage(request.message, request.wParam);
            if (command == CopyCommand::None) {
                say("ignored %llx %llx\n", request.message, request.wParam);
                return 0;
            }
            if (command == CopyCommand::Open) {
                say("open\n");
                return 1;
            }
            say("kill\n");
            std::lock_guard<std::mutex> lock(mutex);
            kill = true;
            killed.notify_all();
            return 1;
        });
    }
    std::printf("ready %d hidden=%d lock=%d channel=%d\n", static_cast<int>(environment.pid),
                outcome.startHidden ? 1 : 0, outcome.lock && outcome.lock->held() ? 1 : 0,
                outcome.channel ? 1 : 0);
    std::fflush(stdout);

    std::unique_lock<std::mutex> lock(mutex);
    bool ended = killed.wait_for(lock, std::chrono::seconds(30), [] { return kill; });
    lock.unlock();
    // The exit path: stop answering (the kill's reply is written first), then end.
    if (outcome.channel) {
        outcome.channel->close();
    }
    return ended ? 0 : 3;
}
