/*
 * Edits private copies of the macros, with the shown macro unpacked into a working set: its
 * actions sit in rows_ and its cycle count in cyclesText_. Edits and recorded keystrokes change
 * that working set, so macros_[current_] is stale until storeCurrent packs it back. Code that
 * moves to another macro therefore calls storeCurrent, then changes current_, then calls
 * showCurrent, which overwrites the working set. loadMacroList fills the copies from the master
 * under its lock, and commitMacroList puts them back under the same lock, after repairing key
 * entries whose macro is gone.
 */
#include "editing/MacroEditor.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "keys/KeyCatalogue.h"
#include "platform/TextFormat.h"
#include "platform/Utf16.h"

namespace qm::editing {

namespace {

// The count is stored in a uint8_t, so 255 is the most a record can hold.
constexpr int kMaxCycles = 255;
constexpr size_t kMaxTypedNameChars = 259;

// Folds only A to Z; other letters, accented ones included, compare exactly.
char16_t foldAscii(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

// Whether text begins with prefix, without regard to (ASCII) letter case.
bool beginsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    // A prefix longer than the text cannot match. An empty prefix matches any text, so
    // renameCurrent rules out empty names before it compares.
    if (prefix.size() > text.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (foldAscii(text[i]) != foldAscii(prefix[i])) {
            return false;
        }
    }
    return true;
}

// Reads a decimal number as atoi does: blanks, an optional sign, digits.
// Clamped to the long range; false when there is no digit.
bool readNumber(std::u16string_view text, long& value) {
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    // On failure value is left untouched; cycles() relies on this to keep its default of 1.
    if (i >= text.size() || text[i] < u'0' || text[i] > u'9') {
        return false;
    }
    long v = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        v = std::min<long>(v * 10 + (text[i] - u'0'), 1000000000L);
    }
    value = negative ? -v : v;
    return true;
}

}  // namespace

MacroEditor::MacroEditor(config::ConfigSession& session, platform::TickClock& clock,
                         platform::SettingsStore* settings)
    : session_(session), settings_(settings), recorder_(clock) {}

MacroEditor::~MacroEditor() {
    // Stops the recorder directly instead of through stopRecording, so the listener is not called
    // during destruction.
    recorder_.stop();
}

void MacroEditor::changed() {
    // The callback is optional: without one, edits still take effect here and only the button is
    // not told.
    if (dialogApply_) {
        dialogApply_(true);
    }
}

std::string MacroEditor::macroName(int position) const {
    if (position < 0 || position >= macroCount()) {
        return {};
    }
    return platform::utf16ToUtf8(macros_[position].name());
}

// --- Record-delay option

std::string MacroEditor::recordDelayValueName() const {
    return session_.textOf("MACRO_ACTION_RECORD_DELAY");
}

// Takes effect at once and is saved at once, apart from the macro list, so it does not wait for a
// commit. Without a settings store or a value name the option still works but is not kept.
void MacroEditor::setRecordDelay(bool on) {
    recordDelay_ = on;
    const std::string name = recordDelayValueName();
    if (settings_ != nullptr && !name.empty()) {
        settings_->writeProfileString(kRecordDelaySection, name, on ? "1" : "0");
    }
}

// --- The list

void MacroEditor::loadMacroList() {
    stopRecording();
    macros_.clear();
    rows_.clear();
    // Both positions are reset along with the lists. A stale current_ would make the next
    // storeCurrent write the emptied action list over one of the freshly loaded macros.
    selectedRow_ = -1;
    current_ = -1;
    {
        std::lock_guard lock(session_.doc.masterLock());
        const auto& master = session_.doc.master().macros;
        macros_.reserve(master.size());
        for (const macros::MacroRecord& record : master) {
            macros_.push_back(record);
            // A mark of 0 means the macro came from the master; newRecord sets 1. deleteMacro and
            // commitMacroList use this to tell whether a key entry with that id can mean this
            // macro.
            macros_.back().setNewMark(0);
        }
    }
    // The stored option: "1" on, anything else off, written back as 0 or 1.
    bool on = false;
    const std::string name = recordDelayValueName();
    if (settings_ != nullptr && !name.empty()) {
        on = settings_->getProfileString(kRecordDelaySection, name, "0") == "1";
    }
    setRecordDelay(on);
    if (listener_ != nullptr) {
        listener_->macroListChanged();
        listener_->actionsReset();
    }
}

