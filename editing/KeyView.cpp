/*
 * Turns a control id into the key it stands for, and that target into the skin key, mark slot,
 * name, title, tooltip and cap note that present it. keyViewTargetOf() comes first; the other
 * functions trust its result, and keyButtonName() indexes the button table with it unchecked.
 */
#include "editing/KeyView.h"

#include <cstdio>

#include "config/ConfigDocument.h"
#include "keys/KeyCatalogue.h"
#include "keys/KeyEntry.h"
#include "platform/TextFormat.h"
#include "platform/Utf16.h"

namespace qm::editing {

std::optional<KeyViewTarget> keyViewTargetOf(int controlId) {
    const auto& gIds = keys::gButtonIds();
    for (int n = 1; n <= keys::kGButtonCount; ++n) {
        if (gIds[n - 1] == controlId) {
            // G numbers start at 1 while ids and slots count from 0, so G3 is gIds[2] and edits
            // slot kFirstGSlot + 2.
            return KeyViewTarget{KeyViewTarget::GKey, n, keys::kFirstGSlot + n - 1};
        }
    }
    for (const keys::KeyButton& b : keys::keyButtons()) {
        if (b.controlId == controlId) {
            // position must equal the button's index in keyButtons(), because keyButtonName() uses
            // it to find the code again.
            return KeyViewTarget{KeyViewTarget::Key, b.position, keys::keyIndexFromCode(b.code)};
        }
    }
    return std::nullopt;
}

std::string keyButtonSkinKey(const KeyViewTarget& target) {
    char key[16];
    if (target.kind == KeyViewTarget::GKey) {
        std::snprintf(key, sizeof key, "FUNC_G%d", target.index);
    } else {
        // The slot is padded to three hex digits, so slot 0x1D gives "KEY_01D".
        std::snprintf(key, sizeof key, "KEY_%03X", unsigned(target.slot));
    }
    return key;
}

int selectionMarkSlot(const KeyViewTarget& target) {
    return target.kind == KeyViewTarget::GKey ? target.index - 1 : target.index;
}

std::string keyButtonName(const KeyViewTarget& target, const platform::TextLookup& text) {
    if (target.kind == KeyViewTarget::GKey) {
        return "G" + std::to_string(target.index);
    }
    return keys::keyNameOf(keys::keyButtons()[target.index].code, text);
}

std::string keyDialogTitle(const KeyViewTarget& target, const platform::TextLookup& text) {
    return platform::formatWithText(text("KEY_SETTING_TITLE"), keyButtonName(target, text));
}

// The tooltip grows in order: key name, the "set" text, then for single keys, macros, media and
// keyboard functions a prompt, the detail and a closing bracket, which the prompt text has to
// open. Other types add at most a cap note. No lock is taken here, so the caller must keep master
// unchanged during the call.
KeyButtonLook keyButtonTooltip(const KeyViewTarget& target, uint16_t type, uint32_t value,
                               const platform::TextLookup& text, const config::MasterCopy& master) {
    KeyButtonLook look;
    look.tooltip = keyButtonName(target, text);
    if (type == keys::kTypeDefault) {
        return look;
    }
    look.assigned = true;
    look.tooltip += text("KEY_PROMPT_SET");
    switch (type) {
        case keys::kTypeDisabled:
            look.capNote = text("KEY_CAP_DISABLED");
            break;
        case keys::kTypeSingleKey:
            look.capNote = keys::keyNameOf(keys::KeyCode(value), text);
            look.tooltip += text("KEY_PROMPT_SINGLE") + look.capNote + ")";
            break;
        case keys::kTypeRunProgram:
            look.capNote = text("KEY_CAP_PROGRAM");
            break;
        case keys::kTypePlayMacro: {
            std::string name;
            // When no macro has this id the name stays empty and both texts are still built around
            // it.
            for (const auto& macro : master.macros) {
                if (macro.id() == value) {
                    name = platform::utf16ToUtf8(macro.name());
                    break;
                }
            }
            look.tooltip += text("KEY_PROMPT_MACRO") + name + ")";
            look.capNote = platform::formatWithText(text("KEY_CAP_MACRO"), name);
            break;
        }
        case keys::kTypeStopMacro:
            look.capNote = text("KEY_CAP_STOP_MACRO");
            break;
        case keys::kTypeTextBlock:
            look.capNote = text("KEY_CAP_TEXT");
            break;
        case keys::kTypeMultimedia:
            // A value past the table leaves the note empty instead of reading out of bounds; the
            // tooltip still gets its prompt and bracket.
            if (value < keys::multimediaKeyCodes().size()) {
                look.capNote = keys::keyNameOf(keys::multimediaKeyCodes()[value], text);
            }
            look.tooltip += text("KEY_PROMPT_MEDIA") + look.capNote + ")";
            break;
        case keys::kTypeKeyboardFunction:
            // Values count from 0 and the text keys from 1, so 0 reads FUNC_KEY_DESC1 and 10 reads
            // FUNC_KEY_DESC11. Larger values get no note.
            if (value <= 10) {
                look.capNote = text("FUNC_KEY_DESC" + std::to_string(value + 1));
            }
            look.tooltip += text("KEY_PROMPT_FUNCTION") + look.capNote + ")";
            break;
        default:
            break;
    }
    return look;
}

}  // namespace qm::editing
