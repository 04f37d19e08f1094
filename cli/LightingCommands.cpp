// lighting [--profile N]: the lighting parameters of a profile in words.
// lighting set [--profile N] CHANGES...: each change written as the lighting
//   panel writes it, in the order given.
// report-rate [--profile N] [INDEX]: show or set the report rate index.
//
// The profile defaults to the keyboard's active one. Every argument is checked
// before anything is sent, and the chosen mode must be one the keyboard offers
// (the panel lists no other).
#include "cli/LightingCommands.h"

#include <cstdlib>
#include <optional>
#include <sstream>

#include "app/AppPaths.h"
#include "lighting/LightingDefaults.h"
#include "lighting/LightingParams.h"
#include "lighting/LinkLightingPort.h"
#include "lighting/ModeCatalogue.h"
#include "lighting/UserLighting.h"
#include "platform/ProcessPaths.h"
#include "protocol/CommandSet.h"
#include "protocol/ResultCode.h"

namespace qm::cli {
namespace {

using lighting::Colour;
using lighting::LightingState;

// Indexed by the stored mode-17 value, so the order of the names carries meaning: "green" parses
// to 2, and a stored 2 prints as "green". The parse loop and the & 3 mask both count on four
// entries.
constexpr const char* kMode17Names[4] = {"red", "yellow", "green", "blue"};

// The lighting objects of one command run.
struct Session {
    // The show, set and report-rate commands build a Session before readProfile connects, so
    // construction must not need a working link.
    explicit Session(CliContext& ctx)
        : userPaths(app::computeUserPaths(platform::xdgDataHome())),
          port(ctx.link),
          params(state, port, userPaths.settingsFile),
          user(params, port, userPaths.userFolder,
               app::computeAppPaths(platform::executablePath()).colourTemplateFile()) {}

    // Members are initialised in declaration order, and it matters here: params is built from
    // state, port and userPaths, and user from params, port and userPaths. Moving a member above
    // one it depends on would hand over an object that is not constructed yet.
    app::UserPaths userPaths;
    LightingState state;
    lighting::LinkLightingPort port;
    lighting::LightingParams params;
    lighting::UserLighting user;
};

// Accepts decimal digits only, so "-1", "+5" and "0x5" are refused, while "007" gives 7. Bounds
// are inclusive, and an empty optional covers bad text and a value out of range alike. The
// three-digit limit rules out overflow in atoi and is enough because the largest bound used here
// is 255.
std::optional<int> parseNumber(const std::string& text, int lo, int hi) {
    if (text.empty() || text.size() > 3)
        return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    int v = std::atoi(text.c_str());
    if (v < lo || v > hi)
        return std::nullopt;
    return v;
}

// Needs exactly three comma-separated parts. "255,128,0" fills values in that order; "255,,0"
// fails in parseNumber on the empty middle part, and "1,2,3,4" is refused at the fourth part,
// before an index past the end of values is used.
std::optional<Colour> parseColour(const std::string& text) {
    std::istringstream in(text);
    std::string part;
    int values[3];
    int n = 0;
    while (std::getline(in, part, ',')) {
        if (n == 3)
            return std::nullopt;
        auto v = parseNumber(part, 0, 255);
        if (!v)
            return std::nullopt;
        values[n++] = *v;
    }
    // getline yields no empty part after a trailing comma, so "1,2,3," also ends with n == 3 and
    // has to be caught by its last character. Empty text leaves n at 0, and the short circuit then
    // keeps back() from being called on it.
    if (n != 3 || text.back() == ',')
        return std::nullopt;
    return lighting::rgb(values[0], values[1], values[2]);
}

std::string colourText(Colour c) {
    return std::to_string(lighting::red(c)) + "," + std::to_string(lighting::green(c)) + "," +
           std::to_string(lighting::blue(c));
}

// Every value other than kDirectionSecond reads as the first direction. The same value is "left",
// "up" or "outward" depending on the mode, so the caller must pass the mode the direction belongs
// to.
std::string directionText(int mode, int direction) {
    const bool first = direction != lighting::kDirectionSecond;
    switch (lighting::modeOptions(mode).direction) {
        case lighting::DirectionKind::LeftRight:
            return first ? "left" : "right";
        case lighting::DirectionKind::UpDown:
            return first ? "up" : "down";
        case lighting::DirectionKind::OutwardInward:
            return first ? "outward" : "inward";
        case lighting::DirectionKind::None:
            break;
    }
    return first ? "first (not used by this mode)" : "second (not used by this mode)";
}

// Picks "--profile N" out of args; the rest stays in `rest`.
bool takeProfile(CliContext& ctx, const CliCommand& self, const std::vector<std::string>& args,
                 int& profile, std::vector<std::string>& rest, int& status) {
    // -1 stands for "not given"; parsed profiles are zero-based, so 0 means profile 1. When the
    // function returns false, status holds the exit code for the caller to return. A repeated
    // --profile is checked each time and the last one wins.
    profile = -1;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--profile") {
            if (i + 1 >= args.size()) {
                status = usageError(ctx, self, "--profile needs a profile number");
                return false;
            }
            // The increment steps over the number so that it does not land in rest; from here on
            // args[i] is the number, which the error text quotes.
            profile = parseProfileArgument(args[++i]);
            if (profile < 0) {
                status = usageError(ctx, self, "the profile is 1, 2 or 3, not '" + args[i] + "'");
                return false;
            }
        } else {
            rest.push_back(args[i]);
        }
    }
    return true;
}

