/*
 * Builds the entries of the profile menu and then derives the profile button's caption and tooltip
 * from that finished list. The checked entry links the two steps, so the button and the menu name
 * the active profile with the same text.
 */
#include "profiles/ProfileMenu.h"

#include "profiles/ProfileManager.h"

namespace qm::profiles {

namespace {
std::string Lookup(const platform::TextLookup& text, const std::string& key) {
    // Without a lookup function the key itself becomes the visible text.
    return text ? text(key) : key;
}
}  // namespace

std::vector<ProfileMenuEntry> buildProfileMenu(int activeProfile,
                                               const platform::TextLookup& text) {
    std::vector<ProfileMenuEntry> menu;
    menu.push_back({kCmdDefaultProfile, Lookup(text, "DEFAULT_PROFILE_NAME"), false});
    menu.push_back({0, std::string(), false});
    for (int p = 0; p < kOnboardRows; ++p) {
        // For p = 1 this yields command 9002 with the text of "PROFILE_2"; an activeProfile of -1
        // matches no p.
        menu.push_back({kCmdFirstProfile + p, Lookup(text, "PROFILE_" + std::to_string(p + 1)),
                        p == activeProfile});
    }
    return menu;
}

ProfileButtonLabel profileButtonLabelFor(const std::vector<ProfileMenuEntry>& menu,
                                         const platform::TextLookup& text) {
    ProfileButtonLabel label;
    for (const ProfileMenuEntry& entry : menu) {
        if (entry.checked) {
            label.caption = entry.text;
            break;
        }
    }
    label.tooltip = Lookup(text, "PROFILE_TIP") + label.caption;
    return label;
}

}  // namespace qm::profiles
