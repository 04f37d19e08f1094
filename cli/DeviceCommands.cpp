// devices: every HID path and why it was taken or left; info: what the keyboard
// says about itself.

#include "cli/CliCommand.h"
#include "device/DeviceDiagnosis.h"
#include "device/InterfaceRecognition.h"
#include "protocol/CommandSet.h"
#include "protocol/ResultCode.h"

namespace qm::cli {
namespace {

// Asks the backend directly and does not call connect(), so it can still explain each path when no
// keyboard is found.
int runDevices(CliContext& ctx, const std::vector<std::string>& args) {
    if (!args.empty()) {
        return usageError(ctx, *CliRegistry::instance().find("devices"), "no arguments expected");
    }
    device::DiagnosisReport report = device::diagnoseDevices(ctx.backend);
    // A failed listing is kept apart from an empty one: this ends the command, while an empty list
    // is reported below.
    if (!report.enumerated) {
        ctx.err << "error: the HID interfaces could not be listed\n";
        return kExitFailure;
    }
    for (const auto& p : report.paths) {
        ctx.out << p.path << "\n    " << p.explain() << '\n';
    }
    if (report.paths.empty()) {
        ctx.out << "no HID interfaces found\n";
    }
    // Checked after the paths are printed, so the reasons for ignoring them are on screen even
    // when the command fails.
    if (!report.hasCommandInterface()) {
        ctx.err << "error: no keyboard found\n";
        return kExitFailure;
    }
    // Only a warning: commands can still be sent without the event interface, so the exit code
    // stays kExitOk.
    if (!report.hasEventInterface()) {
        ctx.err << "warning: the keyboard's event interface was not found; changes made on "
                   "the keyboard itself will not be noticed\n";
    }
    return kExitOk;
}

// Connects, reads the information block afresh and prints it together with values held by the
// link.
int runInfo(CliContext& ctx, const std::vector<std::string>& args) {
    if (!args.empty()) {
        return usageError(ctx, *CliRegistry::instance().find("info"), "no arguments expected");
    }
    if (!ctx.connect()) {
        return kExitFailure;
    }
    protocol::DeviceInfoBlock info;
    int r = protocol::cmdReadInfo(ctx.link, info);
    if (r != protocol::kResultOk) {
        ctx.err << "error: reading the information block: " << protocol::resultText(r) << '\n';
        return kExitFailure;
    }
    // The link takes over the new values before anything is printed, because the macro capacity
    // below is read back from the link, not from the block.
    ctx.link.setActiveProfileCache(info.activeProfile());
    ctx.link.setMacroCapacity(info.macroCapacityBytes());

    const auto& attributes = ctx.link.commandDevice().attributes();
    bool variantA = device::isVariantA(attributes.vendorId, attributes.productId);
    ctx.out << "variant: " << (variantA ? "A" : "B") << " (" << device::hex4(attributes.vendorId)
            << ':' << device::hex4(attributes.productId) << ")\n";
    ctx.out << "key count: " << ctx.link.keyCount() << '\n';
    ctx.out << "image size: " << ctx.link.imageSize() << " bytes per profile\n";
    int active = info.activeProfile();
    // The number comes from the keyboard, so it is checked before being shown from 1: 0 prints as
    // profile 1, while a value outside the range is printed unchanged as unknown.
    if (active >= 0 && active < static_cast<int>(wire::kProfileCount)) {
        ctx.out << "active profile: " << active + 1 << '\n';
    } else {
        ctx.out << "active profile: unknown (the keyboard reports " << active << ")\n";
    }
    ctx.out << "macro capacity: " << ctx.link.macroCapacity() << " bytes\n";
    ctx.out << "lighting modes:";
    for (int mode : info.supportedModes()) {
        ctx.out << ' ' << mode;
    }
    ctx.out << '\n';
    return kExitOk;
}

// The name must match the one runDevices passes to find(), whose result it dereferences; the same
// goes for info.
const CliRegistration devices{
    {"devices", "", "list every HID interface and why it is used or ignored", runDevices}};
const CliRegistration info{
    {"info", "",
     "show the keyboard: variant, key count, image size, active profile, macro capacity, "
     "lighting modes",
     runInfo}};

}  // namespace
}  // namespace qm::cli
