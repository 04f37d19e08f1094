// What the process hands the main window's controller: the paths, the settings
// and language readers, the keyboard link with its backend, the configuration
// document and the start-hidden flag. All of it outlives the controller.
#pragma once

#include <atomic>
#include <string>

#include "app/AppPaths.h"
#include "app/Language.h"
#include "config/ConfigDocument.h"
#include "platform/NamedEvents.h"
#include "platform/SettingsStore.h"
#include "platform/hid/HidBackend.h"
#include "protocol/KeyboardLink.h"

namespace qm::app {

struct MainContext {
    AppPaths paths;
    UserPaths userPaths;
    platform::SettingsStore& settings;
    Language& language;
    platform::HidBackend& backend;
    protocol::KeyboardLink& link;
    config::ConfigDocument& document;
    std::atomic<bool>& startHidden;
    // Divides the device threads' sleeps (tests); 1 in the program.
    int threadTimeDivisor = 1;
    // Name prefix of the companion's named events (tests use their own).
    std::string eventPrefix = platform::NamedEvents::kDefaultPrefix;
    // What opens the help page with the desktop's default application.
    std::string opener = "xdg-open";
};

}  // namespace qm::app
