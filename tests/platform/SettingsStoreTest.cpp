/*
 * Checks a settings store that keeps two INI files under one configuration folder. Typed DWORD
 * values go to registry.ini, which takes writes only after openRegistryKey has succeeded; string
 * and integer profile values go to a framework file that needs no opening. Several tests compare
 * the exact bytes on disk, so the section headings, the CRLF line ends and the order of entries
 * are part of what callers can rely on.
 */
#include "platform/SettingsStore.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using qm::platform::DwordStatus;
using qm::platform::SettingsStore;

namespace {

// Gives each test its own empty temporary folder and removes it afterwards, so no test sees values
// saved by another.
class SettingsStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "qm-settings-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in the pattern, so dir_ can only be taken
        // from it afterwards. A failed ASSERT here keeps the test body from running.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Reads in binary, so "\r\n" is compared as it stands in the file.
    static std::string read(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void write(const std::string& p, const std::string& bytes) {
        std::ofstream(p, std::ios::binary) << bytes;
    }

    fs::path dir_;
};

TEST_F(SettingsStoreTest, OpeningCreatesTheKeyFolder) {
    // The "config" folder does not exist yet either, so opening the key has to make both levels.
    SettingsStore store((dir_ / "config").string());
    EXPECT_FALSE(store.registryKeyOpen());
    ASSERT_TRUE(store.openRegistryKey());
    const fs::path folder = dir_ / "config" / "Vantorex M88-RGB Keyboard";
    EXPECT_TRUE(fs::is_directory(folder));
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(store.registryFilePath(), (folder / "registry.ini").string());
    EXPECT_FALSE(fs::exists(store.registryFilePath()));  // no value written yet
    EXPECT_TRUE(store.openRegistryKey());                // opening again finds it
}

TEST_F(SettingsStoreTest, UnopenableKeyLeavesStoreWorkingWithoutIt) {
    // A plain file in the way makes creating the folder fail. The store must then still answer:
    // writes return false and reads say Missing, as for a value never set.
    write((dir_ / "config").string(), "a file where the folder should be");
    SettingsStore store((dir_ / "config").string());
    EXPECT_FALSE(store.openRegistryKey());
    EXPECT_FALSE(store.writeDword("dwLanguageId", 0x416));
    EXPECT_EQ(store.readDword("dwLanguageId").status, DwordStatus::Missing);
}

TEST_F(SettingsStoreTest, DwordValuesAreTyped) {
    SettingsStore store(dir_.string());
    ASSERT_TRUE(store.openRegistryKey());
    EXPECT_EQ(store.readDword("dwLanguageId").status, DwordStatus::Missing);
    ASSERT_TRUE(store.writeDword("dwLanguageId", 0x0416));
    // The number is padded to eight hexadecimal digits: 0x0416 is stored as 00000416.
    EXPECT_EQ(read(store.registryFilePath()), "[Settings]\r\ndwLanguageId=dword:00000416\r\n");
    const auto v = store.readDword("DWLANGUAGEID");
    EXPECT_EQ(v.status, DwordStatus::Value);
    EXPECT_EQ(v.value, 0x0416u);
    // The largest 32-bit value must come back whole; this also shows that a second write replaces
    // the first.
    ASSERT_TRUE(store.writeDword("dwLanguageId", 0xFFFFFFFF));
    EXPECT_EQ(store.readDword("dwLanguageId").value, 0xFFFFFFFFu);

    struct Case {
        const char* text;
        DwordStatus status;
        uint32_t value;
    };
    // The prefix and one to eight hexadecimal digits are required. Nine digits are refused and not
    // cut to 32 bits, a stray 'g' spoils the whole value, and 1046, which is 0x0416 in decimal,
    // fails for lack of the prefix.
    const Case cases[] = {
        {"dword:0000ABcd", DwordStatus::Value, 0xABCD},
        {"DWORD:1", DwordStatus::Value, 1},
        {"1046", DwordStatus::NotDword, 0},
        {"", DwordStatus::NotDword, 0},
        {"dword:", DwordStatus::NotDword, 0},
        {"dword:123456789", DwordStatus::NotDword, 0},
        {"dword:00000g16", DwordStatus::NotDword, 0},
        {"hex:16,04", DwordStatus::NotDword, 0},
    };
    for (const Case& c : cases) {
        // Rewrites the file behind the store's back, so each read has to fetch the value from disk
        // again. The line ends are bare "\n" here, which must be accepted although the store
        // writes "\r\n".
        write(store.registryFilePath(), std::string("[Settings]\nv=") + c.text + "\n");
        const auto r = store.readDword("v");
        EXPECT_EQ(r.status, c.status) << c.text;
        // The value is left unchecked for the other statuses; callers have to look at the status
        // first.
        if (c.status == DwordStatus::Value) {
            EXPECT_EQ(r.value, c.value) << c.text;
        }
    }
}

TEST_F(SettingsStoreTest, FrameworkSettingsLiveInTheCompanyFolder) {
    SettingsStore store(dir_.string());
    EXPECT_EQ(store.frameworkFilePath(),
              (dir_ / "Quillmap_Norvane" / "Vantorex M42RGB Mechanical Keyboard.ini").string());
    // Nothing has been written yet, so the caller's default comes back, and reading a file that
    // does not exist is no error.
    EXPECT_EQ(store.getProfileString("PROFILES", "Flip", "0"), "0");
    EXPECT_EQ(store.getProfileInt("PROFILES", "Count", 7), 7);
    ASSERT_TRUE(store.writeProfileString("PROFILES", "Flip", "1"));
    ASSERT_TRUE(store.writeProfileInt("PROFILES", "Count", -3));
    ASSERT_TRUE(store.writeProfileString("Other", "osk", "onboard --xid"));
    // Section and key names are matched without regard to case, while the file keeps the spelling
    // they were written with.
    EXPECT_EQ(store.getProfileString("profiles", "flip"), "1");
    EXPECT_EQ(store.getProfileInt("PROFILES", "Count", 7), -3);
    // Entries stay in the order of writing and a new section goes at the end. The integer is
    // stored as plain decimal text, "-3", without the dword form.
    EXPECT_EQ(read(store.frameworkFilePath()),
              "[PROFILES]\r\nFlip=1\r\nCount=-3\r\n[Other]\r\nosk=onboard --xid\r\n");
    // Framework values are not cut at 259 characters.
    const std::string longValue(1000, 'p');
    ASSERT_TRUE(store.writeProfileString("Recent", "File1", longValue));
    EXPECT_EQ(store.getProfileString("Recent", "File1"), longValue);
}

TEST_F(SettingsStoreTest, DefaultConfigHomeFollowsXdg) {
    const char* savedXdg = std::getenv("XDG_CONFIG_HOME");
    // Copied because later setenv calls may invalidate the pointer from getenv. At the end the
    // pointers serve only to tell a variable that was unset from one that was empty.
    const std::string keepXdg = savedXdg ? savedXdg : "";
    const char* savedHome = std::getenv("HOME");
    const std::string keepHome = savedHome ? savedHome : "";

    setenv("XDG_CONFIG_HOME", "/x/config", 1);
    // The result has no trailing '/', unlike xdgConfigHome(), so the two cannot be swapped without
    // adjusting the paths built on them.
    EXPECT_EQ(SettingsStore::defaultConfigHome(), "/x/config");
    setenv("XDG_CONFIG_HOME", "relative/config", 1);  // ignored, as XDG says
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(SettingsStore::defaultConfigHome(), "/home/someone/.config");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(SettingsStore::defaultConfigHome(), "/home/someone/.config");

    // The checks above use EXPECT and not ASSERT, so a failed one still gets here and the
    // variables are put back for later tests.
    savedXdg ? setenv("XDG_CONFIG_HOME", keepXdg.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
    savedHome ? setenv("HOME", keepHome.c_str(), 1) : unsetenv("HOME");
}

}  // namespace
