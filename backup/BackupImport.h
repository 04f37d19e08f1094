// Putting a backup on the keyboard. First the plan: the backup against the
// keyboard as it is now (KeyboardSnapshot) - what this keyboard cannot take is
// left out and named (keys it does not have, a lighting mode it does not offer,
// per-key colours without the user-defined mode), macros that do not fit its
// macro memory refuse the whole backup, and what would change is said profile
// by profile. Then, when asked, everything in one go: the per-user profile
// file and the keyboard's macros and key images, the three parameter blocks,
// and the per-key colour files with the chosen layouts' colours.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "backup/BackupDocument.h"
#include "backup/BackupFormat.h"
#include "backup/KeyboardSnapshot.h"

namespace qm::backup {

struct ImportPlan {
    // What the keyboard and the per-user files hold afterwards.
    BackupDocument result;
    // What was left out, by name ("profile 2: key PlayPause: this keyboard has no such key").
    std::vector<std::string> notApplied;
    // What changes, profile by profile, then the macros ("profile 1: key CapsLock:
    // default -> disabled"). Empty when the keyboard already holds the backup.
    std::vector<std::string> changes;
    bool macroNamesLeftOut = false;  // the macros fit only without their names
};

struct PlanResult {
    std::optional<ImportPlan> plan;
    FormatProblem problem;  // when refused
};

PlanResult planImport(const BackupDocument& backup, const KeyboardSnapshot& current,
                      protocol::KeyboardLink& link);

// Writes the plan's result. Empty on success, else what failed (what was
// written before it stays written; the automatic backup taken before the
// import undoes it).
std::string applyImport(const ImportPlan& plan, const KeyboardSnapshot& current,
                        protocol::KeyboardLink& link, const UserFiles& files,
                        platform::UserPrompt& prompt, const platform::TextLookup& text);

// "macro \"Greeting\"", "key B", "disabled", "default" ...
std::string describeAssignment(const std::optional<Assignment>& assignment);

}  // namespace qm::backup