void MacroEditor::showMacroForKey(uint16_t id) {
    // The edits of the macro shown so far must be packed before current_ changes. Straight after
    // loadMacroList there is no current macro and this does nothing.
    storeCurrent();
    current_ = macros_.empty() ? -1 : 0;
    for (int i = 0; i < macroCount(); ++i) {
        // Id 0 is not searched for, so it falls back to the first macro like an id that is not
        // found. With an empty list current_ stays -1.
        if (id != 0 && macros_[i].id() == id) {
            current_ = i;
            break;
        }
    }
    showCurrent();
    if (listener_ != nullptr) {
        listener_->macroListChanged();
    }
}

// Packs the working set into the current record. It writes to macros_[current_], so it must run
// while current_ still names the macro that rows_ came from.
void MacroEditor::storeCurrent() {
    if (!hasCurrent()) {
        return;
    }
    macros::MacroRecord& record = macros_[current_];
    // cycles() already lies in 1..255, so the mask loses nothing.
    record.setCycles(static_cast<uint8_t>(cycles() & 0xFF));
    const int n = std::min<int>(actionCount(), macros::MacroRecord::kMaxEvents);
    record.setEventCount(static_cast<uint16_t>(n));
    for (int i = 0; i < n; ++i) {
        record.setEvent(i, rows_[i]);
    }
}

// Unpacks the current record, discarding whatever rows_ held; unsaved edits must be stored first.
// With no current macro the action list is emptied and the cycle text stays as it was.
void MacroEditor::showCurrent() {
    rows_.clear();
    selectedRow_ = -1;
    if (hasCurrent()) {
        const macros::MacroRecord& record = macros_[current_];
        cyclesText_ = std::to_string(record.cycles());
        const int n = record.usedEventCount();
        rows_.reserve(n);
        for (int i = 0; i < n; ++i) {
            rows_.push_back(record.event(i));
        }
    }
    if (listener_ != nullptr) {
        listener_->actionsReset();
    }
}

void MacroEditor::selectMacro(int position) {
    // Selecting the macro already shown is ignored, which also keeps its selected row.
    if (position < 0 || position >= macroCount() || position == current_) {
        return;
    }
    storeCurrent();
    current_ = position;
    showCurrent();
    if (listener_ != nullptr) {
        listener_->macroListChanged();
    }
}

// Tells whether a name starts with the given text, not the reverse: "Ab" is found in "abc", but
// "abc" is not found in "Ab". Pass -1 as except to compare with the whole list.
bool MacroEditor::anyNameBeginsWith(std::u16string_view prefix, int except) const {
    for (int i = 0; i < macroCount(); ++i) {
        if (i != except && beginsWithNoCase(macros_[i].name(), prefix)) {
            return true;
        }
    }
    return false;
}

std::u16string MacroEditor::defaultName() {
    const std::string prefix = session_.textOf("MACRO_NEW_PREFIX");
    // At most 100 names can block a candidate; the bound only guards the loop.
    for (int tries = 0; tries < 100000; ++tries) {
        // The counter goes on from the last number given, so numbers freed by deletion are not
        // reused until it is reset. The test is on beginnings: with a name ending in 10 after the
        // prefix, the candidate with 1 is skipped as well.
        ++nameCounter_;
        const std::u16string candidate =
            platform::utf8ToUtf16(prefix + std::to_string(nameCounter_));
        if (!anyNameBeginsWith(candidate, -1)) {
            return candidate;
        }
    }
    return platform::utf8ToUtf16(prefix + std::to_string(nameCounter_));
}

macros::MacroRecord MacroEditor::newRecord(std::u16string_view name) const {
    macros::MacroRecord record;  // all zero
    record.setName(name);
    record.setCycles(1);
    record.setNewMark(1);
    // Takes the lowest free id: with 1, 2 and 4 in use the new macro gets 3. The id of a deleted
    // macro can thus come back while key entries still refer to the old one, which is why the new
    // mark exists.
    for (uint16_t id = 1; id <= macros::MacroRecord::kMaxMacros; ++id) {
        bool used = false;
        for (const macros::MacroRecord& m : macros_) {
            used = used || m.id() == id;
        }
        if (!used) {
            record.setId(id);
            break;
        }
    }
    record.setEventCount(0);
    return record;
}

void MacroEditor::addMacro() {
    // Checking the limit first also ensures that newRecord finds a free id, as fewer than
    // kMaxMacros are taken.
    if (macroCount() >= macros::MacroRecord::kMaxMacros) {
        session_.prompt.message(platform::formatWithNumber(session_.textOf("MACRO_ERR_MAX"),
                                                           macros::MacroRecord::kMaxMacros));
        return;
    }
    // An empty list starts the numbering again at 1.
    if (macros_.empty()) {
        nameCounter_ = 0;
    }
    const std::u16string name = defaultName();
    macros::MacroRecord record = newRecord(name);
    // Must come before current_ moves to the new record, or the old macro's actions would be
    // packed into the new one.
    storeCurrent();
    macros_.push_back(record);
    current_ = macroCount() - 1;
    showCurrent();
    if (listener_ != nullptr) {
        listener_->macroListChanged();
    }
    changed();
}

