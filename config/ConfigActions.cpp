/*
 * Carries out the document-wide actions: apply, clear, restore, back up and switch profile. Edits
 * live in the master copy, which is read and changed under its lock; applying saves it to the
 * per-user file and builds the working copy from it for the keyboard. The window's Apply state
 * ties the actions together: clearing keys turns it on, applyAction does its work only while it is
 * on, and a complete transfer turns it off. Questions come before the changes they guard, so a
 * refusal leaves the document as it was.
 */
#include "config/ConfigActions.h"

#include "config/KeyImageTransfer.h"
#include "config/KeyboardReadBack.h"
#include "config/ProfileFile.h"
#include "keys/KeyButtonTable.h"
#include "keys/KeyMatrixImage.h"
#include "platform/TextFormat.h"
#include "protocol/CommandSet.h"
#include "protocol/ResultCode.h"

namespace qm::config {

namespace {
std::string perUserPath(ConfigSession& session) {
    return session.profileFilePath ? session.profileFilePath() : std::string();
}
}  // namespace

// With Apply disabled there is nothing pending, and the action counts as done without saving or
// sending.
int applyAction(ConfigSession& session) {
    session.window.showBusyIndicator();
    int result = kDone;
    if (session.window.applyEnabled()) {
        int saved = 0;
        int sent = 0;
        {
            std::lock_guard lock(session.doc.masterLock());
            saved = saveProfileFile(session.doc, perUserPath(session), false);
            // Sending is attempted even when the save failed. Only when both succeed is Apply
            // turned off, so after a partial failure the user can press it again.
            sent = buildWorkingCopy(session, false);
        }
        result = (saved == kDone && sent == kDone) ? kDone : kNotDone;
        if (result == kDone) {
            session.window.setApplyEnabled(false);
        }
    }
    session.window.hideBusyIndicator();
    return result;
}

namespace {

// The slots a user can assign: every key of the keyboard picture and the G keys.
template <typename SlotFn>
void forEachAssignableSlot(SlotFn&& fn) {
    for (const keys::KeyButton& b : keys::keyButtons()) {
        fn(keys::keyIndexFromCode(b.code));
    }
    for (int n = 1; n <= keys::kGButtonCount; ++n) {
        fn(keys::kFirstGSlot + n - 1);
    }
}

}  // namespace

// Takes the master lock itself, so restoreDefaultsAction calls it without holding it. Without a
// key block there is nothing to reset, yet the view is still refreshed and Apply turned on.
void clearProfileKeys(ConfigSession& session, int profile) {
    if (profile < 0 || profile >= keys::kProfileCount) {
        return;
    }
    {
        std::lock_guard lock(session.doc.masterLock());
        MasterCopy& master = session.doc.master();
        if (master.keyBlock) {
            forEachAssignableSlot([&](int slot) {
                master.keyBlock->setEntry(profile, slot, keys::KeyEntry{});
                // The entry's text is stored apart from the entry, under a number made from
                // profile and slot, so it has to be released along with it.
                master.texts.release(keys::globalEntryNumber(profile, slot));
            });
        }
        session.window.refreshKeyView(profile);
    }
    // restoreDefaultsAction depends on this: its applyAction would otherwise skip both saving and
    // sending.
    session.window.setApplyEnabled(true);
}

// Visits every slot of all profiles, as the helper has no early exit; once one is found, the short
// circuit skips further reads. Without a key block the answer is false.
bool anyKeyAssigned(ConfigSession& session) {
    std::lock_guard lock(session.doc.masterLock());
    const MasterCopy& master = session.doc.master();
    bool assigned = false;
    if (master.keyBlock) {
        for (int p = 0; p < keys::kProfileCount; ++p) {
            forEachAssignableSlot([&](int slot) {
                assigned = assigned || master.keyBlock->entry(p, slot).type != keys::kTypeDefault;
            });
        }
    }
    return assigned;
}

int restoreDefaultsAction(ConfigSession& session) {
    // The short circuit matters: after a No, keepStateBeforeReplacing is not called. It can refuse
    // as well, and nothing has been changed by then.
    if (!session.prompt.askYesNo(session.textOf("MAIN_PROMPT_DEFAULT")) ||
        !session.window.keepStateBeforeReplacing()) {
        return kNotDone;
    }
    const keys::KeyMatrixImage defaults = session.link.defaultKeyMatrixImage();
    for (int p = 0; p < keys::kProfileCount; ++p) {
        clearProfileKeys(session, p);
        session.window.resetProfileLighting(p);
        protocol::cmdWriteKeymap(session.link, defaults.data(), p);
    }
    applyAction(session);
    session.window.selectFirstProfile();
    return kDone;
}

int restoreFromFile(ConfigSession& session, const std::string& path) {
    if (path.empty()) {
        return kNotDone;
    }
    // Checked before the question, so the user is not asked to confirm a file that would then be
    // refused.
    if (validateProfileFile(path, &session.prompt, session.text) != kDone) {
        session.prompt.message(session.textOf("MAIN_PROMPT_INPORT"));
        return kNotDone;
    }
    // The file replaces the key assignments and macros of all three profiles.
    if (!session.prompt.askYesNo(
            platform::formatWithText(session.textOf("RESTORE_FILE_ASK"), path)) ||
        !session.window.keepStateBeforeReplacing()) {
        return kNotDone;
    }
    int result = kNotDone;
    {
        std::lock_guard lock(session.doc.masterLock());
        if (loadProfileFile(session.doc, path) != kDone) {
            session.prompt.message(session.textOf("MAIN_PROMPT_INPORT"));
            return kNotDone;
        }
        // The per-user file only mirrors the keyboard; the restore stands on what
        // the keyboard took.
        static_cast<void>(saveProfileFile(session.doc, perUserPath(session), false));
        result = buildWorkingCopy(session, true);
        int profile = currentProfile(session);
        if (profile >= 0) {
            session.window.refreshKeyView(profile);
        }
    }
    // What the keyboard did not take stays pending, so Apply can send it again.
    session.window.setApplyEnabled(result != kDone);
    session.prompt.message(platform::formatWithText(
        session.textOf(result == kDone ? "RESTORE_DONE" : "RESTORE_NOT_SENT"), path));
    return result;
}

int backupToFile(ConfigSession& session, const std::string& path, std::string* problem) {
    if (path.empty()) {
        return kNotDone;
    }
    std::lock_guard lock(session.doc.masterLock());
    return exportProfileFile(session.doc, false, path, problem);
}

int switchProfile(ConfigSession& session, int index, std::string_view questionKey) {
    // An index out of range is not an error; it selects the first profile.
    if (index >= keys::kProfileCount || index < 0) {
        index = 0;
    }
    if (session.window.keyDialogOpen()) {
        session.prompt.message(session.textOf("PROFILE_SEELCT_PROMPT2"));
        return kNotDone;
    }
    int switched = 0;
    const bool pending =
        session.window.profileManagerHasUnappliedChanges() || session.window.applyEnabled();
    // The flag is set while the question is open. A second call arriving meanwhile takes the else
    // branch and switches without asking again.
    if (pending && !session.askingToSwitch) {
        session.askingToSwitch = true;
        const bool apply = session.prompt.askYesNo(session.textOf(questionKey));
        session.askingToSwitch = false;
        if (apply) {
            session.window.sendApplyCommand();
        } else {
            session.window.setApplyEnabled(false);
            if (currentProfile(session) >= 0) {
                std::lock_guard lock(session.doc.masterLock());
                // Dropping the edits: the master returns to the saved file; when that
                // cannot be read the edits are kept rather than losing everything.
                static_cast<void>(loadProfileFile(session.doc, perUserPath(session)));
            }
        }
        switched = protocol::setActiveProfile(session.link, index);
    } else {
        switched = protocol::setActiveProfile(session.link, index);
        session.window.profileManagerSelect(index);
    }
    {
        std::lock_guard lock(session.doc.masterLock());
        int profile = currentProfile(session);
        if (profile >= 0) {
            session.window.refreshKeyView(profile);
        }
    }
    session.window.refreshProfileButton();
    return switched == protocol::kResultOk ? kDone : kNotDone;
}

}  // namespace qm::config
