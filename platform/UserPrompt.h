// Messages a user must see. The GUI shows message boxes, the CLI prints to
// stderr and answers No unless told --yes, tests record.
#pragma once

#include <string>

namespace qm::platform {

class UserPrompt {
  public:
    virtual ~UserPrompt() = default;

    virtual void message(const std::string& text) = 0;
    // Apply-time messages: kept above every other window, OK button only.
    virtual void topmostMessage(const std::string& text) = 0;
    // A Yes/No question with No as the default answer.
    virtual bool askYesNo(const std::string& text) = 0;
};

}  // namespace qm::platform
