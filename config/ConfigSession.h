// Everything the device-facing configuration steps work with: the document,
// the keyboard link, the user's prompts and texts, the main window and the
// per-user profile file. The application and quillmap-cli build one.
#pragma once

#include <functional>
#include <string>

#include "config/ConfigDocument.h"
#include "config/ConfigWindow.h"
#include "platform/TextLookup.h"
#include "platform/UserPrompt.h"
#include "protocol/KeyboardLink.h"

namespace qm::config {

struct ConfigSession {
    ConfigDocument& doc;
    protocol::KeyboardLink& link;
    platform::UserPrompt& prompt;
    platform::TextLookup text;
    ConfigWindow& window;
    // The per-user profile file path; creates the product folder when needed.
    std::function<std::string()> profileFilePath;

    std::string textOf(std::string_view key) const { return text ? text(key) : std::string(key); }
    // Set while switchProfile asks about pending edits, so it is not asked twice.
    bool askingToSwitch = false;
};

}  // namespace qm::config
