// The complete backup from the main window: export everything, import
// everything, the automatic backup taken before anything replaces what the
// keyboard holds, and undoing the last change from the newest of those. The same steps as
// quillmap-cli's export and import (the backup layer does the work); here every outcome is said in
// a message box.
#include <string>
#include <vector>

#include "app/MainController.h"
#include "backup/AutomaticBackups.h"
#include "backup/BackupFile.h"
#include "backup/BackupFormat.h"
#include "backup/BackupImport.h"
#include "platform/TextFormat.h"

namespace qm::app {

namespace {

// A question or report lists at most this many lines; the rest are counted.
constexpr size_t kListedLines = 25;

}  // namespace

backup::UserFiles MainController::userFiles() const {
    backup::UserFiles files;
    files.folder = ctx_.userPaths.userFolder;
    files.profileFile = ctx_.userPaths.profileFile;
    files.settingsFile = ctx_.userPaths.settingsFile;
    return files;
}

std::string MainController::textWith(std::string_view key, std::string_view value) const {
    return platform::formatWithText(text(key), value);
}

std::string MainController::listed(std::string_view headingKey,
                                   const std::vector<std::string>& lines) const {
    if (lines.empty()) {
        return {};
    }
    std::string out = "\n\n" + text(headingKey);
    for (size_t i = 0; i < lines.size() && i < kListedLines; ++i) {
        out += "\n  " + lines[i];
    }
    if (lines.size() > kListedLines) {
        out += "\n  " +
               platform::formatWithNumber(text("BACKUP_LIST_MORE"), lines.size() - kListedLines);
    }
    return out;
}

std::optional<backup::KeyboardSnapshot> MainController::snapshotForBackup(
    std::string_view failureKey) {
    if (!keyboardPresent_) {
        prompt_.message(textWith(failureKey, text("BACKUP_NO_KEYBOARD")));
        return std::nullopt;
    }
    prepareUserFolder(ctx_.paths, ctx_.userPaths);
    backup::SnapshotResult taken =
        backup::takeSnapshot(ctx_.link, userFiles(), prompt_, session_->text);
    if (!taken.snapshot) {
        prompt_.message(textWith(failureKey, taken.problem));
        return std::nullopt;
    }
    return std::move(taken.snapshot);
}

std::optional<std::string> MainController::saveAutomaticBackup(
    const backup::KeyboardSnapshot& current) {
    backup::AutomaticBackups automatic(userFiles().backupFolder());
    std::string why;
    const auto saved = automatic.save(backup::writeBackup(current.document), &why);
    if (!saved) {
        prompt_.message(textWith("AUTO_BACKUP_FAILED", why));
    }
    return saved;
}

void MainController::exportEverything(const std::string& path) {
    if (path.empty()) {
        return;
    }
    const auto current = snapshotForBackup("EXPORT_FAILED");
    if (!current) {
        return;
    }
    std::string problem;
    if (!backup::writeBackupFile(path, backup::writeBackup(current->document), &problem)) {
        prompt_.message(textWith("EXPORT_FAILED", path + ": " + problem));
        return;
    }
    prompt_.message(textWith("EXPORT_DONE", path) + listed("BACKUP_NOTES", current->notes));
}

void MainController::importEverything(const std::string& path) {
    importBackup(path, textWith("IMPORT_ASK", path), "IMPORT_DONE");
}

void MainController::undoLastChange() {
    const auto newest = backup::AutomaticBackups(userFiles().backupFolder()).newest();
    if (!newest) {
        prompt_.message(text("UNDO_NOTHING"));
        return;
    }
    importBackup(*newest, textWith("UNDO_ASK", *newest), "UNDO_DONE");
}

bool MainController::keepStateBeforeReplacing() {
    const auto current = snapshotForBackup("AUTO_BACKUP_FAILED");
    return current && saveAutomaticBackup(*current);
}

void MainController::importBackup(const std::string& path, const std::string& question,
                                  std::string_view doneKey) {
    if (path.empty()) {
        return;
    }
    // The whole file is checked before the keyboard is read or touched.
    std::string fileText, problem;
    if (!backup::readBackupFile(path, &fileText, &problem)) {
        prompt_.message(textWith("IMPORT_REFUSED", path + ": " + problem));
        return;
    }
    const backup::ReadResult read = backup::readBackup(fileText);
    if (!read.document) {
        prompt_.message(textWith("IMPORT_REFUSED", path + ": " + read.problem.describe()));
        return;
    }
    const auto current = snapshotForBackup("IMPORT_REFUSED");
    if (!current) {
        return;
    }
    const backup::PlanResult planned = backup::planImport(*read.document, *current, ctx_.link);
    if (!planned.plan) {
        prompt_.message(textWith("IMPORT_REFUSED", path + ": " + planned.problem.describe()));
        return;
    }
    const backup::ImportPlan& plan = *planned.plan;
    const std::string notApplied = listed("IMPORT_NOT_APPLIED", plan.notApplied);
    if (plan.changes.empty()) {
        prompt_.message(textWith("IMPORT_NOTHING_TO_CHANGE", path) + notApplied);
        return;
    }
    std::string asked = question;
    if (applyEnabled_) {
        asked += "\n\n" + text("IMPORT_DROPS_EDITS");
    }
    asked += listed("IMPORT_CHANGES", plan.changes) + notApplied;
    if (!prompt_.askYesNo(asked)) {
        return;
    }
    // What is replaced is kept first, so that an undo can put it back.
    const auto saved = saveAutomaticBackup(*current);
    if (!saved) {
        return;
    }
    const std::string failed =
        backup::applyImport(plan, *current, ctx_.link, userFiles(), prompt_, session_->text);
    // The window shows what the keyboard holds now, whether all of it was written or not.
    reloadActiveProfile();
    if (!failed.empty()) {
        prompt_.message(textWith("IMPORT_FAILED", failed) + "\n\n" +
                        textWith("AUTO_BACKUP_SAVED", *saved));
        return;
    }
    prompt_.message(textWith(doneKey, path) + notApplied + "\n\n" +
                    textWith("AUTO_BACKUP_SAVED", *saved));
}

}  // namespace qm::app
