// The macro page of the key/macro dialog, without widgets: private copies of
// the master's macros, the actions of the macro being shown, the cycle count,
// the record-delay option and recording. Nothing reaches the document before
// commitMacroList (the dialog's Apply and OK).
//
// The widget layer shows this state and forwards the user's edits; a listener
// tells it what to redraw. Every edit that the dialog's Apply could store calls
// the dialog-Apply callback with true.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "config/ConfigSession.h"
#include "editing/MacroRecorder.h"
#include "macros/MacroRecord.h"
#include "platform/SettingsStore.h"
#include "platform/TickClock.h"

namespace qm::editing {

class MacroEditorListener {
  public:
    virtual ~MacroEditorListener() = default;
    // Names, order or the current position of the macro list.
    virtual void macroListChanged() {}
    // The whole action list and the cycle count (another macro shown, cleared).
    virtual void actionsReset() {}
    virtual void actionInserted(int /*row*/) {}
    virtual void actionChanged(int /*row*/) {}
    virtual void actionRemoved(int /*row*/) {}
    virtual void actionMoved(int /*from*/, int /*to*/) {}
    virtual void actionSelected(int /*row*/) {}
    virtual void recordingChanged(bool /*on*/) {}
};

enum class ActionMove { Top, Up, Down, Bottom };

inline constexpr const char* kRecordDelaySection = "PROFILES";
inline constexpr const char* kPressArrow = "\xE2\x86\x93";      // "↓"
inline constexpr const char* kReleaseArrow = "  \xE2\x86\x91";  // "  ↑"

class MacroEditor : public RecordTarget {
  public:
    // settings may be null (no stored record-delay option).
    MacroEditor(config::ConfigSession& session, platform::TickClock& clock,
                platform::SettingsStore* settings);
    ~MacroEditor() override;

    void setListener(MacroEditorListener* listener) { listener_ = listener; }
    // The dialog's Apply button: enabled by every change, disabled on close.
    void setDialogApplyCallback(std::function<void(bool)> callback) {
        dialogApply_ = std::move(callback);
    }

    // --- The macro list
    // Copies of the master's macros (new marks cleared), recording off, the
    // record-delay option read (and written back as 0 or 1).
    void loadMacroList();
    // Shows the first macro with the id, the first macro when none has it.
    void showMacroForKey(uint16_t id);
    int macroCount() const { return static_cast<int>(macros_.size()); }
    const macros::MacroRecord& macro(int position) const { return macros_[position]; }
    std::string macroName(int position) const;
    int currentPosition() const { return current_; }
    // The combo's selection changed.
    void selectMacro(int position);
    void addMacro();
    // The text of the name field changed.
    void renameCurrent(std::string_view typed);
    void deleteMacro();

    // --- The actions of the current macro
    int actionCount() const { return static_cast<int>(rows_.size()); }
    const macros::MacroEvent& action(int row) const { return rows_[row]; }
    int selectedAction() const { return selectedRow_; }
    void selectAction(int row);
    std::string actionKeyName(int row) const;
    static const char* arrowOf(uint16_t state) {
        return state == macros::kRelease ? kReleaseArrow : kPressArrow;
    }
    // In-place edits: the key list entry (0..105), the direction, the delay
    // text (shows "MACRO_ACTION_ERR_DELAY_MAX" above 40000; returns the text the
    // cell shows), any other column (refused with "MACRO_ACTION_ERR_MODIFY").
    void setActionKey(int row, int listCode);
    void setActionState(int row, uint16_t state);
    void beginDelayEdit();
    std::string setActionDelayText(int row, std::string_view text);
    void editOtherColumn();
    void deleteAction();
    void clearActions();
    void moveAction(ActionMove move);
    // Whether the action buttons (1020..1026) are usable.
    bool hasCurrent() const { return current_ >= 0 && current_ < macroCount(); }

    // --- Cycle count (edit 1125)
    const std::string& cyclesText() const { return cyclesText_; }
    // Every change of the edit; returns the normalised text (1..255).
    std::string editCycles(std::string_view typed);
    int cycles() const;

    // --- Recording
    void toggleRecording();
    void stopRecording();
    bool recording() const { return recorder_.recording(); }
    MacroRecorder& recorder() { return recorder_; }
    bool recordDelay() const { return recordDelay_; }
    void setRecordDelay(bool on);

    // RecordTarget
    void addRecordedAction(uint32_t delay, keys::KeyCode code, uint16_t state) override;
    bool recordsDelays() const override { return recordDelay_; }

    // --- The dialog
    // Stops recording, resets or completes the PlayMacro entries of every
    // table whose macro is gone, and installs the list as the master's.
    void commitMacroList();
    // Stops recording, drops the lists, disables the dialog's Apply.
    void closeMacroEditor();

    // A default name: "MACRO_NEW_PREFIX" and the next free number.
    std::u16string defaultName();

  private:
    void storeCurrent();
    void showCurrent();
    void changed();
    macros::MacroRecord newRecord(std::u16string_view name) const;
    bool anyNameBeginsWith(std::u16string_view prefix, int except) const;
    std::string recordDelayValueName() const;

    config::ConfigSession& session_;
    platform::SettingsStore* settings_;
    MacroRecorder recorder_;
    MacroEditorListener* listener_ = nullptr;
    std::function<void(bool)> dialogApply_;

    std::vector<macros::MacroRecord> macros_;
    int current_ = -1;
    int nameCounter_ = 0;
    std::vector<macros::MacroEvent> rows_;
    int selectedRow_ = -1;
    std::string cyclesText_ = "1";
    bool recordDelay_ = false;
};

}  // namespace qm::editing
