/*
 * Sorts the start-up arguments into the fields of CommandLine in one pass; the argc/argv form only
 * builds the vector and hands it to the other.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace qm::app {

namespace {

// The '=' is part of the prefix, so a bare "--keyboard-event" lands in otherArguments.
constexpr const char* kKeyboardEvent = "--keyboard-event=";

// The sizes are compared first, so std::equal cannot read past form. tolower needs the unsigned
// cast, as a negative char is undefined for it.
bool isSwitch(const std::string& argument, const char* slashForm, const char* dashForm) {
    auto same = [&argument](const std::string& form) {
        return argument.size() == form.size() &&
               std::equal(argument.begin(), argument.end(), form.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) ==
                          std::tolower(static_cast<unsigned char>(b));
               });
    };
    return same(slashForm) || same(dashForm);
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    for (const std::string& argument : arguments) {
        if (isSwitch(argument, "/kill", "--kill")) {
            line.kill = true;
        } else if (isSwitch(argument, "/start", "--start")) {
            line.startHidden = true;
        } else if (argument.rfind(kKeyboardEvent, 0) == 0) {
            // The flag tells an empty name, "--keyboard-event=", from the switch not being given.
            line.keyboardEventGiven = true;
            line.keyboardEvent = argument.substr(std::strlen(kKeyboardEvent));
        } else {
            line.otherArguments.push_back(argument);
        }
    }
    return line;
}

CommandLine parseCommandLine(int argc, const char* const* argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        // A null pointer is skipped because a std::string cannot be built from it.
        if (argv[i] != nullptr) {
            arguments.emplace_back(argv[i]);
        }
    }
    return parseCommandLine(arguments);
}

}  // namespace qm::app
