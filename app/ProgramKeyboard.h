// The keyboard link and the configuration document of one run of the tray
// program, set up as it uses them: one sender at a time across this program
// and quillmap-cli, and the built-in key matrix until the keyboard's own is read.
#pragma once

#include <string>

#include "config/ConfigDocument.h"
#include "platform/hid/HidBackend.h"
#include "protocol/KeyboardLink.h"

namespace qm::app {

class ProgramKeyboard {
  public:
    // runtimeFolder holds the lock the senders share.
    ProgramKeyboard(platform::HidBackend& backend, const std::string& runtimeFolder);
    ~ProgramKeyboard();

    protocol::KeyboardLink& link() { return link_; }
    config::ConfigDocument& document() { return document_; }
    // Told when another program keeps the keyboard busy; empty: nobody is told.
    void setBusyNotice(std::function<void(const std::string&)> notice);

  private:
    protocol::KeyboardLink link_;
    config::ConfigDocument document_;
};

}  // namespace qm::app
