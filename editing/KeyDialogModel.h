// The key assignment dialog without widgets: which key it edits, the page and
// function type being edited, the key captured on the single-key page, the
// list choices, the dialog's own Apply state, and what Apply writes into the
// key's entry of the master document. The macro page is the MacroEditor.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "config/ConfigSession.h"
#include "editing/MacroEditor.h"
#include "keys/KeyCode.h"

namespace qm::editing {

enum class KeySource { Keyboard, Mouse };
enum class KeyDialogPage { SingleKey, Macro, Multimedia, KeyboardFunction };

// The dialog's control ids.
namespace dlg {
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;
inline constexpr int kApply = 1015;
inline constexpr int kTabSingleKey = 1028;
inline constexpr int kTabMacro = 1029;
inline constexpr int kTabMultimedia = 1030;
inline constexpr int kTabFunction = 1031;
inline constexpr int kClear = 1032;
inline constexpr int kPagePicture = 1033;
inline constexpr int kSourceKeyboard = 1185;
inline constexpr int kSourceMouse = 1186;
inline constexpr int kOnScreenKeyboard = 1132;
}  // namespace dlg

inline constexpr int kMouseItemCount = 5;
inline constexpr int kKeyboardFunctionCount = 11;
// KeyCodes of the mouse list's items: left, right, middle, wheel up, wheel down.
const std::array<keys::KeyCode, kMouseItemCount>& mouseListCodes();
// Item of a mouse KeyCode, -1 for any other code.
int mouseItemOf(keys::KeyCode code);

class KeyDialogModel {
  public:
    KeyDialogModel(config::ConfigSession& session, editing::MacroEditor& editor);

    // Opening for a key button, a G button or the macro-edit button 1007
    // (which edits G9 in macro-edit mode) in a profile. False for any other
    // control: the dialog does not open.
    bool open(int controlId, int profile);
    // Cancel and closing: capture off, macro editor closed, open count down.
    void close();
    // OK: Apply, then close.
    void ok();
    void apply();

    // Tabs 1028..1031, Clear 1032, KB 1185, MOU 1186.
    void command(int id);
    void selectMouseItem(int item);
    void selectMultimediaItem(int item);
    void selectFunctionItem(int item);

    // The capture, while the single-key page shows. True: the event is
    // consumed. The thread hook gets the hook code, the virtual-key code and the
    // keystroke flags; the low-level hook the code, the message and the
    // virtual-key code.
    bool captureThreadHook(int code, uint32_t vk, uint32_t lParam);
    bool captureLowLevelHook(int code, uint32_t message, uint32_t vk);

    // The keyboard's way out of the capture, which takes every key (Tab and Esc
    // too): with a Ctrl key held, Enter asks for OK and Esc for Cancel. The key
    // captured before that Ctrl press is what OK stores. Taking the request
    // clears it.
    enum class CaptureExit { None, Ok, Cancel };
    CaptureExit takeCaptureExit();

    // State.
    int openCount() const { return openCount_; }
    bool isOpen() const { return openCount_ > 0; }
    int profile() const { return profile_; }
    int table() const { return 0; }
    int slot() const { return slot_; }
    int button() const { return button_; }
    bool macroEditMode() const { return macroEditMode_; }
    uint16_t type() const { return type_; }
    uint32_t value() const { return value_; }
    keys::KeyCode capturedCode() const { return captured_; }
    KeySource source() const { return source_; }
    const std::string& keyEditText() const { return keyEditText_; }
    int mouseItem() const { return mouseItem_; }
    int multimediaItem() const { return mediaItem_; }
    int functionItem() const { return functionItem_; }
    KeyDialogPage page() const { return page_; }
    bool captureActive() const { return captureActive_; }
    bool applyEnabled() const { return applyEnabled_; }
    void setApplyEnabled(bool on) { applyEnabled_ = on; }

  private:
    struct CaptureState {
        keys::KeyCode captured = 0;
        std::string keyEditText;
        uint16_t type = 0;
        bool applyEnabled = false;
    };
    void showPage(uint16_t type, bool opening);
    void capture(keys::KeyCode code);

    config::ConfigSession& session_;
    editing::MacroEditor& editor_;
    int openCount_ = 0;
    int profile_ = 0;
    int slot_ = 0;
    int button_ = 0;
    bool macroEditMode_ = false;
    uint16_t type_ = 0;
    uint32_t value_ = 0;
    keys::KeyCode captured_ = 0;
    KeySource source_ = KeySource::Keyboard;
    std::string keyEditText_;
    int mouseItem_ = 0;
    int mediaItem_ = 0;
    int functionItem_ = 0;
    KeyDialogPage page_ = KeyDialogPage::SingleKey;
    bool ctrlHeld_ = false;
    CaptureState beforeCtrl_;
    CaptureExit captureExit_ = CaptureExit::None;
    bool captureActive_ = false;
    bool applyEnabled_ = false;
};

}  // namespace qm::editing
