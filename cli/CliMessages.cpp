/*
 * Maps message keys to fixed English sentences and wraps a text lookup so that they stand in where
 * it has no real text. The wrapper asks the given lookup first and the table second.
 */
#include "cli/CliMessages.h"

#include <map>

namespace qm::cli {

std::string englishMessage(std::string_view key) {
    static const std::map<std::string, std::string, std::less<>> kEnglish = {
        {"MAIN_DEFAULT_MATRIX_PROMPT",
         "warning: the keyboard's factory key matrix could not be read; the layout read before "
         "(or the built-in one) is used"},
        {"MACRO_NEW_PREFIX", "Macro"},
        {"EXTRA_MACRO_TOO_LONG", "error: the macros do not fit the keyboard's macro memory"},
        {"EXTRA_PROFILE_SPACE_TIGHT",
         "warning: the macro names were left out so that the macros fit the keyboard"},
    };
    const auto it = kEnglish.find(key);
    return it == kEnglish.end() ? std::string() : it->second;
}

platform::TextLookup withEnglishMessages(platform::TextLookup lookup) {
    return [lookup](std::string_view key) -> std::string {
        std::string text = lookup ? lookup(key) : std::string();
        // A key without an English sentence keeps the lookup's own answer, so the result can still
        // be the key itself or the missing-text marker.
        if (text.empty() || text == key || text == platform::kMissingText) {
            std::string english = englishMessage(key);
            if (!english.empty()) {
                return english;
            }
        }
        return text;
    };
}

}  // namespace qm::cli