// Connects, makes the profile current (the active one when none was given)
// and reads the parameters.
bool readProfile(CliContext& ctx, Session& s, int profile) {
    if (!ctx.connect())
        return false;
    if (profile < 0) {
        profile = protocol::getActiveProfile(ctx.link);
        // The test catches a negative result as well as a number above 2, so a failed query is not
        // taken for a profile.
        if (profile < 0 || profile > 2) {
            ctx.err << "error: reading the active profile: no valid answer from the keyboard\n";
            return false;
        }
    }
    s.params.setCurrentProfile(profile);
    // A zero return alone is not enough: the read must also be complete, because printState and
    // the check of offered modes work on the state it fills.
    if (s.params.read() != 0 || !s.params.lastReadComplete()) {
        ctx.err << "error: reading the lighting parameters of profile " << profile + 1
                << ": no answer from the keyboard\n";
        return false;
    }
    return true;
}

void printState(CliContext& ctx, const LightingState& s) {
    std::ostream& out = ctx.out;
    out << "profile: " << s.currentProfile + 1 << '\n';
    out << "supported modes:";
    for (const auto& e : s.modeTable)
        out << ' ' << e.mode;
    out << '\n';
    out << "mode: " << s.mode;
    if (!lighting::modeOptions(s.mode).known)
        out << " (not offered by the lighting panel)";
    out << '\n';
    out << "brightness: " << s.brightness << '\n';
    // The value runs against the position: value 0 is position 5 and value 5 is position 0. The
    // option --speed-position takes the position, not the value.
    out << "speed: position " << 5 - s.speed << " (value " << s.speed << ")\n";
    out << "direction: " << directionText(s.mode, s.direction) << '\n';
    out << "colour: " << colourText(s.colour) << '\n';
    out << "multicolour: " << (s.multicolour ? "on" : "off") << '\n';
    // The mask keeps the index inside the four names whatever the state holds; a value of 6, for
    // instance, prints name 2, "green".
    out << "mode-17 colour: " << kMode17Names[s.mode17Colour & 3] << '\n';
    out << "report rate: " << s.reportRate << " (report" << s.reportRate + 1 << ")\n";
    out << "user-defined lighting: " << (s.supportsUserMode() ? "supported" : "not supported")
        << '\n';
    out << "lighting panel: " << (s.panelActive ? "on" : "off") << '\n';
}

int runLightingShow(CliContext& ctx, const CliCommand& self, const std::vector<std::string>& args) {
    int profile;
    std::vector<std::string> rest;
    int status = kExitUsage;
    if (!takeProfile(ctx, self, args, profile, rest, status))
        return status;
    if (!rest.empty())
        return usageError(ctx, self, "unexpected argument '" + rest[0] + "'");
    Session s(ctx);
    if (!readProfile(ctx, s, profile))
        return kExitFailure;
    printState(ctx, s.state);
    return kExitOk;
}

// One parsed option. Depending on kind, value holds a number, a direction constant, 1 or 0 for on
// or off, or an index into kMode17Names. Only ColourPick uses colour, and its value is a filler 0.
struct Change {
    enum Kind { Mode, Brightness, Speed, Direction, ColourPick, Multicolour, Mode17 } kind;
    int value = 0;
    Colour colour = 0;
};

