// The rules of automatic profile switching: which onboard profile each
// application gets when it is in front, the profile for every other
// application, and the on/off switch. They live in the [AutoSwitch] section of
// the framework settings file, one entry per line, so that a person can read
// and edit them and every change is one atomic replacement of the file:
//
//     [AutoSwitch]
//     Enabled=1
//     Default=none          ; or 1, 2, 3
//     Rule.firefox=2        ; application name -> onboard profile 1..3
//     Rule.steam_app_730=3
//
// A line that does not fit is left out with a warning and never stops the
// rest from loading. Application names are compared without regard to ASCII
// letter case, as the INI file compares its keys.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/SettingsStore.h"

namespace qm::autoswitch {

inline constexpr const char* kSettingsSection = "AutoSwitch";
inline constexpr const char* kEnabledKey = "Enabled";
inline constexpr const char* kDefaultKey = "Default";
inline constexpr const char* kRulePrefix = "Rule.";
// The default profile that leaves the keyboard as it is.
inline constexpr int kLeaveAsItIs = 0;
// Longer than any WM_CLASS, app_id or file name met in practice.
inline constexpr size_t kMaxApplicationName = 255;

struct AutoSwitchRule {
    std::string application;
    int profile = 1;  // onboard profile as the user counts them, 1..3

    bool operator==(const AutoSwitchRule&) const = default;
};

struct AutoSwitchSettings {
    // Off until the first rule is added.
    bool enabled = false;
    int defaultProfile = kLeaveAsItIs;  // 1..3, or kLeaveAsItIs
    std::vector<AutoSwitchRule> rules;  // file order; names unique without regard to case

    bool operator==(const AutoSwitchSettings&) const = default;
    // The rule for this application name, or null.
    const AutoSwitchRule* ruleFor(std::string_view application) const;
};

struct LoadedAutoSwitchSettings {
    AutoSwitchSettings settings;
    std::vector<std::string> warnings;  // one per line left out
};

// From the section's lines as IniFile::sectionEntries gives them ("key=value",
// or bare text for a line without '=').
LoadedAutoSwitchSettings parseAutoSwitchSection(const std::vector<std::string>& entries);

// Reads the section from the framework settings file; a missing file or
// section gives the defaults.
LoadedAutoSwitchSettings loadAutoSwitchSettings(const platform::SettingsStore& store);

// "1".."3" -> 1..3, "none" (any case) -> kLeaveAsItIs, else -1.
int parseDefaultProfile(std::string_view text);
std::string defaultProfileText(int profile);

// Why an application name cannot be a rule, or "" when it can: it must be
// non-empty after trimming, at most kMaxApplicationName bytes, and read back
// as the same INI key (no '=', control characters, or leading '[' or ';').
std::string applicationNameProblem(std::string_view application);

// The edits of the command line and the dialog. Each is one atomic
// replacement of the settings file.
enum class EditResult { Ok, BadName, NoSuchRule, SaveFailed };

// Adds the rule or changes its profile (1..3). The first rule switches the
// feature on.
EditResult addRule(const platform::SettingsStore& store, std::string_view application, int profile);
EditResult removeRule(const platform::SettingsStore& store, std::string_view application);
EditResult setDefaultProfile(const platform::SettingsStore& store, int profile);
EditResult setEnabled(const platform::SettingsStore& store, bool enabled);

}  // namespace qm::autoswitch
