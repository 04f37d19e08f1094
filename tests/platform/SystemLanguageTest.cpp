/*
 * Checks how locale settings become Windows language ids, first as a pure function of three
 * strings and then through the real process environment. The table passes LC_ALL, LC_MESSAGES and
 * LANG in directly, so its rows do not depend on the machine. The second test changes the real
 * variables and has to put them back, because later tests in the same process would see them.
 */
#include "platform/SystemLanguage.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using qm::platform::languageIdFromLocale;

namespace {

struct LocaleCase {
    std::string lcAll, lcMessages, lang;
    uint16_t expected;
};

TEST(SystemLanguageTest, MapsLocaleToWindowsLanguageId) {
    const std::vector<LocaleCase> cases = {
        {"", "", "pt_BR.UTF-8", 0x0416},
        {"", "", "pt_PT.UTF-8", 0x0816},
        {"", "", "en_US.UTF-8", 0x0409},
        {"", "", "en_GB", 0x0809},
        {"", "", "zh_CN.GB18030", 0x0804},
        {"", "", "zh_TW.UTF-8", 0x0404},
        {"", "", "de_DE.UTF-8@euro", 0x0407},
        {"", "", "de_AT", 0x0C07},
        {"", "", "fr_FR", 0x040C},
        {"", "", "es_ES.UTF-8", 0x0C0A},
        {"", "", "ja_JP.eucJP", 0x0411},
        {"", "", "ko_KR.UTF-8", 0x0412},
        {"", "", "ru_RU.KOI8-R", 0x0419},
        {"", "", "it_IT@euro", 0x0410},
        {"", "", "pt", 0x0416},           // bare language: primary id
        {"", "", "pt_AO.UTF-8", 0x0416},  // unknown territory: primary id
        {"", "", "zh", 0x0804},
        {"", "", "PT-br", 0x0416},  // case and '-' tolerated
        {"", "", "C", 0x0409},
        {"", "", "C.UTF-8", 0x0409},
        {"", "", "POSIX", 0x0409},
        {"", "", "", 0x0409},                 // unset
        {"", "", "xx_YY", 0x0409},            // unknown language
        {"pt_PT", "de_DE", "fr_FR", 0x0816},  // LC_ALL first
        {"", "de_DE", "fr_FR", 0x0407},       // then LC_MESSAGES
        {"", "", "fr_FR", 0x040C},
        {"", "C", "pt_BR", 0x0409},  // a non-empty C still decides
    };
    for (const LocaleCase& c : cases) {
        EXPECT_EQ(languageIdFromLocale(c.lcAll, c.lcMessages, c.lang), c.expected)
            << "LC_ALL=" << c.lcAll << " LC_MESSAGES=" << c.lcMessages << " LANG=" << c.lang;
    }
}

TEST(SystemLanguageTest, ReadsTheProcessEnvironment) {
    const char* saved[3] = {std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG")};
    // A later setenv or unsetenv may invalidate the strings getenv returned, so the values are
    // copied first. After that the saved pointers serve only to tell an unset variable from an
    // empty one.
    const std::string keep[3] = {saved[0] ? saved[0] : "", saved[1] ? saved[1] : "",
                                 saved[2] ? saved[2] : ""};
    // The empty LC_ALL and the missing LC_MESSAGES must both be passed over, so that LANG decides
    // and pt_PT gives 0x0816.
    setenv("LC_ALL", "", 1);
    unsetenv("LC_MESSAGES");
    setenv("LANG", "pt_PT.UTF-8", 1);
    EXPECT_EQ(qm::platform::systemDefaultLanguageId(), 0x0816);
    const char* names[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (int i = 0; i < 3; ++i) {
        if (saved[i] != nullptr) {
            setenv(names[i], keep[i].c_str(), 1);
        } else {
            unsetenv(names[i]);
        }
    }
}

}  // namespace
