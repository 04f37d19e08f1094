// The complete backup from the command line:
//   export FILE              everything the keyboard and the per-user files hold, as JSON
//                            (FILE "-": standard output)
//   import [--dry-run] FILE  checks FILE completely, says what would change, asks (--yes),
//                            saves an automatic backup of the current state, then writes it all
//
// Refusals name the place in the file (line and column, or the JSON Pointer)
// and the reason; nothing is written then.
#include <string>
#include <vector>

#include "app/AppPaths.h"
#include "backup/AutomaticBackups.h"
#include "backup/BackupFile.h"
#include "backup/BackupFormat.h"
#include "backup/BackupImport.h"
#include "backup/KeyboardSnapshot.h"
#include "cli/CliCommand.h"
#include "cli/CliMessages.h"
#include "platform/ProcessPaths.h"

namespace qm::cli {
namespace {

// Export and import both take their paths from here, so a backup is read from the same files that
// an import later works on.
backup::UserFiles userFiles() {
    const app::UserPaths user = app::computeUserPaths(platform::xdgDataHome());
    backup::UserFiles files;
    files.folder = user.userFolder;
    files.profileFile = user.profileFile;
    files.settingsFile = user.settingsFile;
    return files;
}

// An empty result means the command cannot go on; both callers then return kExitFailure without
// adding a message of their own.
std::optional<backup::KeyboardSnapshot> snapshot(CliContext& ctx, const backup::UserFiles& files) {
    if (!ctx.connect()) {
        return std::nullopt;
    }
    backup::SnapshotResult r =
        backup::takeSnapshot(ctx.link, files, ctx.prompt, withEnglishMessages(ctx.text));
    if (!r.snapshot) {
        ctx.err << "error: " << r.problem << '\n';
        return std::nullopt;
    }
    // The move is needed because a member of a local variable is not moved implicitly on return;
    // without it the whole snapshot would be copied.
    return std::move(r.snapshot);
}

int runExport(CliContext& ctx, const std::vector<std::string>& args) {
    if (args.size() != 1) {
        return usageError(ctx, *CliRegistry::instance().find("export"), "one FILE expected");
    }
    // The keyboard is read before FILE is written, so a failed read leaves an existing backup of
    // that name as it was.
    const auto current = snapshot(ctx, userFiles());
    if (!current) {
        return kExitFailure;
    }
    // Notes go to the error stream, which keeps standard output pure JSON when FILE is "-".
    for (const std::string& note : current->notes) {
        ctx.err << "note: " << note << '\n';
    }
    const std::string text = backup::writeBackup(current->document);
    // Returns before the closing message, which would otherwise end up behind the JSON on standard
    // output.
    if (args[0] == "-") {
        ctx.out << text;
        return kExitOk;
    }
    std::string problem;
    if (!backup::writeBackupFile(args[0], text, &problem)) {
        ctx.err << "error: " << args[0] << ": " << problem << '\n';
        return kExitFailure;
    }
    ctx.out << "exported the keyboard's configuration to " << args[0] << '\n';
    return kExitOk;
}

// Runs in stages: parse the file, take a snapshot, plan, ask, save the automatic backup, apply.
// Each stage returns on failure, so applyImport is reached only when all the earlier ones have
// succeeded.
int runImport(CliContext& ctx, const std::vector<std::string>& args) {
    const CliCommand& self = *CliRegistry::instance().find("import");
    const std::optional<FileAndFlag> parsed = parseFileAndFlag(args, "--dry-run");
    if (!parsed) {
        return usageError(ctx, self, "one FILE expected");
    }
    const bool dryRun = parsed->flag;
    const std::string& path = parsed->path;

    // The whole file is checked before the keyboard is touched.
    std::string text, problem;
    if (!backup::readBackupFile(path, &text, &problem)) {
        ctx.err << "error: " << path << ": " << problem << "; nothing was changed\n";
        return kExitFailure;
    }
    const backup::ReadResult read = backup::readBackup(text);
    if (!read.document) {
        ctx.err << "error: " << path << ": " << read.problem.describe()
                << "; nothing was changed\n";
        return kExitFailure;
    }
    const backup::UserFiles files = userFiles();
    // This one snapshot is used three times: the plan is made against it, the automatic backup is
    // written from it, and applyImport receives it. It is taken for a dry run as well, so that
    // needs the keyboard too.
    const auto current = snapshot(ctx, files);
    if (!current) {
        return kExitFailure;
    }
    const backup::PlanResult planned = backup::planImport(*read.document, *current, ctx.link);
    if (!planned.plan) {
        ctx.err << "error: " << path << ": " << planned.problem.describe()
                << "; nothing was changed\n";
        return kExitFailure;
    }
    const backup::ImportPlan& plan = *planned.plan;
    // Printed ahead of the check for changes, so the user learns what is left out even when there
    // is nothing to write.
    for (const std::string& line : plan.notApplied) {
        ctx.out << "not applied: " << line << '\n';
    }
    // Ends before the question and the automatic backup, so importing a file whose contents are
    // already in place adds no further backup.
    if (plan.changes.empty()) {
        ctx.out << "the keyboard already holds " << path << "; nothing to change\n";
        return kExitOk;
    }
    ctx.out << (dryRun ? "would change:\n" : "changes:\n");
    for (const std::string& line : plan.changes) {
        ctx.out << "  " << line << '\n';
    }
    // Leaves after the list of changes but before the question, so a dry run never prompts and
    // saves no automatic backup.
    if (dryRun) {
        ctx.out << "dry run: nothing was written\n";
        return kExitOk;
    }
    // A refusal returns kExitFailure, so a script can tell it from a finished import.
    if (!ctx.prompt.askYesNo("Replace the key assignments, macros, lighting, report rate and "
                             "colour layouts of all three onboard profiles with " +
                             path + "?")) {
        ctx.err << "nothing changed\n";
        return kExitFailure;
    }
    // Comes after the confirmation, so neither a dry run nor a refusal gets this far, and before
    // the automatic backup is saved.
    app::prepareUserFolder(app::computeAppPaths(platform::executablePath()),
                           app::computeUserPaths(platform::xdgDataHome()));
    backup::AutomaticBackups automatic(files.backupFolder());
    std::string why;
    // Must stay ahead of applyImport: the saved file is what the user is told to import if
    // applying fails. Without a saved backup the import stops here.
    const auto saved = automatic.save(backup::writeBackup(current->document), &why);
    if (!saved) {
        ctx.err << "error: the automatic backup of the current state could not be saved (" << why
                << "); nothing was changed\n";
        return kExitFailure;
    }
    ctx.out << "saved the current state as " << *saved << '\n';
    // An empty string means success; otherwise it holds the reason, and the message adds the
    // command that restores the saved state.
    const std::string failed = backup::applyImport(plan, *current, ctx.link, files, ctx.prompt,
                                                   withEnglishMessages(ctx.text));
    if (!failed.empty()) {
        ctx.err << "error: " << failed << "; 'quillmap-cli import " << *saved
                << "' puts back what was there\n";
        return kExitFailure;
    }
    ctx.out << "imported " << path << '\n';
    return kExitOk;
}

// runExport finds its usage entry by this name, so a rename has to be made in both places; the
// same holds for "import" and runImport.
const CliRegistration exportCommand{
    {"export", "FILE",
     "write everything the keyboard and quillmap hold to a JSON backup (FILE - : stdout)",
     runExport}};
const CliRegistration importCommand{
    {"import", "[--dry-run] FILE",
     "check a JSON backup, say what changes, and write it all to the keyboard (asks; --yes)",
     runImport}};

}  // namespace
}  // namespace qm::cli
