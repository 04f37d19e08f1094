// Sending the configuration: the macro-area image and the key-matrix images of
// the working copy, checked against the keyboard's macro capacity, between
// CMD_BEGIN and CMD_END.
#pragma once

#include "config/ActionResult.h"
#include "config/ConfigSession.h"

namespace qm::config {

// Builds and sends the images of the working copy: all three profiles, or the
// active one only (all three while RebuildAllProfiles is set). True when every
// command of the sequence succeeded. A macro area larger than the capacity even
// without names shows "EXTRA_MACRO_TOO_LONG" and sends nothing; one that fits
// only without names is sent so and followed by "EXTRA_PROFILE_SPACE_TIGHT".
[[nodiscard]] bool buildAndSendKeyImages(ConfigSession& session, bool allProfiles);

// Takes the working copy from the master and sends it (buildAndSendKeyImages).
// kDone on success, kNotDone on failure.
[[nodiscard]] int buildWorkingCopy(ConfigSession& session, bool allProfiles);

}  // namespace qm::config
