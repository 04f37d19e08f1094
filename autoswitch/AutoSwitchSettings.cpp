/*
 * Translates the settings section into an AutoSwitchSettings and writes single entries of it back
 * through the SettingsStore. On loading, the raw lines go to parseAutoSwitchSection(), which
 * trims, unquotes and checks them one by one and turns the misfits into warnings. No state is kept
 * between calls, so addRule() and removeRule() read the file again before they write. The parser
 * and addRule() share applicationNameProblem(), so a name refused on reading is refused on adding
 * too.
 */
#include "autoswitch/AutoSwitchSettings.h"

#include "platform/IniDocument.h"
#include "platform/IniFile.h"

namespace qm::autoswitch {
namespace {

std::string_view trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// As the INI reader does for single values.
std::string_view unquote(std::string_view value) {
    // Quotes come off as a matching pair: "2" in double quotes becomes 2, while a value opened
    // with one kind and closed with the other stays as it is. The size check keeps a lone quote
    // character from counting as both ends.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return value;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           platform::equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// Exactly one digit is accepted, so "02" and "2 " give -1. Failure is -1 and not 0 because 0 is
// kLeaveAsItIs, a valid result in parseDefaultProfile(), which falls back on this function.
int parseRuleProfile(std::string_view text) {
    return text.size() == 1 && text[0] >= '1' && text[0] <= '3' ? text[0] - '0' : -1;
}

std::string ruleKey(std::string_view application) {
    return std::string(kRulePrefix) + std::string(trim(application));
}

}  // namespace

const AutoSwitchRule* AutoSwitchSettings::ruleFor(std::string_view application) const {
    for (const AutoSwitchRule& rule : rules) {
        if (platform::equalsIgnoringCase(rule.application, application)) {
            return &rule;
        }
    }
    return nullptr;
}

int parseDefaultProfile(std::string_view text) {
    text = trim(text);
    if (platform::equalsIgnoringCase(text, "none")) {
        return kLeaveAsItIs;
    }
    return parseRuleProfile(text);
}

// A number outside 1..3 also becomes "none", so a caller that must refuse bad numbers has to check
// the range first, as setDefaultProfile() does.
std::string defaultProfileText(int profile) {
    return profile >= 1 && profile <= 3 ? std::to_string(profile) : std::string("none");
}

std::string applicationNameProblem(std::string_view application) {
    application = trim(application);
    if (application.empty()) {
        return "the application name is empty";
    }
    // The limit counts bytes after trimming, not characters, so a name in a multi-byte encoding
    // reaches it with fewer letters.
    if (application.size() > kMaxApplicationName) {
        return "the application name is longer than " + std::to_string(kMaxApplicationName) +
               " bytes";
    }
    for (char c : application) {
        // Where char is signed, bytes from 0x80 up are negative and would pass for control
        // characters; the cast lets UTF-8 names through.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return "the application name holds a control character";
        }
        // The parser splits a line at its first '=', so a rule for "a=b" with profile 2 would read
        // back as application "a" with the value "b=2".
        if (c == '=') {
            return "the application name holds '='";
        }
    }
    return "";
}

// The first acceptable line for a setting wins and later ones get a warning. The views taken below
// point into the entries, so what is kept must be copied, as the rule's name is.
LoadedAutoSwitchSettings parseAutoSwitchSection(const std::vector<std::string>& entries) {
    LoadedAutoSwitchSettings loaded;
    AutoSwitchSettings& s = loaded.settings;
    bool seenEnabled = false;
    bool seenDefault = false;
    const auto warn = [&](const std::string& line, const std::string& why) {
        loaded.warnings.push_back("[" + std::string(kSettingsSection) + "] '" + line +
                                  "' left out: " + why);
    };
    for (const std::string& line : entries) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos) {
            warn(line, "not a key=value line");
            continue;
        }
        const std::string_view key = trim(std::string_view(line).substr(0, equals));
        // Trimming comes before unquoting, so that the quotes are the outermost characters when
        // unquote() looks for them. Blanks inside the quotes survive it.
        const std::string_view value = unquote(trim(std::string_view(line).substr(equals + 1)));
        if (platform::equalsIgnoringCase(key, kEnabledKey)) {
            if (seenEnabled) {
                warn(line, "a second Enabled line");
            } else if (value == "0" || value == "1") {
                s.enabled = value == "1";
                // Set after a valid value only: "Enabled=yes" followed by "Enabled=1" warns about
                // the first line and takes the second.
                seenEnabled = true;
            } else {
                warn(line, "Enabled is 0 or 1");
            }
        } else if (platform::equalsIgnoringCase(key, kDefaultKey)) {
            const int profile = parseDefaultProfile(value);
            if (seenDefault) {
                warn(line, "a second Default line");
            } else if (profile < 0) {
                warn(line, "Default is 1, 2, 3 or none");
            } else {
                s.defaultProfile = profile;
                seenDefault = true;
            }
        } else if (startsWithIgnoringCase(key, kRulePrefix)) {
            const std::string_view application =
                trim(key.substr(std::string_view(kRulePrefix).size()));
            const int profile = parseRuleProfile(value);
            const std::string problem = applicationNameProblem(application);
            if (!problem.empty()) {
                warn(line, problem);
            } else if (profile < 0) {
                // "none" is refused here although Default accepts it, since a rule must name a
                // profile.
                warn(line, "the profile is 1, 2 or 3");
            } else if (s.ruleFor(application) != nullptr) {
                // Searching the rules accepted so far keeps names unique: after "Rule.firefox=2",
                // a line "Rule.Firefox=3" is left out and firefox keeps profile 2. A rejected line
                // is not among them and does not block a later valid one.
                warn(line, "a second rule for the same application");
            } else {
                s.rules.push_back({std::string(application), profile});
            }
        } else {
            warn(line, "unknown key");
        }
    }
    return loaded;
}

