// auto-switch: shows and edits the rules by which the running tray program
// switches the onboard profile to follow the application in front. Only the
// settings file changes here; the tray program watches it and takes the new
// rules without a restart. No keyboard is needed.
#include <iostream>
#include <string>
#include <vector>

#include "autoswitch/AutoSwitchSettings.h"
#include "cli/CliCommand.h"
#include "platform/SettingsStore.h"

namespace qm::cli {
namespace {

// Fetches this command's own registry entry, which usageError needs for its message. The name must
// match the one in the CliRegistration at the end of the file, because the pointer that find
// returns is dereferenced directly.
const CliCommand& self() {
    return *CliRegistry::instance().find("auto-switch");
}

// Serves both the bare command and every successful edit, so both print the same layout.
void printSettings(CliContext& ctx, const autoswitch::AutoSwitchSettings& s) {
    ctx.out << "automatic switching: " << (s.enabled ? "on" : "off") << '\n'
            << "default profile: " << autoswitch::defaultProfileText(s.defaultProfile) << '\n';
    if (s.rules.empty()) {
        ctx.out << "no rules\n";
    }
    // Profile first, so that a name with blanks still reads to the end of the line.
    for (const autoswitch::AutoSwitchRule& rule : s.rules) {
        // The stored profile number is printed unchanged: a rule for "My App" with profile 2 gives
        // "rule: 2 My App".
        ctx.out << "rule: " << rule.profile << ' ' << rule.application << '\n';
    }
}

// Common end of the edit actions. Only SaveFailed is treated as a failure here; whatever else an
// edit can return has to be handled by the caller first, as remove does with NoSuchRule.
int finish(CliContext& ctx, const platform::SettingsStore& store, autoswitch::EditResult result) {
    if (result == autoswitch::EditResult::SaveFailed) {
        ctx.err << "error: the settings file " << store.frameworkFilePath()
                << " could not be written\n";
        return kExitFailure;
    }
    // Loads the settings again instead of reusing those read before the edit, so the output shows
    // what the store now holds.
    printSettings(ctx, autoswitch::loadAutoSwitchSettings(store).settings);
    return kExitOk;
}

// Each action checks its argument count, then the values, and calls the edit function last, so a
// usage error leaves the settings unedited.
int runAutoSwitch(CliContext& ctx, const std::vector<std::string>& args) {
    const platform::SettingsStore store(platform::SettingsStore::defaultConfigHome());
    const autoswitch::LoadedAutoSwitchSettings loaded = autoswitch::loadAutoSwitchSettings(store);
    // Warnings go to the error stream and do not stop the command; an edit still goes ahead after
    // them.
    for (const std::string& warning : loaded.warnings) {
        ctx.err << "warning: " << warning << '\n';
    }
    if (args.empty()) {
        printSettings(ctx, loaded.settings);
        return kExitOk;
    }
    const std::string& verb = args[0];
    // The count leaves out the action itself: for "add" it is 2, so args must hold 3 entries. An
    // empty string means the count is right.
    const auto expectArgs = [&](size_t count, const char* what) {
        return args.size() == count + 1 ? std::string()
                                        : std::string("'") + verb + "' takes " + what;
    };
    if (verb == "on" || verb == "off") {
        if (std::string problem = expectArgs(0, "no argument"); !problem.empty()) {
            return usageError(ctx, self(), problem);
        }
        return finish(ctx, store, autoswitch::setEnabled(store, verb == "on"));
    }
    if (verb == "default") {
        if (std::string problem = expectArgs(1, "a profile: 1, 2, 3 or none"); !problem.empty()) {
            return usageError(ctx, self(), problem);
        }
        const int profile = autoswitch::parseDefaultProfile(args[1]);
        if (profile < 0) {
            return usageError(ctx, self(),
                              "the default profile is 1, 2, 3 or none, not '" + args[1] + "'");
        }
        return finish(ctx, store, autoswitch::setDefaultProfile(store, profile));
    }
    if (verb == "add") {
        if (std::string problem = expectArgs(2, "an application and a profile"); !problem.empty()) {
            return usageError(ctx, self(), problem);
        }
        // The parsed value is one lower than the number a rule stores, hence the + 1 below: 0 is
        // stored as profile 1. A negative value means the text was not accepted.
        const int profile = parseProfileArgument(args[2]);
        if (profile < 0) {
            return usageError(ctx, self(), "the profile is 1, 2 or 3, not '" + args[2] + "'");
        }
        if (std::string problem = autoswitch::applicationNameProblem(args[1]); !problem.empty()) {
            return usageError(ctx, self(), problem);
        }
        return finish(ctx, store, autoswitch::addRule(store, args[1], profile + 1));
    }
    if (verb == "remove") {
        if (std::string problem = expectArgs(1, "an application"); !problem.empty()) {
            return usageError(ctx, self(), problem);
        }
        const autoswitch::EditResult result = autoswitch::removeRule(store, args[1]);
        // Has to be caught before finish, which would print the settings and report success.
        if (result == autoswitch::EditResult::NoSuchRule) {
            ctx.err << "error: there is no rule for '" << args[1] << "'\n";
            return kExitFailure;
        }
        return finish(ctx, store, result);
    }
    return usageError(ctx, self(), "unknown action '" + verb + "'");
}

// The blanks inside the help text are part of it and indent its second line.
const CliRegistration autoSwitch{
    {"auto-switch", "[ACTION]",
     "show the rules that switch the profile by the application in front; ACTION is\n"
     "                  add APP N, remove APP, default N|none, on or off",
     runAutoSwitch}};

}  // namespace
}  // namespace qm::cli