int runLightingSet(CliContext& ctx, const CliCommand& self, const std::vector<std::string>& args) {
    int profile;
    std::vector<std::string> rest;
    int status = kExitUsage;
    if (!takeProfile(ctx, self, args, profile, rest, status))
        return status;

    // Options come in pairs, so each turn of the loop consumes two words. Repeated options are not
    // merged: "--brightness 1 --brightness 4" makes two entries, applied one after the other.
    std::vector<Change> changes;
    for (size_t i = 0; i < rest.size(); ++i) {
        const std::string& opt = rest[i];
        if (i + 1 >= rest.size())
            return usageError(ctx, self, opt + " needs a value");
        const std::string& v = rest[++i];
        auto bad = [&](const std::string& expected) {
            return usageError(ctx, self, opt + " takes " + expected + ", not '" + v + "'");
        };
        if (opt == "--mode") {
            auto m = parseNumber(v, 1, 255);
            if (!m)
                return bad("a mode number");
            changes.push_back({Change::Mode, *m});
        } else if (opt == "--brightness") {
            auto b = parseNumber(v, 0, 5);
            if (!b)
                return bad("0..5");
            changes.push_back({Change::Brightness, *b});
        } else if (opt == "--speed-position") {
            auto p = parseNumber(v, 0, 5);
            if (!p)
                return bad("0..5");
            changes.push_back({Change::Speed, *p});
        } else if (opt == "--direction") {
            if (v != "first" && v != "second")
                return bad("first or second");
            changes.push_back({Change::Direction, v == "first" ? lighting::kDirectionFirst
                                                               : lighting::kDirectionSecond});
        } else if (opt == "--color") {
            auto c = parseColour(v);
            if (!c)
                return bad("R,G,B with each 0..255");
            changes.push_back({Change::ColourPick, 0, *c});
        } else if (opt == "--multicolor") {
            if (v != "on" && v != "off")
                return bad("on or off");
            changes.push_back({Change::Multicolour, v == "on" ? 1 : 0});
        } else if (opt == "--mode17-color") {
            int c = -1;
            for (int k = 0; k < 4; ++k) {
                if (v == kMode17Names[k])
                    c = k;
            }
            if (c < 0)
                return bad("red, yellow, green or blue");
            changes.push_back({Change::Mode17, c});
        } else {
            return usageError(ctx, self, "unknown option '" + opt + "'");
        }
    }
    if (changes.empty())
        return usageError(ctx, self, "nothing to change");

    Session s(ctx);
    if (!readProfile(ctx, s, profile))
        return kExitFailure;
    // Needs the modeTable that readProfile filled. All mode changes are checked before the loop
    // that applies changes, so "--brightness 3 --mode 99" on a keyboard without mode 99 leaves the
    // brightness alone too.
    for (const auto& c : changes) {
        if (c.kind != Change::Mode)
            continue;
        bool offered = false;
        for (const auto& e : s.state.modeTable)
            offered = offered || e.mode == c.value;
        if (!offered) {
            ctx.err << "error: the keyboard does not offer lighting mode " << c.value
                    << "; nothing was changed\n";
            return kExitFailure;
        }
    }

    auto& p = s.params;
    for (const auto& c : changes) {
        bool sent = false;
        std::string what;
        switch (c.kind) {
            case Change::Mode:
                sent = p.chooseMode(c.value);
                what = "mode: " + std::to_string(c.value);
                break;
            case Change::Brightness:
                sent = p.setBrightnessPosition(c.value);
                what = "brightness: " + std::to_string(c.value);
                break;
            case Change::Speed:
                sent = p.setSpeedPosition(c.value);
                what = "speed: position " + std::to_string(c.value);
                break;
            case Change::Direction:
                sent = p.setDirection(c.value);
                // The mode is taken from the state at this turn of the loop, not when the
                // arguments were parsed, because the word for a direction depends on it.
                what = "direction: " + directionText(s.state.mode, c.value);
                break;
            case Change::ColourPick:
                sent = p.pickColour(c.colour);
                what = "colour: " + colourText(c.colour) + " (multicolour off)";
                break;
            case Change::Multicolour:
                sent = p.setMulticolour(c.value != 0);
                what = std::string("multicolour: ") + (c.value ? "on" : "off");
                break;
            case Change::Mode17:
                sent = p.setMode17Colour(c.value);
                what = std::string("mode-17 colour: ") + kMode17Names[c.value];
                break;
        }
        // The result is consulted only when this setter reports a write; otherwise it would speak
        // of an earlier one. A failure ends the run at once: later changes are not sent, and
        // earlier ones, already printed, are not taken back.
        if (sent && p.lastWriteResult() != protocol::kResultOk) {
            ctx.err << "error: writing " << what << ": "
                    << protocol::resultText(p.lastWriteResult()) << '\n';
            return kExitFailure;
        }
        ctx.out << what << (sent ? "" : " (unchanged)") << '\n';
    }
    return kExitOk;
}

