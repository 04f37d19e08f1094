/*
 * Decides whether this process exits at once or goes on to the main window, and fills a
 * StartupOutcome on the way. runStartup() handles a keyboard event first, then a kill request,
 * then the one-copy lock, and each of these can return early; the companion and the user folder
 * come last, so a process that exits early touches neither. Requests to other copies go through
 * sendToFirstCopy(), which shares one time limit among the candidates. On the receiving side
 * copyMessageHandler() checks message and tag before anything acts.
 */
#include "app/Startup.h"

#include "platform/ProcessLauncher.h"
#include "platform/RunningCopy.h"
#include "platform/WindowTags.h"

#include <unistd.h>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace qm::app {

// Takes the value whole or not at all: "test_1" is returned unchanged, while "test-1" gives the
// default because of the hyphen. The length is checked first, so 64 characters pass and 65 do not.
std::string eventPrefixFrom(const char* value) {
    if (value == nullptr || *value == '\0' || std::strlen(value) > 64) {
        return platform::NamedEvents::kDefaultPrefix;
    }
    for (const char* c = value; *c != '\0'; ++c) {
        // The cast matters: isalnum() is undefined for a negative char, which a byte above 127 can
        // be.
        if (!std::isalnum(static_cast<unsigned char>(*c)) && *c != '_') {
            return platform::NamedEvents::kDefaultPrefix;
        }
    }
    return value;
}

StartupEnvironment StartupEnvironment::forThisProcess() {
    StartupEnvironment environment;
    environment.programPath = platform::executablePath();
    environment.dataHome = platform::xdgDataHome();
    environment.configHome = platform::SettingsStore::defaultConfigHome();
    environment.pid = ::getpid();
    environment.uid = ::getuid();
    environment.eventPrefix = eventPrefixFrom(std::getenv("QUILLMAP_EVENT_PREFIX"));
    return environment;
}

CopyCommand classifyCopyMessage(uint32_t message, uint64_t wParam) {
    if (message == platform::kMsgOpen && wParam == platform::kOpenTag) {
        return CopyCommand::Open;
    }
    if (message == platform::kMsgKill && wParam == platform::kKillTag) {
        return CopyCommand::Kill;
    }
    if (message == platform::kMsgKeyboardEvent && wParam == platform::kKeyboardEventTag) {
        return CopyCommand::KeyboardEvent;
    }
    return CopyCommand::None;
}

namespace {

struct NamedKeyboardEvent {
    const char* name;
    DemoKeyboardEvent event;
};
// Both lookups search this table, by name for the command line and by value for a received
// request, so a new event needs a row here to be sent or accepted.
constexpr NamedKeyboardEvent kKeyboardEvents[] = {
    {"lighting-changed", DemoKeyboardEvent::LightingChanged},
    {"factory-reset", DemoKeyboardEvent::FactoryReset},
    {"unplug", DemoKeyboardEvent::Unplug},
    {"replug", DemoKeyboardEvent::Replug},
};

// The number comes from another process, so it is compared with the known values rather than cast
// to the enum; 3 gives Unplug, 9 gives nothing.
std::optional<DemoKeyboardEvent> keyboardEventOfValue(int64_t value) {
    for (const NamedKeyboardEvent& e : kKeyboardEvents) {
        if (static_cast<int64_t>(e.event) == value) {
            return e.event;
        }
    }
    return std::nullopt;
}

// Sends request to the candidates in turn until one answers as our main
// window (and, with needTaken, replies 1); one time-out for all of them, so
// that hung namesakes cannot add up. The pid that took it, or 0.
pid_t sendToFirstCopy(const std::string& runtimeFolder, const std::vector<pid_t>& candidates,
                      const platform::CopyRequest& request, bool needTaken, int timeoutMs) {
    // A fixed end time instead of a limit for each candidate: with 10000 ms in all, a first
    // candidate that uses up 4000 ms leaves at most 6000 ms for the next.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (pid_t pid : candidates) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        // The remainder is cut to whole milliseconds, so less than one counts as used up and the
        // remaining candidates are not tried.
        if (left <= 0) {
            break;
        }
        platform::CopySendResult result = platform::sendToCopy(
            runtimeFolder, pid, platform::kMainWindowMarker, request, static_cast<int>(left));
        // Without needTaken any delivered answer counts, even a reply of 0; with it, a copy that
        // answers but refuses is passed over and the search goes on.
        if (result.status == platform::CopySendStatus::Delivered &&
            (!needTaken || result.reply == 1)) {
            return pid;
        }
    }
    return 0;
}

