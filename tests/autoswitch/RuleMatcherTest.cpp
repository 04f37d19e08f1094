#include "autoswitch/RuleMatcher.h"

#include <string>

#include <gtest/gtest.h>

namespace {

using namespace qm::autoswitch;

TEST(RuleMatcher, FirstRuleNamingTheWindowWinsElseTheDefault) {
    const AutoSwitchSettings settings{
        true, 1, {{"Navigator", 2}, {"code", 3}, {"org.gnome.Nautilus", 2}, {"supertux2", 3}}};
    struct Case {
        ActiveWindow window;
        std::string executable;
        int profile;
        std::string rule;
    };
    const Case cases[] = {
        {{"navigator", "firefox", "", 10}, "firefox-esr", 2, "Navigator"},  // instance, any case
        {{"code", "Code", "", 11}, "code", 3, "code"},                      // instance and class
        {{"x", "CODE", "", 0}, "", 3, "code"},                              // class only
        {{"", "", "org.gnome.nautilus", 12}, "nautilus", 2, "org.gnome.Nautilus"},  // app_id
        {{"", "", "", 13}, "SuperTux2", 3, "supertux2"},  // program file name
        // Two rules name the window: the first in the settings wins.
        {{"navigator", "code", "", 0}, "", 2, "Navigator"},
        {{"code", "navigator", "", 0}, "", 2, "Navigator"},
        // No rule: the default. A part of a name is not the name.
        {{"xterm", "XTerm", "", 14}, "xterm", 1, ""},
        {{"codes", "vscode", "code.desktop", 0}, "cod", 1, ""},
        {{}, "", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window.describe() + " exe " + c.executable);
        const MatchResult result = matchWindow(settings, c.window, c.executable);
        EXPECT_EQ(result.profile, c.profile);
        EXPECT_EQ(result.rule, c.rule);
    }
}

TEST(RuleMatcher, WithoutDefaultAnUnnamedApplicationLeavesTheKeyboardAlone) {
    const AutoSwitchSettings settings{true, kLeaveAsItIs, {{"game", 3}}};
    EXPECT_EQ(matchWindow(settings, {"other", "Other", "", 1}, "other").profile, kLeaveAsItIs);
    EXPECT_EQ(matchWindow(settings, {"", "", "", 1}, "GAME").profile, 3);
}

}  // namespace