// The word "set" counts only in first place. "lighting --profile 2 set" takes the show path, which
// refuses "set" as an unexpected argument.
int runLighting(CliContext& ctx, const std::vector<std::string>& args) {
    const CliCommand& self = *CliRegistry::instance().find("lighting");
    if (!args.empty() && args[0] == "set") {
        return runLightingSet(ctx, self, std::vector<std::string>(args.begin() + 1, args.end()));
    }
    return runLightingShow(ctx, self, args);
}

int runReportRate(CliContext& ctx, const std::vector<std::string>& args) {
    const CliCommand& self = *CliRegistry::instance().find("report-rate");
    int profile;
    std::vector<std::string> rest;
    int status = kExitUsage;
    if (!takeProfile(ctx, self, args, profile, rest, status))
        return status;
    if (rest.size() > 1)
        return usageError(ctx, self, "at most one report rate index expected");
    // An optional keeps "no index given" apart from index 0, which is a valid choice.
    std::optional<int> index;
    if (rest.size() == 1) {
        index = parseNumber(rest[0], 0, 3);
        if (!index)
            return usageError(ctx, self, "the index is 0..3, not '" + rest[0] + "'");
    }
    Session s(ctx);
    if (!readProfile(ctx, s, profile))
        return kExitFailure;
    if (index) {
        s.params.setReportRate(*index);
        if (s.params.lastWriteResult() != protocol::kResultOk) {
            ctx.err << "error: writing the report rate: "
                    << protocol::resultText(s.params.lastWriteResult()) << '\n';
            return kExitFailure;
        }
    }
    ctx.out << "report rate: " << s.state.reportRate << " (report" << s.state.reportRate + 1
            << ") in profile " << s.state.currentProfile + 1 << '\n';
    return kExitOk;
}

const CliRegistration lightingCommand{
    {"lighting",
     "[set] [--profile N] [--mode M] [--brightness 0..5] [--speed-position 0..5] "
     "[--direction first|second] [--color R,G,B] [--multicolor on|off] "
     "[--mode17-color red|yellow|green|blue]",
     "show a profile's lighting, or with 'set' change it as the lighting panel does", runLighting}};

const CliRegistration reportRateCommand{
    {"report-rate", "[--profile N] [INDEX]",
     "show or set the report rate index 0..3 (buttons report1..report4)", runReportRate}};

}  // namespace

int restoreLightingDefaults(CliContext& ctx) {
    if (!ctx.connect())
        return kExitFailure;
    Session s(ctx);
    const int active = protocol::getActiveProfile(ctx.link);
    // An invalid active profile falls back to 0 here instead of ending the command as in
    // readProfile, since the loop below goes through all three profiles by number anyway.
    s.params.setCurrentProfile(active >= 0 && active <= 2 ? active : 0);
    if (s.params.read() != 0) {
        ctx.err << "error: reading the lighting modes: no answer from the keyboard\n";
        return kExitFailure;
    }
    // Stops at the first failure: if profile 2 cannot be written, profile 1 already has its
    // defaults and profile 3 has not been touched.
    for (int p = 0; p < 3; ++p) {
        int r = lighting::restoreProfileDefaults(s.params, s.user, p);
        if (r != protocol::kResultOk) {
            ctx.err << "error: writing the default lighting of profile " << p + 1 << ": "
                    << protocol::resultText(r) << '\n';
            return kExitFailure;
        }
    }
    return kExitOk;
}

}  // namespace qm::cli
