// boot: puts the keyboard into its boot loader for a firmware update.
#include "cli/CliCommand.h"
#include "protocol/CommandSet.h"
#include "protocol/ResultCode.h"

namespace qm::cli {
namespace {

int runBoot(CliContext& ctx, const std::vector<std::string>& args) {
    if (!args.empty()) {
        return usageError(ctx, *CliRegistry::instance().find("boot"), "no arguments expected");
    }
    if (!ctx.connect()) {
        return kExitFailure;
    }
    if (!ctx.prompt.askYesNo(
            "Put the keyboard into its boot loader? It stops working as a keyboard until a "
            "firmware updater restarts it.")) {
        ctx.err << "cancelled: the keyboard was left as it is\n";
        return kExitFailure;
    }
    int r = protocol::cmdEnterBoot(ctx.link);
    if (r != protocol::kResultOk) {
        // The boot command expects no answer: its only failure is the write.
        ctx.err << "error: entering the boot loader: the command could not be written (" << r
                << ")\n";
        return kExitFailure;
    }
    ctx.out << "the keyboard is in its boot loader; start the firmware updater now\n";
    return kExitOk;
}

const CliRegistration boot{
    {"boot", "", "put the keyboard into its boot loader (asks first; --yes confirms)", runBoot}};

}  // namespace
}  // namespace qm::cli
