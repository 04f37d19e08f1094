/*
 * Sorts one argument by comparing its bare name with two tables. A name followed by "=" is looked
 * up only among the options that take a value, so "-style=fusion" gives Joined while "-reverse=1"
 * gives NotQt.
 */
#include "ui/QtArguments.h"

#include <array>
#include <string_view>

namespace qm::ui {

namespace {

constexpr std::array<std::string_view, 15> kWithValue = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon",
    "qwindowtitle", "session", "style", "stylesheet",
    // X11 only.
    "display", "geometry", "title", "name", "visual"};

constexpr std::array<std::string_view, 6> kFlags = {"reverse", "widgetcount", "nograb",
                                                    "dograb",  "sync",        "testability"};

}  // namespace

QtArgument classifyQtArgument(const std::string& argument) {
    std::string_view name = argument;
    if (name.size() < 2 || name[0] != '-') {
        return QtArgument::NotQt;
    }
    // "--style" and "-style" both become "style". A bare "--" leaves an empty name, which matches
    // no table entry and ends as NotQt.
    name.remove_prefix(name.substr(0, 2) == "--" ? 2 : 1);
    const size_t equals = name.find('=');
    if (equals != std::string_view::npos) {
        const std::string_view key = name.substr(0, equals);
        for (std::string_view option : kWithValue) {
            if (key == option) {
                return QtArgument::Joined;
            }
        }
        // This name counts only with a joined value; without "=" it falls through both tables to
        // NotQt.
        return key == "qmljsdebugger" ? QtArgument::Joined : QtArgument::NotQt;
    }
    for (std::string_view option : kWithValue) {
        if (name == option) {
            return QtArgument::WithValue;
        }
    }
    for (std::string_view option : kFlags) {
        if (name == option) {
            return QtArgument::Flag;
        }
    }
    return QtArgument::NotQt;
}

}  // namespace qm::ui
