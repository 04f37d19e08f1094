/*
 * Edits one key's assignment in the model's own fields: open() loads the key's entry, then
 * commands, list selections and the two capture hooks change the fields, and apply() writes them
 * to the master document. type_ ties this together, since it picks the page on opening and decides
 * which fields apply() reads. The key's entry in the master is read and written under the master
 * lock, and between open() and apply() the edits stay in the model. Each successful open() is
 * balanced by a close().
 */
#include "editing/KeyDialogModel.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "editing/KeyView.h"
#include "keys/KeyBlock.h"
#include "keys/KeyCatalogue.h"
#include "platform/KeyTranslate.h"

namespace qm::editing {

namespace {

constexpr keys::KeyCode kPrintScreen = 0x137;
constexpr keys::KeyCode kEsc = 0x001;
constexpr keys::KeyCode kEnter = 0x01C;
constexpr keys::KeyCode kNumEnter = 0x11C;
constexpr keys::KeyCode kLeftCtrl = 0x01D;
constexpr keys::KeyCode kRightCtrl = 0x11D;

}  // namespace

const std::array<keys::KeyCode, kMouseItemCount>& mouseListCodes() {
    // mouseItem_ indexes this table in apply() and mouseItemOf() searches it the other way, so
    // reordering it changes which code a list row stores.
    static const std::array<keys::KeyCode, kMouseItemCount> codes = {0x171, 0x172, 0x173, 0x161,
                                                                     0x162};
    return codes;
}

int mouseItemOf(keys::KeyCode code) {
    const auto& codes = mouseListCodes();
    for (int i = 0; i < kMouseItemCount; ++i) {
        if (codes[i] == code) {
            return i;
        }
    }
    return -1;
}

KeyDialogModel::KeyDialogModel(config::ConfigSession& session, editing::MacroEditor& editor)
    : session_(session), editor_(editor) {
    // The editor switches the dialog's Apply state through this callback, which holds a bare this:
    // the editor must not call it once the model is gone.
    editor_.setDialogApplyCallback([this](bool on) { applyEnabled_ = on; });
}

bool KeyDialogModel::open(int controlId, int profile) {
    const bool viaMacroButton = controlId == kMacroEditButtonId;
    // The macro button has no key of its own and borrows G9's. The mode is derived from the
    // resulting button_, so opening G9 directly enters macro-edit mode as well.
    const auto target = keyViewTargetOf(viaMacroButton ? keys::kG9ButtonId : controlId);
    if (!target || profile < 0 || profile >= keys::kProfileTables) {
        return false;
    }
    // A rejected control or profile has returned by now, leaving the fields and the count as they
    // were, and needs no close().
    ++openCount_;
    profile_ = profile;
    slot_ = target->slot;
    button_ = viaMacroButton ? keys::kG9ButtonId : controlId;
    macroEditMode_ = button_ == keys::kG9ButtonId;
    mouseItem_ = 0;
    mediaItem_ = 0;
    functionItem_ = 0;
    captured_ = 0;
    keyEditText_.clear();
    source_ = KeySource::Keyboard;
    captureActive_ = false;
    ctrlHeld_ = false;
    captureExit_ = CaptureExit::None;
    editor_.loadMacroList();
    {
        std::lock_guard lock(session_.doc.masterLock());
        const auto& block = session_.doc.master().keyBlock;
        // Without a key block the dialog opens on a default-constructed entry instead of failing.
        const keys::KeyEntry e = block ? block->entry(profile_ + table(), slot_) : keys::KeyEntry{};
        type_ = e.type;
        value_ = e.value;
    }
    if (macroEditMode_) {
        type_ = keys::kTypePlayMacro;
    }
    showPage(type_, true);
    // Cleared last, because the editor calls above can switch Apply on through the callback.
    applyEnabled_ = false;
    return true;
}

// Sets page_ and captureActive_ to match the type. The stored value_ is loaded into a page's
// fields only on opening, so switching tabs keeps the choice already made on each page. Leaving
// the macro page stops a running recording.
void KeyDialogModel::showPage(uint16_t type, bool opening) {
    if (type != keys::kTypePlayMacro) {
        editor_.stopRecording();
    }
    switch (type) {
        case keys::kTypePlayMacro:
            page_ = KeyDialogPage::Macro;
            captureActive_ = false;
            if (opening) {
                editor_.showMacroForKey(static_cast<uint16_t>(value_));
            } else if (!editor_.hasCurrent() && editor_.macroCount() > 0) {
                // A page without a shown macro would let OK pick one unseen.
                editor_.showMacroForKey(0);
            }
            return;
        case keys::kTypeMultimedia:
            page_ = KeyDialogPage::Multimedia;
            captureActive_ = false;
            // A stored value outside the list leaves the item at 0, as open() set it.
            if (opening && value_ < static_cast<uint32_t>(keys::kMultimediaCount)) {
                mediaItem_ = static_cast<int>(value_);
            }
            return;
        case keys::kTypeKeyboardFunction:
            page_ = KeyDialogPage::KeyboardFunction;
            captureActive_ = false;
            if (opening && value_ < static_cast<uint32_t>(kKeyboardFunctionCount)) {
                functionItem_ = static_cast<int>(value_);
            }
            return;
        default:
            break;
    }
    // Every type without a page of its own lands here, kTypeDefault included. The value is read as
    // a key code only for kTypeSingleKey, so another type's value is not shown as a key.
    page_ = KeyDialogPage::SingleKey;
    captureActive_ = true;
    if (!opening) {
        return;
    }
    source_ = KeySource::Keyboard;
    keyEditText_.clear();
    if (type != keys::kTypeSingleKey) {
        return;
    }
    captured_ = static_cast<keys::KeyCode>(value_);
    // A mouse code selects a list row instead of filling the edit: 0x172 opens with item 1 and the
    // mouse source, and the edit stays empty.
    if (const int item = mouseItemOf(captured_); item >= 0) {
        mouseItem_ = item;
        source_ = KeySource::Mouse;
    } else if (captured_ != 0) {
        keyEditText_ = keys::keyNameOf(captured_, session_.text);
    }
}

void KeyDialogModel::command(int id) {
    switch (id) {
        case dlg::kTabMacro:
        case dlg::kTabMultimedia:
        case dlg::kTabFunction: {
            const uint16_t t = id == dlg::kTabMacro        ? keys::kTypePlayMacro
                               : id == dlg::kTabMultimedia ? keys::kTypeMultimedia
                                                           : keys::kTypeKeyboardFunction;
            // Choosing the tab that already shows is no change, so Apply stays as it was.
            if (type_ == t) {
                return;
            }
            type_ = t;
            showPage(type_, false);
            applyEnabled_ = true;
            return;
        }
        case dlg::kTabSingleKey:
            // kTypeDefault already shows the single-key page; turning it into kTypeSingleKey here
            // would enable Apply without an edit.
            if (type_ == keys::kTypeSingleKey || type_ == keys::kTypeDefault) {
                return;
            }
            type_ = keys::kTypeSingleKey;
            showPage(type_, false);
            applyEnabled_ = true;
            return;
        case dlg::kClear:
            // Going through the tab first leaves any other page and ends its recording. A key that
            // is already kTypeDefault stays so, fails the next test and leaves Apply untouched.
            command(dlg::kTabSingleKey);
            if (type_ == keys::kTypeSingleKey) {
                // The edit shows nothing, so nothing captured before may be stored.
                keyEditText_.clear();
                captured_ = 0;
                type_ = keys::kTypeDefault;
                source_ = KeySource::Keyboard;
                applyEnabled_ = true;
            }
            return;
        case dlg::kSourceKeyboard:
            source_ = KeySource::Keyboard;
            type_ = keys::kTypeSingleKey;
            return;
        case dlg::kSourceMouse:
            source_ = KeySource::Mouse;
            type_ = keys::kTypeSingleKey;
            return;
        default:
            return;
    }
}

void KeyDialogModel::selectMouseItem(int item) {
    // Selecting the item already chosen is no edit and must not enable Apply. The range check also
    // keeps mouseItem_ a valid index for the table lookup in apply().
    if (item >= 0 && item < kMouseItemCount && item != mouseItem_) {
        mouseItem_ = item;
        applyEnabled_ = true;
    }
}

void KeyDialogModel::selectMultimediaItem(int item) {
    if (item >= 0 && item < keys::kMultimediaCount && item != mediaItem_) {
        mediaItem_ = item;
        applyEnabled_ = true;
    }
}

void KeyDialogModel::selectFunctionItem(int item) {
    if (item >= 0 && item < kKeyboardFunctionCount && item != functionItem_) {
        functionItem_ = item;
        applyEnabled_ = true;
    }
}

void KeyDialogModel::capture(keys::KeyCode code) {
    // The code, its shown text and the type change together, so what the edit shows is what
    // apply() stores.
    captured_ = code;
    keyEditText_ = keys::keyNameOf(code, session_.text);
    type_ = keys::kTypeSingleKey;
    applyEnabled_ = true;
}

// True also covers keys that are swallowed without being stored, such as releases, repeats and
// keys typed while the mouse list is the source. Unknown keys and media keys are passed on.
bool KeyDialogModel::captureThreadHook(int code, uint32_t vk, uint32_t lParam) {
    if (!captureActive_ || code != 0) {
        return false;
    }
    const keys::KeyCode k = keys::keyCodeFromKeyEvent(vk, lParam);
    if (k == keys::kNoKey || keys::isMediaKeyCode(k)) {
        return false;
    }
    const bool press = (lParam & 0xC0000000u) == 0;  // neither a release nor a repeat
    const bool release = (lParam & 0x80000000u) != 0;
    if (k == kLeftCtrl || k == kRightCtrl) {
        if (press && !ctrlHeld_) {
            // Saved before capture() below stores the Ctrl key itself. With 0x03B captured, Ctrl
            // saves it and captures 0x01D; Enter then brings 0x03B back and asks for OK. Repeats,
            // or the second Ctrl key while the first is held, do not overwrite the saved state.
            beforeCtrl_ = {captured_, keyEditText_, type_, applyEnabled_};
        }
        ctrlHeld_ = !release;
    } else if (ctrlHeld_ && press && (k == kEnter || k == kNumEnter || k == kEsc)) {
        // A command, not a key to assign: undo the Ctrl press's capture.
        captured_ = beforeCtrl_.captured;
        keyEditText_ = beforeCtrl_.keyEditText;
        type_ = beforeCtrl_.type;
        applyEnabled_ = beforeCtrl_.applyEnabled;
        ctrlHeld_ = false;
        captureExit_ = k == kEsc ? CaptureExit::Cancel : CaptureExit::Ok;
        return true;
    }
    // Print Screen can arrive as a release alone, so it is taken without a press.
    if (source_ == KeySource::Keyboard && (press || k == kPrintScreen)) {
        capture(k);
    }
    return true;
}

KeyDialogModel::CaptureExit KeyDialogModel::takeCaptureExit() {
    return std::exchange(captureExit_, CaptureExit::None);
}

bool KeyDialogModel::captureLowLevelHook(int code, uint32_t message, uint32_t vk) {
    if (!captureActive_ || code != 0) {
        return false;
    }
    if (message != platform::kWmKeyDown && message != platform::kWmKeyUp &&
        message != platform::kWmSysKeyDown && message != platform::kWmSysKeyUp) {
        return false;
    }
    // The two Windows keys and the menu key are taken here. Their key code is the virtual-key code
    // plus 0x100, so 0x5B becomes 0x15B.
    if (vk != 0x5B && vk != 0x5C && vk != 0x5D) {
        return false;
    }
    capture(static_cast<keys::KeyCode>(0x100 + vk));
    return true;
}

void KeyDialogModel::apply() {
    // Comes before macroIdAt() below, so the id is looked up after the editor has committed its
    // list.
    editor_.commitMacroList();
    keys::KeyEntry entry;
    entry.type = type_;
    entry.aux = keys::gKeyAuxCode(slot_);
    entry.value = 0;
    const int global = keys::globalEntryNumber(profile_ + table(), slot_);
    // Must precede the overwrite below, while the old entry is still in the block.
    session_.doc.releaseEntryText(global);
    switch (type_) {
        case keys::kTypeSingleKey:
            if (source_ == KeySource::Keyboard) {
                entry.value = captured_;
                // A key assigned to itself keeps its own function.
                if (captured_ == 0 || keys::keyIndexFromCode(captured_) == slot_) {
                    entry.type = keys::kTypeDefault;
                }
            } else {
                entry.value = mouseListCodes()[mouseItem_];
            }
            break;
        case keys::kTypePlayMacro:
            if (editor_.macroCount() > 0) {
                // A negative position, with no macro current, falls back to the first macro. For a
                // macro, aux carries the cycle count instead of the G key's code.
                entry.value = session_.doc.macroIdAt(std::max(editor_.currentPosition(), 0));
                entry.aux = static_cast<uint16_t>(editor_.cycles());
            } else {
                entry.type = keys::kTypeDefault;
            }
            break;
        case keys::kTypeMultimedia:
            entry.value = static_cast<uint32_t>(mediaItem_);
            break;
        case keys::kTypeKeyboardFunction:
            entry.value = static_cast<uint32_t>(functionItem_);
            break;
        default:
            break;
    }
    {
        std::lock_guard lock(session_.doc.masterLock());
        auto& block = session_.doc.master().keyBlock;
        if (block) {
            // The stored entry is read back and only three fields are replaced, so its other
            // fields survive. One lock spans the read and the write, so no other holder can change
            // the entry in between.
            keys::KeyEntry stored = block->entry(profile_ + table(), slot_);
            stored.type = entry.type;
            stored.aux = entry.aux;
            stored.value = entry.value;
            block->setEntry(profile_ + table(), slot_, stored);
        }
    }
    // Called after the lock has been released, so the window is free to take it while refreshing.
    session_.window.refreshKeyView(profile_);
    applyEnabled_ = false;
    // The dialog has nothing left to apply, but the main window now has a changed document.
    session_.window.setApplyEnabled(true);
}

void KeyDialogModel::ok() {
    apply();
    close();
}

void KeyDialogModel::close() {
    // A surplus close() does nothing, so the count cannot fall below zero.
    if (openCount_ <= 0) {
        return;
    }
    captureActive_ = false;
    editor_.closeMacroEditor();
    applyEnabled_ = false;
    --openCount_;
}

}  // namespace qm::editing
