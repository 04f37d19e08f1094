/*
 * Picks one numeric id from up to three locale names. systemDefaultLanguageId reads the
 * environment and hands the values to languageIdFromLocale, which passes the first non-empty one
 * to idOf. That splits the name, evens out its case and scans kLocales for the closest entry. No
 * result is kept between calls, so a changed environment shows in the next call.
 */
#include "platform/SystemLanguage.h"

#include <cstdlib>
#include <string>

namespace qm::platform {

namespace {

struct LocaleId {
    const char* language;   // ISO 639 code, lower case
    const char* territory;  // ISO 3166 code, upper case; nullptr: the language's primary id
    uint16_t id;
};

// The primary entry of a language comes first among its entries.
constexpr LocaleId kLocales[] = {
    {"af", nullptr, 0x0436}, {"ar", nullptr, 0x0401}, {"ar", "EG", 0x0C01},
    {"ar", "AE", 0x3801},    {"bg", nullptr, 0x0402}, {"ca", nullptr, 0x0403},
    {"cs", nullptr, 0x0405}, {"da", nullptr, 0x0406}, {"de", nullptr, 0x0407},
    {"de", "DE", 0x0407},    {"de", "CH", 0x0807},    {"de", "AT", 0x0C07},
    {"el", nullptr, 0x0408}, {"en", nullptr, 0x0409}, {"en", "US", 0x0409},
    {"en", "GB", 0x0809},    {"en", "AU", 0x0C09},    {"en", "CA", 0x1009},
    {"en", "NZ", 0x1409},    {"en", "IE", 0x1809},    {"en", "ZA", 0x1C09},
    {"en", "IN", 0x4009},    {"en", "SG", 0x4809},    {"es", nullptr, 0x0C0A},
    {"es", "ES", 0x0C0A},    {"es", "MX", 0x080A},    {"es", "AR", 0x2C0A},
    {"es", "CO", 0x240A},    {"es", "CL", 0x340A},    {"es", "US", 0x540A},
    {"et", nullptr, 0x0425}, {"eu", nullptr, 0x042D}, {"fa", nullptr, 0x0429},
    {"fi", nullptr, 0x040B}, {"fr", nullptr, 0x040C}, {"fr", "FR", 0x040C},
    {"fr", "BE", 0x080C},    {"fr", "CA", 0x0C0C},    {"fr", "CH", 0x100C},
    {"ga", nullptr, 0x083C}, {"gl", nullptr, 0x0456}, {"he", nullptr, 0x040D},
    {"hi", nullptr, 0x0439}, {"hr", nullptr, 0x041A}, {"hu", nullptr, 0x040E},
    {"id", nullptr, 0x0421}, {"is", nullptr, 0x040F}, {"it", nullptr, 0x0410},
    {"it", "IT", 0x0410},    {"it", "CH", 0x0810},    {"ja", nullptr, 0x0411},
    {"ko", nullptr, 0x0412}, {"lt", nullptr, 0x0427}, {"lv", nullptr, 0x0426},
    {"ms", nullptr, 0x043E}, {"nb", nullptr, 0x0414}, {"nl", nullptr, 0x0413},
    {"nl", "BE", 0x0813},    {"nn", nullptr, 0x0814}, {"no", nullptr, 0x0414},
    {"pl", nullptr, 0x0415}, {"pt", nullptr, 0x0416}, {"pt", "BR", 0x0416},
    {"pt", "PT", 0x0816},    {"ro", nullptr, 0x0418}, {"ru", nullptr, 0x0419},
    {"sk", nullptr, 0x041B}, {"sl", nullptr, 0x0424}, {"sq", nullptr, 0x041C},
    {"sr", nullptr, 0x241A}, {"sv", nullptr, 0x041D}, {"sv", "FI", 0x081D},
    {"th", nullptr, 0x041E}, {"tr", nullptr, 0x041F}, {"uk", nullptr, 0x0422},
    {"ur", nullptr, 0x0420}, {"vi", nullptr, 0x042A}, {"zh", nullptr, 0x0804},
    {"zh", "CN", 0x0804},    {"zh", "TW", 0x0404},    {"zh", "HK", 0x0C04},
    {"zh", "SG", 0x1004},    {"zh", "MO", 0x1404},
};

// Converts ASCII letters by hand, so the result does not hang on the C locale in force as
// std::tolower does. Other bytes pass unchanged.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

uint16_t idOf(std::string_view locale) {
    // language[_territory][.codeset][@modifier]
    locale = locale.substr(0, locale.find_first_of(".@"));
    // The codeset is gone by now, so "C.UTF-8" is caught here as "C", and ".UTF-8" as an empty
    // name.
    if (locale.empty() || locale == "C" || locale == "POSIX") {
        return kLanguageEnglishUs;
    }
    const size_t sep = locale.find_first_of("_-");
    const std::string language = lower(locale.substr(0, sep));
    // The npos test is needed: npos + 1 wraps to 0, and a bare "de" would then be taken as its own
    // territory "DE".
    const std::string territory =
        sep == std::string_view::npos ? std::string() : upper(locale.substr(sep + 1));
    uint16_t primary = 0;
    // For "de_AT" the scan notes 0x0407 as primary, passes DE and CH, and returns 0x0C07. For
    // "de_LU" it runs to the end with only the primary in hand.
    for (const LocaleId& entry : kLocales) {
        if (language != entry.language) {
            continue;
        }
        if (entry.territory == nullptr) {
            primary = entry.id;
        } else if (territory == entry.territory) {
            return entry.id;
        }
    }
    // Zero stands for "language not found", so no table entry may have the id 0.
    return primary != 0 ? primary : kLanguageEnglishUs;
}

// A string_view must not be built from a null pointer, so an unset variable becomes an empty view,
// the same as one set to nothing. The view points into the environment and must be used before
// that variable is changed.
std::string_view env(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string_view() : std::string_view(value);
}

}  // namespace

uint16_t languageIdFromLocale(std::string_view lcAll, std::string_view lcMessages,
                              std::string_view lang) {
    // Only emptiness moves the choice on, not an unknown name: LC_ALL "C" with LANG "de_DE" gives
    // English, and LANG is not looked at.
    for (std::string_view value : {lcAll, lcMessages, lang}) {
        if (!value.empty()) {
            return idOf(value);
        }
    }
    return kLanguageEnglishUs;
}

uint16_t systemDefaultLanguageId() {
    return languageIdFromLocale(env("LC_ALL"), env("LC_MESSAGES"), env("LANG"));
}

}  // namespace qm::platform
