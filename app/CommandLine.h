// The start-up switches, recognised in any letter case: "/Kill" (or --kill)
// ends the running copy, "/Start" (or --start) keeps the window in the tray,
// "--keyboard-event=NAME" hands NAME to the running demo copy's keyboard.
// Everything else is handed back in order for the caller to read (the GUI's
// --demo and --open); start-up itself ignores it.
#pragma once

#include <string>
#include <vector>

namespace qm::app {

struct CommandLine {
    bool kill = false;
    bool startHidden = false;
    // What follows --keyboard-event=; empty when not given.
    std::string keyboardEvent;
    bool keyboardEventGiven = false;
    std::vector<std::string> otherArguments;
};

// arguments are those after the program path.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// argv as main() gets it; argv[0] (the program) is skipped.
CommandLine parseCommandLine(int argc, const char* const* argv);

}  // namespace qm::app
