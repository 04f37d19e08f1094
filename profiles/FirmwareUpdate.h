// The firmware update hand-over without widgets. The program does not flash
// firmware itself: the user picks an updater program, Update puts the keyboard
// into its boot loader (CMD_ENTER_BOOT, send-only) and starts that program
// directly (no shell, no arguments, detached), and the dialog closes. Backup
// writes the configuration document to a profile file first.
//
// The chosen path survives closing and reopening the dialog; it is emptied
// after a launch attempt and by Cancel update.
#pragma once

#include <functional>
#include <string>

#include "config/ConfigSession.h"

namespace qm::profiles {

// Language-file keys of the dialog's messages.
inline constexpr const char* kMsgChooseUpdateFile = "UPDATE_CHOOSE_FILE";
inline constexpr const char* kMsgCannotEnterBoot = "UPDATE_NO_BOOT";
inline constexpr const char* kMsgCannotRunUpdater = "UPDATE_CANNOT_RUN";
inline constexpr const char* kMsgBackupDone = "UPDATE_BACKUP_DONE";
inline constexpr const char* kMsgBackupFailed = "UPDATE_BACKUP_FAILED";

class FirmwareUpdate {
  public:
    // Starts the updater; true when it was started. Tests replace it.
    using Launcher = std::function<bool(const std::string& program)>;
    // Makes a folder the process's current directory; true on success.
    using ChangeDirectory = std::function<bool(const std::string& folder)>;

    FirmwareUpdate(config::ConfigSession& session, std::string packageFolder);

    void setLauncher(Launcher launcher) { launcher_ = std::move(launcher); }
    void setChangeDirectory(ChangeDirectory change) { changeDirectory_ = std::move(change); }

    const std::string& packageFolder() const { return packageFolder_; }
    const std::string& updateFilePath() const { return path_; }

    // Open: a chosen path (empty: the dialog was cancelled) becomes the update
    // file; either way the package folder becomes the current directory.
    void chooseFile(const std::string& chosen);

    enum class Outcome {
        Started,      // the updater runs: close the dialog
        NoFile,       // nothing chosen, or the file is gone
        BootRefused,  // CMD_ENTER_BOOT could not be written; the path is kept
        CannotRun,    // the updater could not be started; the path is emptied
    };
    // Update. Every outcome but Started shows its message.
    Outcome update();

    // Cancel update: forgets the file (the dialog then closes).
    void cancelUpdate() { path_.clear(); }

    // Backup to the chosen path (empty: cancelled, nothing happens) under
    // masterLock, replacing the file atomically; tells the user how it went.
    // The write's result, 0 for a cancelled dialog.
    int backup(const std::string& chosen);

  private:
    config::ConfigSession& session_;
    std::string packageFolder_;
    std::string path_;
    Launcher launcher_;
    ChangeDirectory changeDirectory_;
};

}  // namespace qm::profiles
