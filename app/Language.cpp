/*
 * Settles the language id, turns it into a file name and reads texts from that file. Each text
 * call runs the whole chain from lookup through languageFilePath to currentLanguageId, so even
 * these const calls read the settings store and may write to it.
 */
#include "app/Language.h"

#include <cstdio>

#include "platform/IniFile.h"

namespace qm::app {

namespace {

// The order matters: languageIndex returns 0 for an unknown id, so the first entry is also the
// default file.
constexpr uint32_t kSupported[] = {0x0416, 0x0000};

struct Remap {
    uint32_t from;
    uint32_t to;
};
constexpr Remap kRemap[] = {{0x0816, 0x0416}};

constexpr uint32_t kFallbackLanguage = 0x0416;

bool isSupported(uint32_t id) {
    for (uint32_t s : kSupported) {
        if (s == id) {
            return true;
        }
    }
    return false;
}

}  // namespace

Language::Language(std::string programFolder, platform::SettingsStore& settings,
                   SystemLanguageSource systemLanguage)
    : programFolder_(std::move(programFolder)),
      settings_(settings),
      systemLanguage_(std::move(systemLanguage)) {
    if (!programFolder_.empty() && programFolder_.back() != '/') {
        programFolder_ += '/';
    }
}

uint32_t Language::currentLanguageId() const {
    const platform::DwordValue stored = settings_.readDword(kLanguageValueName);
    uint32_t id = 0;
    if (stored.status == platform::DwordStatus::Value) {
        id = stored.value;
    } else {
        settings_.writeDword(kLanguageValueName, 0);
    }
    // A stored id other than 0 is returned unchecked; languageFilePath copes with an unsupported
    // one through languageIndex.
    if (id != 0) {
        return id;
    }
    // The system id is remapped before the support check: 0x0816 becomes 0x0416 and passes, where
    // it would otherwise count as unsupported.
    id = systemLanguage_ ? systemLanguage_() : platform::kLanguageEnglishUs;
    for (const Remap& r : kRemap) {
        if (r.from == id) {
            id = r.to;
            break;
        }
    }
    if (!isSupported(id)) {
        id = kFallbackLanguage;
    }
    // Storing the id makes later calls return it above without asking the system again, unless it
    // is 0, which is supported but still reads as not chosen.
    settings_.writeDword(kLanguageValueName, id);
    return id;
}

size_t Language::languageIndex(uint32_t id) {
    for (size_t i = 0; i < std::size(kSupported); ++i) {
        if (kSupported[i] == id) {
            return i;
        }
    }
    return 0;
}

std::string Language::languageFilePath() const {
    char name[32];
    // An id of 0 has index 1 and gives "Lang0000.ini"; an id outside the table gives
    // "Lang0416.ini".
    std::snprintf(name, sizeof name, "Lang%04X.ini",
                  static_cast<unsigned>(kSupported[languageIndex(currentLanguageId())]));
    return programFolder_ + name;
}

std::string Language::lookup(std::string_view section, std::string_view key) const {
    // The IniFile is built anew for each lookup, so an edited file or a changed language needs no
    // reload step.
    return platform::IniFile(languageFilePath())
        .getString(section, key, platform::kMissingText, platform::IniFile::kDefaultBufferSize);
}

std::string Language::text(std::string_view key) const {
    return lookup("TEXT", key);
}
std::string Language::light(std::string_view key) const {
    return lookup("LIGHT", key);
}
std::string Language::mode(std::string_view key) const {
    return lookup("MODE", key);
}

}  // namespace qm::app
