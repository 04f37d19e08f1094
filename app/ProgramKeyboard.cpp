/*
 * Prepares one keyboard link with the shared lock folder and the built-in key matrix before anyone
 * uses it, and clears its busy notice on destruction.
 */
#include "app/ProgramKeyboard.h"

#include "keys/BuiltInKeyMatrix.h"

namespace qm::app {

ProgramKeyboard::ProgramKeyboard(platform::HidBackend& backend, const std::string& runtimeFolder)
    : link_(backend) {
    link_.setTransferLockFolder(runtimeFolder);
    keys::installBuiltInDefaultKeyMatrix(link_);
}

ProgramKeyboard::~ProgramKeyboard() {
    link_.setBusyNotice({});
}

void ProgramKeyboard::setBusyNotice(std::function<void(const std::string&)> notice) {
    link_.setBusyNotice(std::move(notice));
}

}  // namespace qm::app
