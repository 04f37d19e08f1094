#include "editing/KeyView.h"

#include <cstdio>

#include "config/ConfigDocument.h"
#include "keys/KeyCatalogue.h"
#include "keys/KeyEntry.h"
#include "platform/Utf16.h"

namespace qm::editing {

std::optional<KeyViewTarget> keyViewTargetOf(int controlId) {
    const auto& gIds = keys::gButtonIds();
    for (int n = 1; n <= keys::kGButtonCount; ++n) {
        if (gIds[n - 1] == controlId) {
            return KeyViewTarget{KeyViewTarget::GKey, n, keys::kFirstGSlot + n - 1};
        }
    }
    for (const keys::KeyButton& b : keys::keyButtons()) {
        if (b.controlId == controlId) {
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
        std::snprintf(key, sizeof key, "KEY_%03X", unsigned(target.slot));
    }
    return key;
}

int selectionMarkSlot(const KeyViewTarget& target) {
    return target.kind == KeyViewTarget::GKey ? target.index - 1 : target.index;
}

KeyButtonLook keyButtonTooltip(const KeyViewTarget& target, uint16_t type, uint32_t value,
                               const platform::TextLookup& text, const config::MasterCopy& master) {
    KeyButtonLook look;
    if (target.kind == KeyViewTarget::GKey) {
        look.tooltip = "G" + std::to_string(target.index);
    } else {
        look.tooltip = keys::keyNameOf(keys::keyButtons()[target.index].code, text);
    }
    if (type == keys::kTypeDefault) {
        return look;
    }
    look.assigned = true;
    look.tooltip += text("KEY_PROMPT_SET");
    switch (type) {
        case keys::kTypeSingleKey:
            look.tooltip +=
                text("KEY_PROMPT_SINGLE") + keys::keyNameOf(keys::KeyCode(value), text) + ")";
            break;
        case keys::kTypePlayMacro: {
            look.tooltip += text("KEY_PROMPT_MACRO");
            for (const auto& macro : master.macros) {
                if (macro.id() == value) {
                    look.tooltip += platform::utf16ToUtf8(macro.name());
                    break;
                }
            }
            look.tooltip += ")";
            break;
        }
        case keys::kTypeMultimedia:
            look.tooltip += text("KEY_PROMPT_MEDIA");
            if (value < keys::multimediaKeyCodes().size()) {
                look.tooltip += keys::keyNameOf(keys::multimediaKeyCodes()[value], text);
            }
            look.tooltip += ")";
            break;
        case keys::kTypeKeyboardFunction:
            look.tooltip += text("KEY_PROMPT_FUNCTION");
            if (value <= 10) {
                look.tooltip += text("FUNC_KEY_DESC" + std::to_string(value + 1));
            }
            look.tooltip += ")";
            break;
        default:
            break;
    }
    return look;
}

}  // namespace qm::editing
