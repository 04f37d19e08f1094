// The profile menu of the main window's profile button 1005: entry 9000 "the
// default profile", a separator, then one entry per onboard profile (commands
// 9001..9003) with the active one checked. The button's caption is the checked
// entry's text and its tooltip "PROFILE_TIP" followed by it. The main window
// routes the commands to switchProfile (9000 and 9001 both mean profile 0).
#pragma once

#include <string>
#include <vector>

#include "platform/TextLookup.h"

namespace qm::profiles {

inline constexpr int kCmdDefaultProfile = 9000;
inline constexpr int kCmdFirstProfile = 9001;

struct ProfileMenuEntry {
    int command = 0;  // 0 for the separator
    std::string text;
    bool checked = false;
    bool separator() const { return command == 0; }
};

// The entries for an active profile (-1 or out of range: none is checked). The
// profiles are named with "PROFILE_1".."PROFILE_3", the names of the main
// window's profile buttons, since all three live in the one per-user file.
std::vector<ProfileMenuEntry> buildProfileMenu(int activeProfile, const platform::TextLookup& text);

struct ProfileButtonLabel {
    std::string caption;  // the checked entry's text; empty when none is checked
    std::string tooltip;  // "PROFILE_TIP" followed by the caption
};
ProfileButtonLabel profileButtonLabelFor(const std::vector<ProfileMenuEntry>& menu,
                                         const platform::TextLookup& text);

}  // namespace qm::profiles
