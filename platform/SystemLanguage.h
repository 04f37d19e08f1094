// The system default language as a Windows language id, taken from the POSIX
// locale variables: the language files are named by that id.
#pragma once

#include <cstdint>
#include <string_view>

namespace qm::platform {

// English (United States), the answer for the C and POSIX locales, an unset
// locale and a language we have no id for.
constexpr uint16_t kLanguageEnglishUs = 0x0409;

// The id of the first non-empty of LC_ALL, LC_MESSAGES and LANG (the order in
// which they decide the language of messages). A value like "pt_BR.UTF-8@euro"
// loses its codeset and modifier; language and territory match without regard
// to case and may be joined by '_' or '-'. A territory we do not know, or none,
// gives the language's primary id ("pt" and "pt_AO" give 0x0416).
uint16_t languageIdFromLocale(std::string_view lcAll, std::string_view lcMessages,
                              std::string_view lang);

// languageIdFromLocale on the process environment.
uint16_t systemDefaultLanguageId();

}  // namespace qm::platform