// Typing a name while the list is empty creates the first macro. Otherwise it renames the current
// one. A text that is empty or starts with a blank is replaced by a default name.
void MacroEditor::renameCurrent(std::string_view typed) {
    std::u16string text = platform::utf8ToUtf16(platform::cutToChars(typed, kMaxTypedNameChars));
    const bool unusable = text.empty() || text[0] == u' ';
    if (macros_.empty()) {
        if (unusable) {
            nameCounter_ = 0;
            text = defaultName();
        }
        macros_.push_back(newRecord(text));
        current_ = 0;
        showCurrent();
        if (listener_ != nullptr) {
            listener_->macroListChanged();
        }
        changed();
        return;
    }
    if (!hasCurrent()) {
        return;
    }
    // The current macro is left out, so its own old name does not block the new one. Another name
    // that merely begins with the typed text does: typing "Jump" while "jump2" exists gives a
    // default name instead.
    if (unusable || anyNameBeginsWith(text, current_)) {
        text = defaultName();
    }
    macros_[current_].setName(text);
    if (listener_ != nullptr) {
        listener_->macroListChanged();
    }
    changed();
}

void MacroEditor::deleteMacro() {
    if (!hasCurrent()) {
        return;
    }
    const macros::MacroRecord& record = macros_[current_];
    // A macro made since the last load or commit needs no question: a key entry with its id refers
    // to an earlier macro, and commitMacroList resets that entry.
    if (record.newMark() == 0) {
        bool used = false;
        {
            // The lock covers only the scan and is released before the question is asked, so it is
            // not held while the user decides.
            std::lock_guard lock(session_.doc.masterLock());
            const auto& block = session_.doc.master().keyBlock;
            for (int global = 0; block && global < keys::kEntryCount && !used; ++global) {
                const keys::KeyEntry e = block->entryAt(global);
                // Only the low 16 bits of the value hold the macro id, the same reading as in
                // commitMacroList.
                used = e.type == keys::kTypePlayMacro && (e.value & 0xFFFF) == record.id();
            }
        }
        if (used) {
            session_.doc.RebuildAllProfiles = true;
            if (!session_.prompt.askYesNo(session_.textOf("MACRO_DELETE_CONFIRM_OF_KEYS"))) {
                return;
            }
        }
    }
    const int deleted = current_;
    macros_.erase(macros_.begin() + deleted);
    // Moves to the macro before the deleted one: deleting position 3 shows 2, and deleting 0 shows
    // the new 0. storeCurrent is not called here, since rows_ still holds the deleted macro's
    // actions and would overwrite a neighbour.
    current_ = macros_.empty() ? -1 : std::max(0, deleted - 1);
    showCurrent();
    if (listener_ != nullptr) {
        listener_->macroListChanged();
    }
    changed();
}

// --- Actions

void MacroEditor::selectAction(int row) {
    // A row out of range clears the selection, after which recorded actions are appended at the
    // end.
    selectedRow_ = (row >= 0 && row < actionCount()) ? row : -1;
}

std::string MacroEditor::actionKeyName(int row) const {
    if (row < 0 || row >= actionCount()) {
        return {};
    }
    return keys::keyNameOf(rows_[row].code, session_.text);
}

void MacroEditor::setActionKey(int row, int listCode) {
    if (row < 0 || row >= actionCount() || listCode < 0 || listCode >= keys::kPlainListLength) {
        return;
    }
    const keys::KeyCode code = keys::keyCodeFromListCode(static_cast<uint16_t>(listCode));
    // Choosing the same key again is no change, so it neither redraws the row nor enables Apply.
    if (code == rows_[row].code) {
        return;
    }
    rows_[row].code = code;
    if (listener_ != nullptr) {
        listener_->actionChanged(row);
    }
    changed();
}

void MacroEditor::setActionState(int row, uint16_t state) {
    if (row < 0 || row >= actionCount() || state > macros::kRelease || rows_[row].state == state) {
        return;
    }
    rows_[row].state = state;
    if (listener_ != nullptr) {
        listener_->actionChanged(row);
    }
    changed();
}

void MacroEditor::beginDelayEdit() {
    // Keystrokes are swallowed while recording, so the digits typed into the cell would otherwise
    // become actions.
    stopRecording();
}