// True once process pid has ended, looking every 20 ms for at most timeoutMs.
bool waitUntilEnded(const std::string& procRoot, pid_t pid, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Looks before checking the time, so the process is examined at least once even with a
        // time-out of 0.
        if (platform::processEnded(procRoot, pid)) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// --kill: ends the running copy and waits, within a bound, until it has ended.
// False when no copy of ours runs: the switch then has no effect and this
// process starts as it would without it.
bool endRunningCopy(const platform::RuntimeFolder& runtime, const std::string& programName,
                    const platform::ProcessQuery& query, const StartupEnvironment& environment,
                    StartupOutcome& outcome) {
    const std::vector<pid_t> running = platform::findProcessesNamed(programName, query);
    const pid_t took =
        signalRunningCopy(runtime.path, running, CopyCommand::Kill, environment.replyTimeoutMs);
    // Starts from the failing result, exit now with code 1. Success changes the code to 0, the two
    // warning paths keep it at 1, and the path where no copy runs takes both values back at the
    // end.
    outcome.signalledCopy = took;
    outcome.exitNow = true;
    outcome.exitCode = 1;
    if (took != 0) {
        if (waitUntilEnded(environment.procRoot, took, environment.killWaitMs)) {
            outcome.exitCode = 0;
            return true;
        }
        const std::string pid = std::to_string(took);
        // The wait is rounded up to whole seconds for the message: 30000 ms reads as 30 s, 1500 ms
        // as 2 s.
        outcome.warnings.push_back("the running copy (process " + pid +
                                   ") took the kill request but had not ended " + "after " +
                                   std::to_string((environment.killWaitMs + 999) / 1000) +
                                   " s (it may hang); end it with kill " + pid);
        return true;
    }
    // Nobody took it. A copy that holds the one-copy lock is still there, and
    // this one must not run beside it.
    platform::InstanceLock probe;
    // The probe is a local object and is not handed to the outcome; when this returns false,
    // runStartup() acquires the lock for itself.
    if (probe.acquire(runtime.path) == platform::InstanceLock::State::HeldElsewhere) {
        outcome.warnings.push_back(
            "no running copy took the kill request: the copy that is running did not "
            "answer (it may hang); end it with kill(1)");
        return true;
    }
    outcome.exitNow = false;
    outcome.exitCode = 0;
    return false;
}

}  // namespace

std::optional<DemoKeyboardEvent> demoKeyboardEventNamed(const std::string& name) {
    for (const NamedKeyboardEvent& e : kKeyboardEvents) {
        if (name == e.name) {
            return e.event;
        }
    }
    return std::nullopt;
}

platform::CopyHandler copyMessageHandler(
    std::function<intptr_t(CopyCommand)> act,
    std::function<intptr_t(DemoKeyboardEvent)> onKeyboardEvent) {
    // The returned handler owns both functions, so it can outlive the call that made it, but
    // whatever they refer to must live as long as the handler.
    return [act = std::move(act), onKeyboardEvent = std::move(onKeyboardEvent)](
               const platform::CopyRequest& request) -> intptr_t {
        const CopyCommand command = classifyCopyMessage(request.message, request.wParam);
        if (command == CopyCommand::KeyboardEvent) {
            const auto event = keyboardEventOfValue(request.lParam);
            // An unknown event value and an empty onKeyboardEvent both end in 0, which
            // sendKeyboardEvent() at the other end treats as a refusal.
            return event && onKeyboardEvent ? onKeyboardEvent(*event) : 0;
        }
        return command == CopyCommand::None ? 0 : act(command);
    };
}

// Sends only Open and Kill; any other command returns 0 without contacting a candidate. A keyboard
// event needs its value in lParam and goes through sendKeyboardEvent().
pid_t signalRunningCopy(const std::string& runtimeFolder, const std::vector<pid_t>& candidates,
                        CopyCommand command, int timeoutMs) {
    platform::CopyRequest request;
    if (command == CopyCommand::Open) {
        request.message = platform::kMsgOpen;
        request.wParam = platform::kOpenTag;
    } else if (command == CopyCommand::Kill) {
        request.message = platform::kMsgKill;
        request.wParam = platform::kKillTag;
    } else {
        return 0;
    }
    // Several candidates: a namesake that is not our window (or a copy still
    // starting up) has no channel with our marker and is passed over.
    return sendToFirstCopy(runtimeFolder, candidates, request, false, timeoutMs);
}

pid_t sendKeyboardEvent(const std::string& runtimeFolder, const std::vector<pid_t>& candidates,
                        DemoKeyboardEvent event, int timeoutMs) {
    platform::CopyRequest request;
    request.message = platform::kMsgKeyboardEvent;
    request.wParam = platform::kKeyboardEventTag;
    request.lParam = static_cast<int64_t>(event);
    // A copy that is not a demo copy refuses: the next one may be.
    return sendToFirstCopy(runtimeFolder, candidates, request, true, timeoutMs);
}

