// Rebuilding the document from what the keyboard holds: its three key-matrix
// images and its macro area, written as a profile file and loaded.
#pragma once

#include <string>

#include "config/ActionResult.h"
#include "config/ConfigSession.h"
#include "platform/AtomicFile.h"

namespace qm::config {

// The active onboard profile as the keyboard reports it (0..3), or -1 when it
// cannot tell.
[[nodiscard]] int currentProfile(ConfigSession& session);

// Reads the three key matrices and the macro area, in one transfer that no
// other program's can split, and writes them as a profile file (no string
// area: the keyboard keeps no texts). kDone on success; kNotDone at the first failing
// command or when the file cannot be written (reported). At most 100 macros
// are taken, the profile file's limit. links: Protected for a path the user
// chose, NeverFollow for the per-user file.
[[nodiscard]] int readKeyboardIntoFile(ConfigSession& session, const std::string& path,
                                       platform::LinkRule links = platform::LinkRule::Protected);

// readKeyboardIntoFile into the per-user file and load it; a blank master when
// the keyboard cannot be read. Refreshes the key view and, unless keepApply,
// disables Apply. kDone when the keyboard's configuration was loaded.
int reloadFromKeyboard(ConfigSession& session, bool keepApply);

}  // namespace qm::config