std::string MacroEditor::setActionDelayText(int row, std::string_view text) {
    if (row < 0 || row >= actionCount()) {
        return {};
    }
    // Digits only reach here; anything else ends the number.
    unsigned long value = 0;
    // Reading stops at the first character that is not a digit: "120ms" reads as 120, and an empty
    // text as 0.
    for (char c : text) {
        if (c < '0' || c > '9') {
            break;
        }
        value =
            std::min<unsigned long>(value * 10 + static_cast<unsigned long>(c - '0'), 1000000000UL);
    }
    if (value > macros::MacroRecord::kMaxDelayMs) {
        session_.prompt.message(platform::formatWithNumber(
            session_.textOf("MACRO_ACTION_ERR_DELAY_MAX"), macros::MacroRecord::kMaxDelayMs));
        value = macros::MacroRecord::kMaxDelayMs;
    }
    // storedDelay has the last word on the value, so the returned text comes from its result and
    // the cell shows what the row really holds.
    value = macros::storedDelay(static_cast<uint32_t>(value));
    rows_[row].delay = static_cast<uint32_t>(value);
    if (listener_ != nullptr) {
        listener_->actionChanged(row);
    }
    changed();
    return std::to_string(value);
}

void MacroEditor::editOtherColumn() {
    session_.prompt.message(session_.textOf("MACRO_ACTION_ERR_MODIFY"));
}

void MacroEditor::deleteAction() {
    const int row = selectedRow_;
    if (row < 0 || row >= actionCount()) {
        return;
    }
    rows_.erase(rows_.begin() + row);
    // The row that moves up into the gap becomes selected, so repeated deletes work downwards.
    // Deleting the last of five rows, row 4, selects row 3.
    selectedRow_ = rows_.empty() ? -1 : std::min(row, actionCount() - 1);
    if (listener_ != nullptr) {
        listener_->actionRemoved(row);
        listener_->actionSelected(selectedRow_);
    }
    changed();
}

void MacroEditor::clearActions() {
    if (rows_.empty()) {
        return;
    }
    if (!session_.prompt.askYesNo(session_.textOf("MACRO_ACTION_CLEAR_CONFIRM"))) {
        return;
    }
    rows_.clear();
    selectedRow_ = -1;
    if (listener_ != nullptr) {
        listener_->actionsReset();
    }
    changed();
}

void MacroEditor::moveAction(ActionMove move) {
    const int row = selectedRow_;
    if (row < 0 || row >= actionCount()) {
        return;
    }
    int target = row;
    switch (move) {
        case ActionMove::Top:
            target = 0;
            break;
        case ActionMove::Up:
            target = row - 1;
            break;
        case ActionMove::Down:
            target = row + 1;
            break;
        case ActionMove::Bottom:
            target = actionCount() - 1;
            break;
    }
    // Moving up from the first row or down from the last stays in place; the listener and Apply
    // are still told.
    target = std::clamp(target, 0, actionCount() - 1);
    // A copy is needed because the erase destroys the element. The target counts positions in the
    // finished list: moving B to the bottom of A B C D leaves A C D, and inserting at 3 gives A C
    // D B.
    const macros::MacroEvent moved = rows_[row];
    rows_.erase(rows_.begin() + row);
    rows_.insert(rows_.begin() + target, moved);
    selectedRow_ = target;
    if (listener_ != nullptr) {
        listener_->actionMoved(row, target);
        listener_->actionSelected(target);
    }
    changed();
}

// Called by the recorder for each action. The row goes in after the selected one and becomes
// selected itself, so a run of keystrokes stays in order even in the middle of a macro. Once the
// macro is full, further actions are dropped silently.
void MacroEditor::addRecordedAction(uint32_t delay, keys::KeyCode code, uint16_t state) {
    if (!hasCurrent() || actionCount() >= macros::MacroRecord::kMaxEvents) {
        return;
    }
    if (state > macros::kRelease) {
        state = macros::kPress;
    }
    const int position =
        (selectedRow_ >= 0 && selectedRow_ < actionCount()) ? selectedRow_ + 1 : actionCount();
    macros::MacroEvent event{0, code, state};
    // The wait belongs to the row before the new one.
    if (position > 0) {
        // The new row takes over the old wait, so the time before the following row is kept.
        // Recording C after A (wait 10) with a delay of 70 gives A the stored form of 70 and C the
        // wait 10. In an empty list the delay is dropped and the first row waits 0.
        event.delay = rows_[position - 1].delay;
        rows_[position - 1].delay = macros::storedDelay(delay);
    }
    rows_.insert(rows_.begin() + position, event);
    selectedRow_ = position;
    if (listener_ != nullptr) {
        if (position > 0) {
            listener_->actionChanged(position - 1);
        }
        listener_->actionInserted(position);
        listener_->actionSelected(position);
    }
    changed();
}

