/*
 * Checks which window backend a set of environment variables leads to, and what a caller gets when
 * no socket source can be opened. A table of environments goes through chooseBackend by way of a
 * lookup function, so the variables of the machine running the tests play no part. Hand-made
 * choices then go straight to openSocketSource, which must return null and leave its reason in the
 * error string.
 */
#include "autoswitch/BackendChoice.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

namespace {

using namespace qm::autoswitch;

TEST(BackendChoice, TheSessionDecides) {
    using Env = std::map<std::string, std::string>;
    struct Case {
        Env env;
        BackendKind kind;
        std::string address;
        std::string reason;
    };
    // The rows fix an order of preference: a compositor's socket wins over DISPLAY, and so does
    // KDE in upper or lower case. "KDEish" falls through to X11 because a desktop name has to
    // match whole.
    const Case cases[] = {
        {{{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "x11"}, {"XDG_CURRENT_DESKTOP", "XFCE"}},
         BackendKind::X11,
         ":0",
         ""},
        {{{"DISPLAY", ":1"}}, BackendKind::X11, ":1", ""},
        {{{"SWAYSOCK", "/run/user/1000/sway-ipc.sock"},
          {"XDG_SESSION_TYPE", "wayland"},
          {"DISPLAY", ":0"}},
         BackendKind::Sway,
         "/run/user/1000/sway-ipc.sock",
         ""},
        {{{"I3SOCK", "/tmp/i3.sock"}, {"DISPLAY", ":0"}}, BackendKind::I3, "/tmp/i3.sock", ""},
        {{{"XDG_CURRENT_DESKTOP", "KDE"}, {"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":0"}},
         BackendKind::KWin,
         "",
         ""},
        {{{"XDG_CURRENT_DESKTOP", "kde"}, {"XDG_SESSION_TYPE", "x11"}, {"DISPLAY", ":0"}},
         BackendKind::KWin,
         "",
         ""},
        {{{"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"},
          {"XDG_SESSION_TYPE", "wayland"},
          {"DISPLAY", ":0"}},
         BackendKind::None,
         "",
         "this Wayland desktop (ubuntu:GNOME) does not tell other programs which window is in "
         "front"},
        {{{"XDG_CURRENT_DESKTOP", "KDEish"}, {"XDG_SESSION_TYPE", "x11"}, {"DISPLAY", ":0"}},
         BackendKind::X11,
         ":0",
         ""},
        {{}, BackendKind::None, "", "no X11 display and no known Wayland desktop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.env));
        // An unset variable reads as an empty string, so the choice cannot tell unset from empty.
        const BackendChoice choice = chooseBackend([&](const char* name) {
            const auto found = c.env.find(name);
            return found == c.env.end() ? std::string() : found->second;
        });
        EXPECT_EQ(choice.kind, c.kind);
        EXPECT_EQ(choice.address, c.address);
        EXPECT_EQ(choice.reason, c.reason);
    }
}

TEST(BackendChoice, NoneOpensNothingAndSaysWhy) {
    std::string error;
    EXPECT_EQ(openSocketSource({BackendKind::None, "", "no desktop"}, {}, &error), nullptr);
    EXPECT_EQ(error, "no desktop");
    // The reason is empty here, so the message has to come from the failed connection and replace
    // the earlier one.
    EXPECT_EQ(openSocketSource({BackendKind::X11, "127.0.0.1:999", ""}, {}, &error), nullptr);
    EXPECT_EQ(error, "cannot connect to the X11 display 127.0.0.1:999");
}

}  // namespace
