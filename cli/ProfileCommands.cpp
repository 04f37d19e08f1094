// profile [N]: shows or switches the keyboard's active onboard profile (1..3).
#include "cli/CliCommand.h"
#include "protocol/CommandSet.h"
#include "protocol/ResultCode.h"

namespace qm::cli {
namespace {

int runProfile(CliContext& ctx, const std::vector<std::string>& args) {
    const CliCommand& self = *CliRegistry::instance().find("profile");
    if (args.size() > 1) {
        return usageError(ctx, self, "at most one profile number expected");
    }
    // Parsed profiles are zero-based, so -1 is free to mean "only show" and 0 is a real request to
    // switch to profile 1. Messages add the 1 back.
    int wanted = -1;
    if (args.size() == 1) {
        wanted = parseProfileArgument(args[0]);
        if (wanted < 0) {
            return usageError(ctx, self, "the profile is 1, 2 or 3, not '" + args[0] + "'");
        }
    }
    if (!ctx.connect()) {
        return kExitFailure;
    }
    if (wanted >= 0) {
        int r = protocol::setActiveProfile(ctx.link, wanted);
        if (r != protocol::kResultOk) {
            ctx.err << "error: switching to profile " << wanted + 1 << ": "
                    << protocol::resultText(r) << '\n';
            return kExitFailure;
        }
        ctx.out << "active profile: " << wanted + 1 << '\n';
        return kExitOk;
    }
    protocol::DeviceInfoBlock info;
    int r = protocol::cmdReadInfo(ctx.link, info);
    if (r != protocol::kResultOk) {
        ctx.err << "error: reading the active profile: " << protocol::resultText(r) << '\n';
        return kExitFailure;
    }
    int active = info.activeProfile();
    // Without this range check a reported 3 would be shown as "active profile: 4", a number the
    // command itself does not accept as an argument.
    if (active < 0 || active >= static_cast<int>(wire::kProfileCount)) {
        ctx.err << "error: the keyboard reports active profile " << active
                << ", which is not 0..2\n";
        return kExitFailure;
    }
    // Runs only after the range check, so the number handed to the link's cache is one of 0..2.
    // The switching branch has already returned by then.
    ctx.link.setActiveProfileCache(active);
    ctx.out << "active profile: " << active + 1 << '\n';
    return kExitOk;
}

const CliRegistration profile{
    {"profile", "[N]", "show the active onboard profile, or switch to profile N (1, 2 or 3)",
     runProfile}};

}  // namespace
}  // namespace qm::cli
