// Factory lighting for one onboard profile: when the keyboard offers the
// user-defined mode, the template over that profile's user file, loaded and
// sent to its key colours (the profile is current meanwhile); then the 35
// default parameter bytes. Shared by the panel and the command-line tool.
#pragma once

#include "lighting/LightingParams.h"
#include "lighting/UserLighting.h"

namespace qm::lighting {

// Returns the result of the parameter write (1 on success).
int restoreProfileDefaults(LightingParams& params, UserLighting& user, int profile);

}  // namespace qm::lighting
