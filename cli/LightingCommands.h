// The lighting part of quillmap-cli, for commands of other groups that need
// it (restore-defaults).
#pragma once

#include "cli/CliCommand.h"

namespace qm::cli {

// Factory lighting for all three onboard profiles, as the main window's
// restore-defaults does it: per profile the template over its user colour file
// (loaded and sent when the keyboard offers the user-defined mode) and the 35
// default parameter bytes. Connects first. Prints errors on ctx.err and
// returns kExitOk or kExitFailure.
int restoreLightingDefaults(CliContext& ctx);

}  // namespace qm::cli
