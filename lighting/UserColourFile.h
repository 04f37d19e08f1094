// A whole per-key colour file ("UserDengColor_<profile>.userd") at once: the
// chosen user mode, the three user modes' names, and each mode's tool, base and
// paint colours and key colours, read with the same defaults and rules as the
// lighting panel reads them (UserLighting.h). For the backup, which takes all
// three user modes of every profile and puts them back in one go.
#pragma once

#include <array>
#include <string>

#include "lighting/Colour.h"
#include "lighting/UserLighting.h"

namespace qm::lighting {

// The 106 key buttons and Fn, in the order of kTintableButtons.
inline constexpr size_t kColouredKeyCount = 107;

struct UserKeyColour {
    Colour colour = rgb(255, 0, 0);
    bool followsBase = true;  // takes the base colour when that changes
    friend bool operator==(const UserKeyColour&, const UserKeyColour&) = default;
};

struct UserMode {
    std::string name = "0";
    int tool = UserLighting::PaintColour;
    Colour paintColour = 0;
    Colour baseColour = 0;
    std::array<UserKeyColour, kColouredKeyCount> keys{};
    friend bool operator==(const UserMode&, const UserMode&) = default;
};

struct UserColourFile {
    int chosenMode = 0;  // 0..2
    std::array<UserMode, kUserModeCount> modes{};
    friend bool operator==(const UserColourFile&, const UserColourFile&) = default;
};

// What the panel would load from the file: a missing file or key gives the
// defaults; a chosen mode outside 0..2 reads as 0, as the panel takes it.
UserColourFile readUserColourFile(const std::string& path);

// The file's text: every section and key the panel reads, the key colours of
// all 107 keys, in the panel's number formats.
std::string formatUserColourFile(const UserColourFile& file);

// Replaces the file atomically with formatUserColourFile. False when it could
// not be written (the old file is then whole).
bool writeUserColourFile(const std::string& path, const UserColourFile& file);

// A name the file keeps as it is: 1 to 64 bytes, no line break or other
// control character, and no blank or quote at either end (reading strips them).
bool userModeNameKeepable(const std::string& name);
inline constexpr size_t kMaxUserModeNameBytes = 64;

}  // namespace qm::lighting
