/*
 * Hands the keyboard over to an external updater program, and backs up the configuration to a
 * file. chooseFile remembers a path, and update checks it, sends the keyboard to its boot loader
 * and then launches the program, in that order. Launching and changing directory go through
 * replaceable functions. Failures reach the user as messages through the session's prompt.
 */
#include "profiles/FirmwareUpdate.h"

#include <sys/stat.h>
#include <unistd.h>

#include "config/ConfigActions.h"
#include "platform/ProcessLauncher.h"
#include "platform/TextFormat.h"
#include "protocol/CommandSet.h"
#include "protocol/ResultCode.h"

namespace qm::profiles {

namespace {

// stat follows symbolic links, so a link to a regular file passes. Folders must be refused here
// because they usually pass the execute check in update.
bool isRegularFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

FirmwareUpdate::FirmwareUpdate(config::ConfigSession& session, std::string packageFolder)
    : session_(session),
      packageFolder_(std::move(packageFolder)),
      launcher_([](const std::string& program) { return platform::launchDetached(program, {}); }),
      changeDirectory_([](const std::string& folder) { return ::chdir(folder.c_str()) == 0; }) {}

void FirmwareUpdate::chooseFile(const std::string& chosen) {
    if (!chosen.empty()) {
        path_ = chosen;
    }
    changeDirectory_(packageFolder_);
}

FirmwareUpdate::Outcome FirmwareUpdate::update() {
    if (!isRegularFile(path_)) {
        session_.prompt.message(session_.textOf(kMsgChooseUpdateFile));
        return Outcome::NoFile;
    }
    // A file that cannot be run must not leave the keyboard waiting in its boot
    // loader with nothing to update it: check before sending it there.
    if (::access(path_.c_str(), X_OK) != 0) {
        path_.clear();
        session_.prompt.message(session_.textOf(kMsgCannotRunUpdater));
        return Outcome::CannotRun;
    }
    // The path is still set on this exit, so Update can be tried again without choosing the file
    // anew.
    if (protocol::cmdEnterBoot(session_.link) != protocol::kResultOk) {
        session_.prompt.message(session_.textOf(kMsgCannotEnterBoot));
        return Outcome::BootRefused;
    }
    // The copy lets path_ be emptied before the launch, so it is forgotten whether or not the
    // updater starts.
    const std::string program = path_;
    path_.clear();
    if (launcher_(program)) {
        return Outcome::Started;
    }
    session_.prompt.message(session_.textOf(kMsgCannotRunUpdater));
    return Outcome::CannotRun;
}

int FirmwareUpdate::backup(const std::string& chosen) {
    if (chosen.empty()) {
        return config::kNotDone;
    }
    // One message names the file, or says why it could not be written.
    std::string problem;
    // problem supplies the text of the failure message; on success the message names the chosen
    // file instead.
    const int written = config::backupToFile(session_, chosen, &problem);
    session_.prompt.message(
        written == config::kDone
            ? platform::formatWithText(session_.textOf(kMsgBackupDone), chosen)
            : platform::formatWithText(session_.textOf(kMsgBackupFailed), problem));
    return written;
}

}  // namespace qm::profiles
