// What the document's actions and file operations return. Results cross module
// borders as plain ints: kDone when the whole action succeeded, kNotDone when it
// was refused or failed (the file check adds its own negative codes, see
// ProfileFile.h). The keyboard's command results are protocol/ResultCode.h.
#pragma once

namespace qm::config {

inline constexpr int kDone = 1;
inline constexpr int kNotDone = 0;

}  // namespace qm::config
