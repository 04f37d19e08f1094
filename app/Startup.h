// From the start of the process to the moment the main window may run, without
// any window: the paths, the registry key, the command-line switches, the one
// copy per user with the hand-over to a copy that already runs, the companion
// program and the per-user folder.
//
// The outcome is a value: either "exit now with this code" (the running copy
// took over, or was told to end), or "run the main window", with the start-
// hidden flag, the instance lock to hold until exit and the copy channel,
// listening but not yet answering. The caller installs its handler with
// channel->serve(copyMessageHandler(...)) once its window can act; a copy
// that starts meanwhile waits in the channel's backlog.
//
// Where the tags are checked: copyMessageHandler passes on only the open and
// kill messages with their own tags and answers 0 to anything else, so the
// main window never sees another message from another copy; the main window's
// own handlers check the tag again for the messages it gets from inside.
#pragma once

#include "app/AppPaths.h"
#include "app/CommandLine.h"
#include "platform/CopyChannel.h"
#include "platform/InstanceLock.h"
#include "platform/NamedEvents.h"
#include "platform/ProcessPaths.h"
#include "platform/SettingsStore.h"

#include <sys/types.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qm::app {

// What start-up reads from its surroundings; forThisProcess() describes this
// process, tests change what they need.
struct StartupEnvironment {
    std::string programPath;  // full path of the executable
    std::string dataHome;     // XDG data folder (the per-user folder goes in it)
    std::string configHome;   // XDG config folder (the registry stand-in goes in it)
    // Empty: platform::runtimeFolder() decides.
    std::optional<platform::RuntimeFolder> runtime;
    std::string procRoot = "/proc";
    pid_t pid = 0;
    uid_t uid = 0;
    // How long a hand-over may wait for the running copy to answer.
    int replyTimeoutMs = 10000;
    // How long --kill waits for the copy that took its request to end.
    int killWaitMs = 30000;
    bool startCompanion = true;
    // Name prefix of the companion's named events, whose leftovers are cleared.
    std::string eventPrefix = platform::NamedEvents::kDefaultPrefix;

    // QUILLMAP_EVENT_PREFIX replaces the event prefix, so that test runs beside
    // a copy in use have names of their own.
    static StartupEnvironment forThisProcess();
};

// The event prefix from QUILLMAP_EVENT_PREFIX: letters, digits and '_', at most
// 64 of them; anything else (or nothing) gives the default.
std::string eventPrefixFrom(const char* value);

enum class CopyCommand { None, Open, Kill, KeyboardEvent };

// Open for 0x5350 with the open tag, Kill for 0x4D4B with the kill tag,
// KeyboardEvent for 0x4B45 with its tag, None for everything else, including
// the right message with a wrong tag.
CopyCommand classifyCopyMessage(uint32_t message, uint64_t wParam);

// What a person does on the demo copy's emulated keyboard, asked for from
// outside with --keyboard-event=NAME; the values travel between copies.
enum class DemoKeyboardEvent : int64_t {
    LightingChanged = 1,  // "lighting-changed": a lighting key (event 0x0401)
    FactoryReset = 2,     // "factory-reset": the firmware's reset (event 0x0402)
    Unplug = 3,           // "unplug"
    Replug = 4,           // "replug"
};
// The event a NAME stands for; nothing for an unknown one.
std::optional<DemoKeyboardEvent> demoKeyboardEventNamed(const std::string& name);

// A channel handler that runs act for Open and Kill and returns what act
// returns, and onKeyboardEvent for a known keyboard event (1: taken, 0:
// refused, also when onKeyboardEvent is empty); every other request is
// answered 0 without calling either.
platform::CopyHandler copyMessageHandler(
    std::function<intptr_t(CopyCommand)> act,
    std::function<intptr_t(DemoKeyboardEvent)> onKeyboardEvent = {});

struct StartupOutcome {
    bool exitNow = false;
    int exitCode = 0;
    pid_t signalledCopy = 0;  // the copy that got our open or kill, if any

    bool startHidden = false;
    std::vector<std::string> otherArguments;
    AppPaths paths;
    UserPaths userPaths;
    // The private runtime folder (with trailing '/'), empty when there is none.
    std::string runtimeFolder;
    UserFolderSetup userFolder;
    bool companionStarted = false;
    // Named events of this user that a copy left behind (it was killed or
    // crashed), removed because this copy took the one-copy lock.
    int leftoverEventsRemoved = 0;

    // Held until exit; it may hold nothing when another copy holds the lock but
    // could not be found (this copy then runs as well) or the lock failed.
    std::unique_ptr<platform::InstanceLock> lock;
    // Listening, not yet answering; null when there is no usable private folder.
    std::unique_ptr<platform::CopyChannelServer> channel;
    // The registry stand-in, already opened (or found unopenable; see registryKeyOpen()).
    std::unique_ptr<platform::SettingsStore> settings;
    // What the user should be told (on stderr): an unusable runtime folder, a failed lock.
    std::vector<std::string> warnings;
};

// Runs the whole sequence. With --kill and a copy running it only ends that
// copy: exit code 0 when it took the request and ended within killWaitMs; 1
// when it did not answer, or took the request and did not end in time (a
// warning says which, with its pid). With --kill and no copy running the
// switch has no effect and the sequence goes on as without it. With --keyboard-event it only hands
// the event to a running copy: exit code 0 when one took it, 1 when none did (no copy, or no demo
// copy), 2 for an unknown NAME. Never throws; a failure of any one part leaves the rest working, as
// the Windows program did.
StartupOutcome runStartup(const CommandLine& line, const StartupEnvironment& environment);

// Sends command to the first of the candidate copies that answers as our main
// window, within timeoutMs for all of them; the pid that took it, or 0.
pid_t signalRunningCopy(const std::string& runtimeFolder, const std::vector<pid_t>& candidates,
                        CopyCommand command, int timeoutMs);

// Hands event to the first of the candidate copies that takes it (a demo
// copy); the pid that took it, or 0.
pid_t sendKeyboardEvent(const std::string& runtimeFolder, const std::vector<pid_t>& candidates,
                        DemoKeyboardEvent event, int timeoutMs);

}  // namespace qm::app
