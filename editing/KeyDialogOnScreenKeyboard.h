// The key dialog's on-screen keyboard button: starts the desktop's on-screen
// keyboard ("onboard", or the program the framework setting [Settings] osk
// names) unless a process of that name of this user already runs. Started
// detached and without a shell, so a setting cannot smuggle in a command.
#pragma once

#include <string>

#include "platform/SettingsStore.h"

namespace qm::editing {

inline constexpr const char* kDefaultOnScreenKeyboard = "onboard";
inline constexpr const char* kOnScreenKeyboardSection = "Settings";
inline constexpr const char* kOnScreenKeyboardEntry = "osk";

// The program to start: the setting when it is not empty, else "onboard".
std::string onScreenKeyboardProgram(const platform::SettingsStore* settings);

enum class OskResult { Started, AlreadyRunning, Failed };

// A name without '/' is looked up in PATH.
OskResult startOnScreenKeyboard(const std::string& program);

}  // namespace qm::editing