StartupOutcome runStartup(const CommandLine& line, const StartupEnvironment& environment) {
    StartupOutcome outcome;
    outcome.otherArguments = line.otherArguments;
    outcome.paths = computeAppPaths(environment.programPath);

    outcome.settings = std::make_unique<platform::SettingsStore>(environment.configHome);
    // An unopenable key is no reason to stop: the language falls back by itself.
    outcome.settings->openRegistryKey();

    // A folder supplied in the environment takes precedence; platform::runtimeFolder() is called
    // only when none is given.
    platform::RuntimeFolder runtime =
        environment.runtime ? *environment.runtime : platform::runtimeFolder();
    if (!runtime.message.empty()) {
        outcome.warnings.push_back(runtime.message);
    }
    if (!runtime.ok) {
        outcome.warnings.push_back(
            "no private runtime folder: this copy runs without the one-copy check");
    } else {
        outcome.runtimeFolder = runtime.path;
    }

    platform::ProcessQuery query;
    query.procRoot = environment.procRoot;
    query.uid = environment.uid;
    // Leaves this process out of the search, since it bears the same program name and would
    // otherwise be a candidate for its own request.
    query.excludePid = environment.pid;
    const std::string& programName = outcome.paths.programFileName;

    // --keyboard-event: a message for the running demo copy, nothing else.
    if (line.keyboardEventGiven) {
        outcome.exitNow = true;
        const auto event = demoKeyboardEventNamed(line.keyboardEvent);
        if (!event) {
            outcome.warnings.push_back("unknown keyboard event '" + line.keyboardEvent +
                                       "': lighting-changed, factory-reset, unplug or replug");
            outcome.exitCode = 2;
            return outcome;
        }
        // Without a usable runtime folder there is no channel to reach a copy through, so nobody
        // is searched for and the result is exit code 1 with the warning below.
        const std::vector<pid_t> running =
            runtime.ok ? platform::findProcessesNamed(programName, query) : std::vector<pid_t>{};
        outcome.signalledCopy = runtime.ok ? sendKeyboardEvent(runtime.path, running, *event,
                                                               environment.replyTimeoutMs)
                                           : 0;
        outcome.exitCode = outcome.signalledCopy != 0 ? 0 : 1;
        if (outcome.exitCode != 0) {
            outcome.warnings.push_back("no demo copy of quillmap runs to take the keyboard event");
        }
        return outcome;
    }

    // True means the outcome is complete, whether or not the copy ended in time. False means no
    // copy was there to end, and the normal start goes on with the exit fields reset.
    if (line.kill && runtime.ok &&
        endRunningCopy(runtime, programName, query, environment, outcome)) {
        return outcome;
    }
    outcome.startHidden = line.startHidden;

    if (runtime.ok) {
        outcome.lock = std::make_unique<platform::InstanceLock>();
        platform::InstanceLock::State state = outcome.lock->acquire(runtime.path);
        if (state == platform::InstanceLock::State::HeldElsewhere) {
            std::vector<pid_t> running = platform::findProcessesNamed(programName, query);
            // Finding a process of our name is enough to exit with code 0; signalledCopy stays 0
            // if none of them answered the open request. With an empty list the code goes on, and
            // this copy runs without owning the lock.
            if (!running.empty()) {
                outcome.signalledCopy = signalRunningCopy(runtime.path, running, CopyCommand::Open,
                                                          environment.replyTimeoutMs);
                // The outcome of an exiting process carries no lock object, as this copy did not
                // get the lock.
                outcome.lock.reset();
                outcome.exitNow = true;
                outcome.exitCode = 0;
                return outcome;
            }
        } else if (state == platform::InstanceLock::State::Acquired) {
            // No copy of ours runs: any event names of this user are leftovers.
            outcome.leftoverEventsRemoved =
                platform::NamedEvents::removeLeftovers(environment.eventPrefix, environment.uid);
        } else if (state == platform::InstanceLock::State::Failed) {
            outcome.warnings.push_back(
                runtime.path + platform::InstanceLock::kFileName +
                ": cannot lock: " + std::strerror(outcome.lock->lastError()));
        }

        outcome.channel =
            std::make_unique<platform::CopyChannelServer>(platform::kMainWindowMarker);
        // Opened only after the lock has been tried, so a copy that hands over never listens. A
        // failure here costs only the channel: it becomes null, a warning is added and the start
        // goes on.
        if (!outcome.channel->open(runtime.path, environment.pid)) {
            outcome.warnings.push_back(
                platform::copySocketPath(runtime.path, environment.pid) +
                ": cannot listen: " + std::strerror(outcome.channel->lastError()));
            outcome.channel.reset();
        }
    }

    // Reached only by a copy that will run the main window, since each hand-over has returned by
    // now.
    if (environment.startCompanion) {
        outcome.companionStarted = platform::startCompanion(outcome.paths.companionProgram);
    }

    outcome.userPaths = computeUserPaths(environment.dataHome);
    outcome.userFolder = prepareUserFolder(outcome.paths, outcome.userPaths);
    return outcome;
}

}  // namespace qm::app
