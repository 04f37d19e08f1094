// Unapplied key edits at the end of a run. The user's Exit asks what to do
// with them; an end nobody can answer (a signal, --kill, logout) applies
// nothing and loses nothing: the edits go to a file of their own beside the
// per-user profile file, and the next start offers them again once the
// keyboard is read.
#include <filesystem>
#include <mutex>

#include "app/MainController.h"
#include "config/ProfileFile.h"
#include "platform/AtomicFile.h"

namespace qm::app {

void MainController::requestExitByUser() {
    if (exited_) {
        return;
    }
    if (applyEnabled_) {
        const platform::PendingEditsChoice choice =
            prompt_.askApplyDiscardCancel(text("EXIT_UNAPPLIED_ASK"));
        if (exited_) {
            return;  // ended while the question was open: the edits were kept
        }
        switch (choice) {
            case platform::PendingEditsChoice::Cancel:
                return;
            case platform::PendingEditsChoice::Apply:
                apply();
                if (applyEnabled_) {
                    return;  // the failure was said; the edits stay for another try
                }
                break;
            case platform::PendingEditsChoice::Discard:
                setApplyEnabled(false);
                break;
        }
    }
    requestExit();
}

void MainController::keepUnappliedEdits() {
    if (!applyEnabled_) {
        return;
    }
    prepareUserFolder(ctx_.paths, ctx_.userPaths);
    std::lock_guard lock(ctx_.document.masterLock());
    if (!ctx_.document.master().keyBlock) {
        return;
    }
    // A failure is reported by the file layer; nothing else can be done at the end.
    static_cast<void>(config::replaceFileContents(ctx_.userPaths.unappliedEditsFile,
                                                  config::serializeMaster(ctx_.document.master()),
                                                  platform::LinkRule::NeverFollow));
}

void MainController::offerKeptEdits() {
    const std::string& kept = ctx_.userPaths.unappliedEditsFile;
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(kept, error))) {
        return;
    }
    // Asked as "delete?" so that No, the default answer, keeps them: Enter
    // pressed without reading loses nothing.
    const bool take = !prompt_.askYesNo(text("KEPT_EDITS_DELETE_ASK"));
    if (exited_) {
        return;  // the question was closed by the exit: still kept
    }
    if (take) {
        if (config::loadProfileFile(ctx_.document, kept) == config::kDone) {
            refreshKeyView(currentProfile());
            setApplyEnabled(true);
        } else {
            prompt_.message(text("KEPT_EDITS_UNREADABLE"));
        }
    }
    std::filesystem::remove(kept, error);
}

}  // namespace qm::app
