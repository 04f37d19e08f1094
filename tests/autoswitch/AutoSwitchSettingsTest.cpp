/*
 * Checks how the [AutoSwitch] section of the settings file is turned into settings and how edits
 * are written back to it. The parse tests work on lists of lines in memory and need no file. The
 * fixture tests run load and edit calls against a real file in a scratch folder, then compare its
 * bytes, so key order and line endings count as well as values. The edits within a test build on
 * one another, so their order matters.
 */
#include "autoswitch/AutoSwitchSettings.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/platform/ScratchFolder.h"

namespace {

using namespace qm::autoswitch;
using qm::platform::SettingsStore;

// Binary mode keeps \r\n as stored, which the byte comparisons below rely on. A file that cannot
// be opened reads as an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Keys, and the word none, match in any letter case, while a rule keeps the spelling of its name.
// Profiles run from 1 to 3, so Default=4 and Rule.a=0 each cost one warning and leave the setting
// at its default or the rule out.
TEST(AutoSwitchSettingsParse, EveryLineTakenOrLeftOutWithAWarning) {
    struct Case {
        std::vector<std::string> lines;
        AutoSwitchSettings expected;
        size_t warnings;
    };
    const Case cases[] = {
        {{}, {false, kLeaveAsItIs, {}}, 0},
        {{"Enabled=1", "Default=2", "Rule.firefox=3"}, {true, 2, {{"firefox", 3}}}, 0},
        {{"enabled=0", "DEFAULT=None", "rule.Steam=1", "RULE.code=2"},
         {false, kLeaveAsItIs, {{"Steam", 1}, {"code", 2}}},
         0},
        {{"Enabled=\"1\"", "Default='3'", "Rule. spaced name =2"},
         {true, 3, {{"spaced name", 2}}},
         0},
        // Bad values, unknown keys and bare lines are left out; the rest stays.
        {{"Enabled=yes", "Default=4", "Rule.a=0", "Rule.b=", "Rule.=1", "Rules=1", "garbage",
          "Rule.c=2"},
         {false, kLeaveAsItIs, {{"c", 2}}},
         7},
        // The first of a repeated key wins, as everywhere in INI files.
        {{"Enabled=1", "Enabled=0", "Default=1", "Default=2", "Rule.Game=1", "Rule.GAME=2"},
         {true, 1, {{"Game", 1}}},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.lines));
        const LoadedAutoSwitchSettings loaded = parseAutoSwitchSection(c.lines);
        EXPECT_EQ(loaded.settings, c.expected);
        // Only the number of warnings is compared, so their wording can change freely.
        EXPECT_EQ(loaded.warnings.size(), c.warnings) << testing::PrintToString(loaded.warnings);
    }
}

// Blanks around a name are trimmed before it is judged, so three spaces count as empty. An equals
// sign would end the key early in the file, and a line break would split the entry.
TEST(AutoSwitchSettingsParse, ApplicationNamesThatCannotBeRules) {
    struct Case {
        std::string name;
        bool ok;
    };
    const Case cases[] = {
        {"firefox", true},
        {"  firefox  ", true},
        {"org.kde.dolphin", true},
        {"steam_app_730", true},
        {"", false},
        {"   ", false},
        {"a=b", false},
        {"tab\there", false},
        {"line\nbreak", false},
        {std::string(255, 'x'), true},
        {std::string(256, 'x'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(applicationNameProblem(c.name).empty(), c.ok);
    }
}

class AutoSwitchSettingsFile : public testing::Test {
  protected:
    // Must stay declared before store_, whose initializer calls folder_.path(); members are
    // initialized in declaration order.
    qm::test::ScratchFolder folder_;
    SettingsStore store_{folder_.path()};
    std::string file() const { return store_.frameworkFilePath(); }
};

TEST_F(AutoSwitchSettingsFile, EditsWriteTheSectionAndKeepTheRestOfTheFile) {
    std::filesystem::create_directories(std::filesystem::path(file()).parent_path());
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the store reads it.
    std::ofstream(file(), std::ios::binary) << "; mine\r\n[PROFILES]\r\nFlip=1\r\n";

    EXPECT_EQ(loadAutoSwitchSettings(store_).settings, AutoSwitchSettings{});
    ASSERT_EQ(addRule(store_, "firefox", 2), EditResult::Ok);  // the first rule switches it on
    ASSERT_EQ(addRule(store_, " Steam ", 3), EditResult::Ok);
    ASSERT_EQ(addRule(store_, "FIREFOX", 1), EditResult::Ok);  // same rule, new profile
    ASSERT_EQ(setDefaultProfile(store_, 1), EditResult::Ok);
    // Rule.firefox keeps its place and first spelling although FIREFOX changed it from 2 to 1.
    // Enabled=1 follows it because the first addRule wrote both.
    EXPECT_EQ(readFile(file()),
              "; mine\r\n[PROFILES]\r\nFlip=1\r\n"
              "[AutoSwitch]\r\nRule.firefox=1\r\nEnabled=1\r\nRule.Steam=3\r\nDefault=1\r\n");
    EXPECT_EQ(loadAutoSwitchSettings(store_).settings,
              (AutoSwitchSettings{true, 1, {{"firefox", 1}, {"Steam", 3}}}));

    ASSERT_EQ(setEnabled(store_, false), EditResult::Ok);
    ASSERT_EQ(setDefaultProfile(store_, kLeaveAsItIs), EditResult::Ok);
    ASSERT_EQ(removeRule(store_, "steam"), EditResult::Ok);
    EXPECT_EQ(removeRule(store_, "steam"), EditResult::NoSuchRule);
    // Clearing the default writes none instead of deleting the key, and removing a rule takes out
    // its whole line.
    EXPECT_EQ(readFile(file()),
              "; mine\r\n[PROFILES]\r\nFlip=1\r\n"
              "[AutoSwitch]\r\nRule.firefox=1\r\nEnabled=0\r\nDefault=none\r\n");
    // Rules added later leave an explicit "off" alone.
    ASSERT_EQ(addRule(store_, "code", 3), EditResult::Ok);
    EXPECT_FALSE(loadAutoSwitchSettings(store_).settings.enabled);
}

TEST_F(AutoSwitchSettingsFile, RefusedEditsLeaveTheFileAlone) {
    // One saved rule gives the comparison real content; without it, a missing file would read as
    // empty both times.
    ASSERT_EQ(addRule(store_, "game", 1), EditResult::Ok);
    const std::string before = readFile(file());
    EXPECT_EQ(addRule(store_, "a=b", 1), EditResult::BadName);
    EXPECT_EQ(addRule(store_, "", 1), EditResult::BadName);
    // An out-of-range profile is reported as BadName too, even though the name itself is fine.
    EXPECT_EQ(addRule(store_, "game", 4), EditResult::BadName);
    EXPECT_EQ(setDefaultProfile(store_, 4), EditResult::BadName);
    EXPECT_EQ(removeRule(store_, "other"), EditResult::NoSuchRule);
    EXPECT_EQ(readFile(file()), before);
}

TEST_F(AutoSwitchSettingsFile, AFileThatCannotBeReadIsNeitherFatalNorOverwritten) {
    std::filesystem::create_directories(file());  // a folder where the file should be
    const LoadedAutoSwitchSettings loaded = loadAutoSwitchSettings(store_);
    EXPECT_EQ(loaded.settings, AutoSwitchSettings{});
    EXPECT_EQ(addRule(store_, "game", 1), EditResult::SaveFailed);
    EXPECT_TRUE(std::filesystem::is_directory(file()));
}

}  // namespace