LoadedAutoSwitchSettings loadAutoSwitchSettings(const platform::SettingsStore& store) {
    return parseAutoSwitchSection(
        platform::IniFile(store.frameworkFilePath()).sectionEntries(kSettingsSection));
}

EditResult addRule(const platform::SettingsStore& store, std::string_view application,
                   int profile) {
    // BadName also stands for a profile outside 1..3. Both checks come before any file access, so
    // a refused call leaves the settings untouched.
    if (!applicationNameProblem(application).empty() || profile < 1 || profile > 3) {
        return EditResult::BadName;
    }
    std::vector<std::pair<std::string, std::string>> entries{
        {ruleKey(application), std::to_string(profile)}};
    // Only rules that loaded count here, so a section holding nothing but malformed rules is
    // treated as empty. The switch goes into the same write as the rule, so the two are saved
    // together. With a rule already present, Enabled is not written, and a user who switched the
    // feature off keeps it off.
    if (loadAutoSwitchSettings(store).settings.rules.empty()) {
        entries.emplace_back(kEnabledKey, "1");
    }
    return store.writeProfileStrings(kSettingsSection, entries) ? EditResult::Ok
                                                                : EditResult::SaveFailed;
}

EditResult removeRule(const platform::SettingsStore& store, std::string_view application) {
    // The settings need a named local because the rule pointer below points into their vector.
    const AutoSwitchSettings current = loadAutoSwitchSettings(store).settings;
    const AutoSwitchRule* rule = current.ruleFor(trim(application));
    if (rule == nullptr) {
        return EditResult::NoSuchRule;
    }
    // The key is built from the name as loaded from the file, not from the caller's spelling.
    return store.deleteProfileEntry(kSettingsSection, ruleKey(rule->application))
               ? EditResult::Ok
               : EditResult::SaveFailed;
}

EditResult setDefaultProfile(const platform::SettingsStore& store, int profile) {
    // The lower bound is kLeaveAsItIs (0), which is written as "none"; 1..3 are written as digits.
    if (profile < kLeaveAsItIs || profile > 3) {
        return EditResult::BadName;
    }
    return store.writeProfileStrings(kSettingsSection, {{kDefaultKey, defaultProfileText(profile)}})
               ? EditResult::Ok
               : EditResult::SaveFailed;
}

EditResult setEnabled(const platform::SettingsStore& store, bool enabled) {
    return store.writeProfileStrings(kSettingsSection, {{kEnabledKey, enabled ? "1" : "0"}})
               ? EditResult::Ok
               : EditResult::SaveFailed;
}

}  // namespace qm::autoswitch
