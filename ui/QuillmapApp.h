// The tray application from start to exit: start-up (one copy per user, the
// hand-over, the switches), the HID backend (real or emulated), the keyboard
// link, the language and the main window, the copy channel, the event loop.
#pragma once

#include <string>
#include <vector>

#include "platform/CopyChannel.h"
#include "sim/SimKeyboard.h"

namespace qm::ui {

class MainWindow;

// Options of our own besides the Windows switches.
struct GuiOptions {
    bool demo = false;
    char demoVariant = 'A';
    bool open = false;  // show the window (or the no-device prompt) once running
    bool help = false;
    bool version = false;
    std::string problem;  // a usage error
    // Options neither ours nor Qt's: ignored, each named on stderr.
    std::vector<std::string> ignored;
};

GuiOptions parseGuiOptions(const std::vector<std::string>& otherArguments);
std::string guiUsage();

// What answers another copy of the program: an open or kill request with its
// own tag is taken at once (reply 1) and carried out afterwards on the window's
// thread; a keyboard event is carried out on demoKeyboard at once (reply 1),
// refused (reply 0) without one; anything else is answered 0 and ignored.
platform::CopyHandler copyRequestHandler(MainWindow& window,
                                         sim::SimKeyboard* demoKeyboard = nullptr);

// Runs the program; returns the process exit code.
int runQuillmap(int argc, char** argv);

}  // namespace qm::ui
