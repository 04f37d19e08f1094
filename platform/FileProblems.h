// Problems with files met where nobody can be told at once: a settings,
// language or skin file refused when read (not a regular file, too large,
// unreadable), a settings save that failed while the main job went on. The
// program installs one reporter at start (the GUI shows a message, the CLI
// prints a warning); until then, and in tests, they go to stderr.
//
// A problem met again and again (a file looked up on every redraw, a setting
// saved at every click) is passed on once per process; a failed save the user
// asked for is reported every time.
#pragma once

#include <functional>
#include <string>

namespace qm::platform {

using FileProblemReporter = std::function<void(const std::string& text)>;

enum class ProblemRepeat { Once, Always };

// Replaces the reporter; an empty one restores the default (stderr). Returns
// the one it replaced.
FileProblemReporter setFileProblemReporter(FileProblemReporter reporter);

// Passes text to the reporter; with Once, only if the same text was not
// reported before. Safe from any thread; the reporter runs on the calling
// thread, outside any lock of this module.
void reportFileProblem(const std::string& text, ProblemRepeat repeat = ProblemRepeat::Once);

}  // namespace qm::platform
