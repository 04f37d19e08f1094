// English wording of the messages that lower layers show through the user
// prompt (the arrival steps, the apply sequence), for when no language file
// answers: the user reads a sentence, never a language-file key.
#pragma once

#include <string>
#include <string_view>

#include "platform/TextLookup.h"

namespace qm::cli {

// The English text of a message key; empty for a key without one.
std::string englishMessage(std::string_view key);

// The lookup's text, or the English one where the lookup gives none (the key
// itself, nothing, or the missing-text marker).
platform::TextLookup withEnglishMessages(platform::TextLookup lookup);

}  // namespace qm::cli
