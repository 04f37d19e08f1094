// Starting quillmap with the desktop session: a per-user XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/io.github.quillmap.Quillmap.desktop, that starts
// the program with "/Start" so it waits in the tray. Enabling writes the entry
// atomically; disabling removes it. An entry that says Hidden=true (how the
// autostart rules switch an entry off) counts as disabled.
#pragma once

#include <string>

namespace qm::app {

inline constexpr const char* kDesktopId = "io.github.quillmap.Quillmap";

// <configHome>/autostart/io.github.quillmap.Quillmap.desktop
std::string autostartFile(const std::string& configHome);

// The entry's bytes for this executable. The path is quoted as the desktop entry
// rules ask, so blanks, quotes, '$' or '%' in it cannot change the command.
// Empty when the path cannot be written into an Exec line (not absolute, or it
// holds a control character).
std::string autostartEntry(const std::string& executable);

bool autostartEnabled(const std::string& configHome);

// Writes (enabled) or removes (not enabled) the entry, creating the autostart
// folder when needed. False with an errno in *error when that failed; removing
// an entry that is not there succeeds.
bool setAutostart(const std::string& configHome, const std::string& executable, bool enabled,
                  int* error = nullptr);

}  // namespace qm::app
