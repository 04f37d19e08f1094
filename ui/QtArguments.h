// The command-line options Qt reads itself (QGuiApplication, QApplication and
// the X11 platform), so that the program leaves them, and their values, to Qt
// instead of calling them unknown. Qt takes "--name" as "-name" too.
#pragma once

#include <string>

namespace qm::ui {

enum class QtArgument {
    NotQt,
    Flag,       // -reverse
    WithValue,  // -platform offscreen (the next argument is its value)
    Joined,     // -style=fusion (value in the same argument)
};

QtArgument classifyQtArgument(const std::string& argument);

}  // namespace qm::ui
