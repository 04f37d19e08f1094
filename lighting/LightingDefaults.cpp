/*
 * Refuses a profile outside 0..kProfiles - 1 with -201 before anything changes, then runs the
 * template steps ahead of the parameter write.
 */
#include "lighting/LightingDefaults.h"

namespace qm::lighting {

int restoreProfileDefaults(LightingParams& params, UserLighting& user, int profile) {
    if (profile < 0 || profile >= kProfiles) {
        return -201;
    }
    if (params.state().supportsUserMode()) {
        // Kept to undo the switch below; restoreDefaults takes its profile as an argument.
        const int current = params.state().currentProfile;
        params.setCurrentProfile(profile);
        user.installTemplate(profile);
        user.fillModeList();
        user.loadUserMode(true);
        params.setCurrentProfile(current);
        if (profile != current) {
            // The list and the table belong to the current profile.
            user.fillModeList();
            user.loadUserMode(false);
        }
    }
    params.restoreDefaults(profile);
    return params.lastWriteResult();
}

}  // namespace qm::lighting
