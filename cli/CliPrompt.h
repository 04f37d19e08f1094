// UserPrompt for the command line: messages go to stderr; a question is printed
// and answered Yes only when --yes was given (No is the default everywhere).
#pragma once

#include <ostream>
#include <string>

#include "platform/UserPrompt.h"

namespace qm::cli {

class CliPrompt : public platform::UserPrompt {
  public:
    CliPrompt(std::ostream& err, bool yes) : err_(err), yes_(yes) {}

    void message(const std::string& text) override;
    void topmostMessage(const std::string& text) override;
    bool askYesNo(const std::string& text) override;

  private:
    std::ostream& err_;
    bool yes_;
};

}  // namespace qm::cli
