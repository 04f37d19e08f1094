/*
 * Writes messages and questions to the error stream and answers questions from the stored yes
 * flag, reading no input.
 */
#include "cli/CliPrompt.h"

namespace qm::cli {

void CliPrompt::message(const std::string& text) {
    err_ << text << '\n';
}

void CliPrompt::topmostMessage(const std::string& text) {
    err_ << text << '\n';
}

bool CliPrompt::askYesNo(const std::string& text) {
    err_ << text << (yes_ ? " yes (--yes)\n" : " no (pass --yes to answer yes)\n");
    return yes_;
}

}  // namespace qm::cli
