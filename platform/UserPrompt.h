// Messages a user must see. The GUI shows message boxes, the CLI prints to
// stderr and answers No unless told --yes, tests record.
#pragma once

#include <string>

namespace qm::platform {

// The three answers to a question about unapplied edits.
enum class PendingEditsChoice { Apply, Discard, Cancel };

class UserPrompt {
  public:
    virtual ~UserPrompt() = default;

    virtual void message(const std::string& text) = 0;
    // Apply-time messages: kept above every other window, OK button only.
    virtual void topmostMessage(const std::string& text) = 0;
    // A Yes/No question with No as the default answer.
    virtual bool askYesNo(const std::string& text) = 0;
    // Apply / Discard / Cancel, with Cancel as the default answer. Where no one
    // can answer, nothing is lost: Cancel.
    virtual PendingEditsChoice askApplyDiscardCancel(const std::string& text) {
        static_cast<void>(text);
        return PendingEditsChoice::Cancel;
    }
};

}  // namespace qm::platform
