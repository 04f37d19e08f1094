/*
 * Compares each rule in turn, ignoring case, with the window's four names, so the order of the
 * rules outranks the order of the names; the default profile is the fallback.
 */
#include "autoswitch/RuleMatcher.h"

#include "platform/IniDocument.h"

namespace qm::autoswitch {

MatchResult matchWindow(const AutoSwitchSettings& settings, const ActiveWindow& window,
                        const std::string& executable) {
    const std::string* names[] = {&window.instance, &window.windowClass, &window.appId,
                                  &executable};
    for (const AutoSwitchRule& rule : settings.rules) {
        for (const std::string* name : names) {
            // An unknown name is empty and must not match a rule whose application is empty.
            if (!name->empty() && platform::equalsIgnoringCase(*name, rule.application)) {
                return {rule.profile, rule.application};
            }
        }
    }
    return {settings.defaultProfile, ""};
}

}  // namespace qm::autoswitch
