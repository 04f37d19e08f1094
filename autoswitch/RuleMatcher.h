// Which onboard profile the window in front asks for. A window answers to
// several names (the two WM_CLASS names, its app_id, the file name of its
// program); the first rule in the settings that names any of them wins, so
// the order of the rules is the one order a user has to think about. No rule:
// the default profile.
#pragma once

#include <string>

#include "autoswitch/ActiveWindow.h"
#include "autoswitch/AutoSwitchSettings.h"

namespace qm::autoswitch {

struct MatchResult {
    int profile = kLeaveAsItIs;  // 1..3, or kLeaveAsItIs
    std::string rule;            // the application of the rule that matched; "" for the default
};

// executable: the file name of the window's program ("" when unknown).
MatchResult matchWindow(const AutoSwitchSettings& settings, const ActiveWindow& window,
                        const std::string& executable);

}  // namespace qm::autoswitch
