// Names of keys that do not depend on the language: what a backup file calls
// a key ("CapsLock", "F1", "Num7", "Mute", "G1"), so that a file written in one
// language reads back in any other. Every catalogue row has one (the second
// right Shift code shares "RightShift" with the first, which the keyboard
// cannot tell apart), and so do G1..G18 and the Fn key of the key panel.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "keys/KeyCode.h"

namespace qm::keys {

// "Fn": a key of the panel that has no catalogue row and no assignment; it
// only carries a colour of the user-defined lighting.
inline constexpr std::string_view kFnKeyName = "Fn";

// The name of a catalogue key or G key; empty for a code without one.
std::string_view stableKeyName(KeyCode code);
// The code a name stands for (the first right Shift for "RightShift").
std::optional<KeyCode> keyCodeFromStableName(std::string_view name);
// Every name, catalogue rows in slot order, then G1..G18.
std::span<const std::string_view> stableKeyNames();

// The name of a multimedia number 0..17 (the media key it sends), and back.
std::string_view multimediaName(int number);
std::optional<int> multimediaNumberFromName(std::string_view name);

}  // namespace qm::keys
