// The main window's configuration actions, without widgets: Apply, restore
// defaults, restore from and back up to a profile file, and switching the
// active onboard profile with pending edits.
#pragma once

#include <string>
#include <string_view>

#include "config/ActionResult.h"
#include "config/ConfigSession.h"

namespace qm::config {

// Apply: when there are unapplied changes, saves the master to the per-user
// file and sends it for the active profile; both succeeded → Apply disabled.
// kDone when nothing was pending or both succeeded.
int applyAction(ConfigSession& session);

// Resets one profile's entries of the 106 key buttons and G1..G9 to zero
// (their texts released), refreshes the key view and enables Apply.
void clearProfileKeys(ConfigSession& session, int profile);

// True when a key of any profile does something other than its own key in the
// document (remapped, disabled, a macro...): what a factory-reset keyboard no
// longer holds.
bool anyKeyAssigned(ConfigSession& session);

// Asks "MAIN_PROMPT_DEFAULT"; on Yes clears the keys of all three profiles,
// resets their lighting, writes the factory key matrix to each, runs Apply and
// selects the first profile. kDone when done, kNotDone when refused.
int restoreDefaultsAction(ConfigSession& session);

// Restore from a file the user chose (empty path: cancelled). An invalid file
// shows "MAIN_PROMPT_INPORT" (after the format message where one was shown).
// Otherwise loads it, saves it to the per-user file and sends all three
// profiles; Apply is disabled when that succeeded. The outcome is said:
// "RESTORE_DONE", or "RESTORE_NOT_SENT" when the keyboard did not take it.
// kDone when all of it succeeded.
int restoreFromFile(ConfigSession& session, const std::string& path);

// Backup to a file the user chose; kDone when written. With problem given, why
// it was not written goes there instead of being reported.
int backupToFile(ConfigSession& session, const std::string& path, std::string* problem = nullptr);

// Makes `index` the active profile (3 or more counts as 0). Refused (0) while
// the key dialog is open. Pending edits are applied or dropped as the user
// answers the question (a caller for whom nothing switches words it for what
// it does). kNotDone also when the keyboard did not switch.
int switchProfile(ConfigSession& session, int index,
                  std::string_view questionKey = "PROFILE_SELECT_PROMPT");

}  // namespace qm::config