// --- Cycle count

int MacroEditor::cycles() const {
    long value = 1;
    readNumber(platform::utf8ToUtf16(cyclesText_), value);
    // The clamp keeps the result in 1..255 whatever the text holds.
    return static_cast<int>(std::clamp<long>(value, 1, kMaxCycles));
}

std::string MacroEditor::editCycles(std::string_view typed) {
    std::u16string text = platform::utf8ToUtf16(typed);
    // Only the first two characters are blanked, and readNumber skips leading blanks: "a5" gives
    // 5. Later letters simply end the number, so "12x" gives 12, while "1a5" becomes "1 5" and
    // gives 1.
    for (size_t i = 0; i < text.size() && i < 2; ++i) {
        const char16_t c = text[i];
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c > 127) {
            text[i] = u' ';
        }
    }
    long value = 0;
    // No digits, zero and negative numbers all become 1; "300" becomes 255.
    if (!readNumber(text, value) || value <= 0) {
        value = 1;
    } else if (value > kMaxCycles) {
        value = kMaxCycles;
    }
    cyclesText_ = std::to_string(value);
    changed();
    return cyclesText_;
}

// --- Recording

void MacroEditor::toggleRecording() {
    if (recorder_.recording()) {
        stopRecording();
        return;
    }
    // Recording needs a macro to write into. Stopping, handled above, works even without one.
    if (!hasCurrent()) {
        return;
    }
    recorder_.start(*this);
    if (listener_ != nullptr) {
        listener_->recordingChanged(true);
    }
}

void MacroEditor::stopRecording() {
    // Callers may stop at any time: when nothing is being recorded the listener hears nothing.
    if (!recorder_.recording()) {
        return;
    }
    recorder_.stop();
    if (listener_ != nullptr) {
        listener_->recordingChanged(false);
    }
}

// --- The dialog

void MacroEditor::commitMacroList() {
    // Recording ends and the working set is packed first, so the installed list includes the
    // latest edits.
    stopRecording();
    storeCurrent();
    const uint16_t firstId = macros_.empty() ? 0 : macros_.front().id();
    auto findById = [this](uint32_t id) -> const macros::MacroRecord* {
        for (const macros::MacroRecord& m : macros_) {
            if (m.id() == id) {
                return &m;
            }
        }
        return nullptr;
    };
    // Held to the end, so that others who take this lock do not see repaired key entries next to
    // the old macro list.
    std::lock_guard lock(session_.doc.masterLock());
    config::MasterCopy& master = session_.doc.master();
    if (master.keyBlock) {
        for (int global = 0; global < keys::kEntryCount; ++global) {
            keys::KeyEntry e = master.keyBlock->entryAt(global);
            if (e.type != keys::kTypePlayMacro) {
                continue;
            }
            const uint32_t id = e.value & 0xFFFF;
            if (id == 0 && !macros_.empty()) {
                // A PlayMacro entry without an id is completed with the first macro of the list.
                // If the list is empty it falls through to the next test, finds nothing and is
                // reset.
                e.value = firstId;
            } else if (const macros::MacroRecord* m = findById(id);
                       m == nullptr || m->newMark() != 0) {
                // Gone, or its id now belongs to a macro made since: back to the factory function.
                e.type = keys::kTypeDefault;
            } else {
                continue;
            }
            master.keyBlock->setEntryAt(global, e);
            session_.window.setApplyEnabled(true);
        }
    }
    // Marks are cleared only after the loop that reads them. From here on these macros count as
    // the master's, so keys assigned to them survive the next commit. For example, if macro 3 is
    // deleted and a new one gets id 3, old keys for 3 are reset now, but keys set to 3 afterwards
    // are kept.
    for (macros::MacroRecord& m : macros_) {
        m.setNewMark(0);
    }
    // Assigned as a copy, so editing can go on after Apply without touching the master.
    master.macros = macros_;
}

// Does not call storeCurrent or commitMacroList, so edits not yet committed are lost.
void MacroEditor::closeMacroEditor() {
    stopRecording();
    rows_.clear();
    rows_.shrink_to_fit();
    macros_.clear();
    macros_.shrink_to_fit();
    // The positions are reset before the listener is called, because it may read this object's
    // state while redrawing.
    current_ = -1;
    selectedRow_ = -1;
    if (listener_ != nullptr) {
        listener_->macroListChanged();
        listener_->actionsReset();
    }
    if (dialogApply_) {
        dialogApply_(false);
    }
}

}  // namespace qm::editing
