/*
 * Checks how a language id is resolved from the stored setting and the system's answer, and how
 * texts are then looked up in the language file. Each test gets a fresh temporary folder, with
 * language files under "program" and the settings store under "config". The system language is
 * passed in as a callback, so no test depends on the machine's locale. Tests that need a
 * particular stored value write the registry file before they build the Language, then compare the
 * resolved id, the texts and the file's bytes.
 */
#include "app/Language.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "platform/SettingsStore.h"

namespace fs = std::filesystem;
using qm::app::Language;
using qm::platform::DwordStatus;
using qm::platform::SettingsStore;

namespace {

class LanguageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "qm-lang-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable string,
        // and it holds the real folder name afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        fs::create_directory(dir_ / "program");
        fs::create_directory(dir_ / "config");
        // LONG is deliberately longer than the 259 characters a lookup returns, and EMPTY has a
        // key but no value, so it can be told apart from a missing key.
        write(dir_ / "program" / "Lang0416.ini",
              "[TEXT]\r\nMAIN_CAPTION=Teclado\r\nEMPTY=\r\nLONG=" + std::string(300, 'z') +
                  "\r\n[LIGHT]\r\nSpeed=Velocidade\r\n[MODE]\r\n1=Onda\r\n20=Usu\xC3\xA1rio\r\n");
        // Present but never chosen: only supported ids select their own file.
        write(dir_ / "program" / "Lang0409.ini", "[TEXT]\r\nMAIN_CAPTION=Keyboard\r\n");
        store_ = std::make_unique<SettingsStore>((dir_ / "config").string());
        ASSERT_TRUE(store_->openRegistryKey());
    }
    void TearDown() override { fs::remove_all(dir_); }

    static void write(const fs::path& p, const std::string& bytes) {
        // The temporary stream closes at the end of the statement, so the bytes can be read back
        // at once. An existing file is replaced, not appended to.
        std::ofstream(p, std::ios::binary) << bytes;
    }
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    Language language(uint16_t systemId) {
        // The id is captured by value because the callback can be called after this function's
        // parameter is gone.
        return Language((dir_ / "program").string(), *store_, [systemId] { return systemId; });
    }
    std::string registry() const { return read(store_->registryFilePath()); }

    fs::path dir_;
    std::unique_ptr<SettingsStore> store_;
};

TEST_F(LanguageTest, AbsentValueTakesSystemDefaultRemapped) {
    // 0x0816 is mapped to 0x0416, and the mapped id is what gets stored.
    const Language lang = language(0x0816);
    EXPECT_EQ(lang.currentLanguageId(), 0x0416u);
    EXPECT_EQ(registry(), "[Settings]\r\ndwLanguageId=dword:00000416\r\n");
    EXPECT_EQ(lang.languageFilePath(), (dir_ / "program" / "Lang0416.ini").string());
    EXPECT_EQ(lang.text("MAIN_CAPTION"), "Teclado");
}

TEST_F(LanguageTest, UnsupportedStoredIdIsLeftAloneButReadsLang0416) {
    const std::string stored = "[Settings]\r\ndwLanguageId=dword:00000409\r\n";
    write(store_->registryFilePath(), stored);
    const Language lang = language(0x0816);
    EXPECT_EQ(lang.currentLanguageId(), 0x0409u);
    // "Teclado" rather than "Keyboard" shows that the text came from Lang0416.ini although the
    // reported id stays 0x0409.
    EXPECT_EQ(lang.text("MAIN_CAPTION"), "Teclado");
    EXPECT_EQ(registry(), stored);
}

TEST_F(LanguageTest, ValueThatIsNotADwordIsResetThenResolved) {
    // 1046 is 0x0416 in decimal, but without the dword prefix it does not count as a stored id.
    write(store_->registryFilePath(), "[Settings]\r\ndwLanguageId=1046\r\n");
    bool sawZero = false;
    const Language lang((dir_ / "program").string(), *store_, [&] {
        const auto v = store_->readDword(qm::app::kLanguageValueName);
        // Reading the store from inside the callback shows that the zero is written before the
        // system is asked.
        sawZero = v.status == DwordStatus::Value && v.value == 0;
        return uint16_t{0x0409};
    });
    EXPECT_EQ(lang.currentLanguageId(), 0x0416u);  // 0x0409 is not supported
    EXPECT_TRUE(sawZero);
    EXPECT_EQ(registry(), "[Settings]\r\ndwLanguageId=dword:00000416\r\n");
}

TEST_F(LanguageTest, StoredZeroAsksTheSystemAgain) {
    write(store_->registryFilePath(), "[Settings]\r\ndwLanguageId=dword:00000000\r\n");
    EXPECT_EQ(language(0x0416).currentLanguageId(), 0x0416u);
    EXPECT_EQ(store_->readDword("dwLanguageId").value, 0x0416u);
}

TEST_F(LanguageTest, LanguageIndexFollowsSupportedTable) {
    EXPECT_EQ(Language::languageIndex(0x0416), 0u);
    // Id 0 is the one id here that gives index 1; the unsupported 0x0409 and 0x0816 give 0, like
    // 0x0416.
    EXPECT_EQ(Language::languageIndex(0x0000), 1u);
    EXPECT_EQ(Language::languageIndex(0x0409), 0u);
    EXPECT_EQ(Language::languageIndex(0x0816), 0u);
}

TEST_F(LanguageTest, LookupRules) {
    const Language lang = language(0x0416);
    EXPECT_EQ(lang.text("EMPTY"), "");  // present but empty: not "#Error"
    EXPECT_EQ(lang.text("NO_SUCH_KEY"), "#Error");
    EXPECT_EQ(lang.text("LONG"), std::string(259, 'z'));
    EXPECT_EQ(lang.light("Speed"), "Velocidade");
    EXPECT_EQ(lang.text("Speed"), "#Error");  // sections are kept apart
    EXPECT_EQ(lang.mode("20"), "Usu\xC3\xA1rio");
    EXPECT_EQ(lang.mode("1"), "Onda");
    // Keys must match whole: "1" exists, yet "19" is not found.
    EXPECT_EQ(lang.mode("19"), "#Error");
}

TEST_F(LanguageTest, MissingFileGivesErrorTextAndChangesAreSeen) {
    const Language lang = language(0x0416);
    const fs::path file = dir_ / "program" / "Lang0416.ini";
    fs::remove(file);
    EXPECT_EQ(lang.text("MAIN_CAPTION"), "#Error");
    write(file, "[TEXT]\r\nMAIN_CAPTION=Novo\r\n");
    EXPECT_EQ(lang.text("MAIN_CAPTION"), "Novo");
    // Novo and Nova have the same length, so a change noticed by file size alone would be missed
    // here.
    write(file, "[TEXT]\r\nMAIN_CAPTION=Nova\r\n");
    EXPECT_EQ(lang.text("MAIN_CAPTION"), "Nova");
}

TEST_F(LanguageTest, UnopenedRegistryStillResolvesTexts) {
    // With the store unopened the id still resolves through the system's answer, but nothing is
    // saved, so no registry file appears.
    SettingsStore closed((dir_ / "config").string());  // never opened
    const Language lang((dir_ / "program").string(), closed, [] { return uint16_t{0x0816}; });
    EXPECT_EQ(lang.currentLanguageId(), 0x0416u);
    EXPECT_EQ(lang.text("MAIN_CAPTION"), "Teclado");
    EXPECT_FALSE(fs::exists(closed.registryFilePath()));
}

}  // namespace
