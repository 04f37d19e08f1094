/*
 * Chooses the program from the settings or the default, then launches it unless a process with its
 * base name is running.
 */
#include "editing/KeyDialogOnScreenKeyboard.h"

#include "platform/ProcessLauncher.h"

namespace qm::editing {

std::string onScreenKeyboardProgram(const platform::SettingsStore* settings) {
    std::string program;
    if (settings != nullptr) {
        program = settings->getProfileString(kOnScreenKeyboardSection, kOnScreenKeyboardEntry, "");
    }
    return program.empty() ? std::string(kDefaultOnScreenKeyboard) : program;
}

OskResult startOnScreenKeyboard(const std::string& program) {
    if (program.empty()) {
        return OskResult::Failed;
    }
    // The process check needs the name without its directory: "/usr/bin/onboard" gives "onboard",
    // and a bare name stays whole. A path ending in '/' leaves no name and fails.
    const size_t slash = program.rfind('/');
    const std::string name = slash == std::string::npos ? program : program.substr(slash + 1);
    if (name.empty()) {
        return OskResult::Failed;
    }
    if (platform::isProcessRunning(name)) {
        return OskResult::AlreadyRunning;
    }
    platform::LaunchOptions options;
    options.searchPath = slash == std::string::npos;
    return platform::launchDetached(program, {}, options) ? OskResult::Started : OskResult::Failed;
}

}  // namespace qm::editing
