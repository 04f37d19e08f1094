// The user-interface language and the texts of the language file.
//
// The language id lives in the registry value dwLanguageId and is read again
// at every lookup, so is the language file: a changed setting or file shows
// at the next text refresh. Only the supported ids select their own file;
// every other id reads Lang0416.ini.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/SettingsStore.h"
#include "platform/SystemLanguage.h"
#include "platform/TextLookup.h"

namespace qm::app {

inline constexpr const char* kLanguageValueName = "dwLanguageId";

class Language {
  public:
    using SystemLanguageSource = std::function<uint16_t()>;

    // programFolder holds the language files. systemLanguage gives the
    // system default language id (the environment in the programs).
    Language(std::string programFolder, platform::SettingsStore& settings,
             SystemLanguageSource systemLanguage = platform::systemDefaultLanguageId);

    // The registry's dwLanguageId; when it is missing or not a DWORD it is set
    // to 0 first, and a 0 is replaced by the system default (0x0816 taken as
    // 0x0416, an unsupported id as 0x0416), which is written back.
    uint32_t currentLanguageId() const;

    // Position of the id in the supported table (0x0416, 0x0000); 0 when it
    // is not there.
    static size_t languageIndex(uint32_t id);
    // "Lang%04X.ini" in the program folder, for the current language.
    std::string languageFilePath() const;

    // The text of a key of section TEXT, LIGHT or MODE: "#Error" when the
    // file or key is missing, "" when the key is there with an empty value,
    // at most 259 characters.
    std::string text(std::string_view key) const;
    std::string light(std::string_view key) const;
    std::string mode(std::string_view key) const;
    std::string lookup(std::string_view section, std::string_view key) const;

  private:
    std::string programFolder_;
    platform::SettingsStore& settings_;
    SystemLanguageSource systemLanguage_;
};

}  // namespace qm::app
