// The backup through the emulated keyboard of both models: what an import
// writes into the keyboard's memories and the per-user files, byte for byte;
// export -> import -> export; a backup of one model on the other; refusals
// and dry runs that change nothing.
#include <gtest/gtest.h>

#include "BackupTestSupport.h"
#include "backup/AutomaticBackups.h"
#include "keys/KeyMatrixImage.h"
#include "keys/KeyNames.h"
#include "lighting/UserColourFile.h"

namespace qm::backup {
namespace {

using backup_test::BackupKeyboard;
using K = Assignment::Kind;

// Something of every kind, on keys both models have.
BackupDocument everyKind(char variant) {
    BackupDocument d;
    d.variant = variant;
    d.firmware = variant == 'A' ? "1.07" : "2.03";
    Profile& p = d.profiles[0];
    p.keys = {{0x001, {K::Key, 0x171, "", 0}},                // Esc -> MouseLeft
              {0x01E, {K::Key, 0x030, "", 0}},                // A -> B
              {0x03A, {K::Disabled, 0, "", 0}},               // CapsLock
              {0x03B, {K::Multimedia, 0, "", 7}},             // F1 -> Mute
              {0x03C, {K::Function, 0, "", 3}},               // F2
              {0x03D, {K::Program, 0, "/usr/bin/xterm", 0}},  // F3
              {0x03E, {K::Text, 0, "Regards", 0}},            // F4
              {0x200, {K::Macro, 0, "Greeting", 0}},          // G1
              {0x201, {K::StopMacro, 0, "", 0}}};             // G2
    p.userColours.chosenMode = 1;
    p.userColours.modes[1].name = "Gaming";
    p.userColours.modes[1].keys[0] = {lighting::rgb(0, 255, 0), false};  // Esc
    Lighting& l = d.profiles[1].lighting;
    l.mode = 12;
    l.brightness = 3;
    l.speed = 4;
    l.firstDirection = true;
    l.colour = lighting::rgb(0x10, 0x20, 0x30);
    l.multicolour = false;
    l.mode17Colour = 2;
    l.mode7Option = true;
    l.trigger = Trigger::Grid;
    l.secondColour = lighting::rgb(1, 2, 3);
    l.secondMulticolour = true;
    l.thirdColour = lighting::rgb(4, 5, 6);
    d.profiles[1].reportRateHz = 250;
    d.profiles[2].keys = {{0x01E, {K::Macro, 0, "Farewell", 0}}};
    d.macros = {{"Greeting", 2, {{30, 0x023, 0}, {0, 0x023, 1}}},
                {"Farewell", 1, {{40950, 0x171, 0}, {10, 0x171, 1}}}};
    return d;
}

// The image entry at the position of a key in a profile's image.
std::vector<uint8_t> entryOfKey(BackupKeyboard& kb, int profile, keys::KeyCode code) {
    const auto defaults = kb.link.defaultKeyMatrixImage();
    const auto all = kb.memory(sim::Memory::Keymaps);
    const size_t size = static_cast<size_t>(kb.link.imageSize());
    for (int i = 0; i < kb.link.keyCount(); ++i) {
        if (keys::keyCodeFromImageEntry(keys::imageEntryAt(defaults.data(), i)) == code) {
            const size_t at = profile * size + i * 3;
            return {all[at], all[at + 1], all[at + 2]};
        }
    }
    return {};
}

class BackupOnKeyboard : public testing::TestWithParam<sim::Variant> {};

TEST_P(BackupOnKeyboard, ImportWritesEveryMemoryAndFileAsTheBackupSays) {
    BackupKeyboard kb(GetParam());
    ASSERT_TRUE(kb.connected);
    const char variant = GetParam() == sim::Variant::A ? 'A' : 'B';
    const BackupDocument d = everyKind(variant);
    const auto plan = kb.importText(writeBackup(d));
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->notApplied, std::vector<std::string>{});

    struct Expected {
        int profile;
        keys::KeyCode key;
        std::vector<uint8_t> entry;
    };
    const Expected table[] = {
        {0, 0x001, {0x01, 0x01, 0x01}},  // mouse left
        {0, 0x01E, {0x02, 0x02, 0x05}},  // B
        {0, 0x03A, {0x00, 0x00, 0x00}},  // disabled
        {0, 0x03B, {0x03, 0xE2, 0x00}},  // Mute
        {0, 0x03C, {0x05, 0x05, 0x02}},  // function 3
        {0, 0x03D, {0x02, 0x02, 0x3C}},  // a program: the key keeps its factory entry (F3)
        {0, 0x03E, {0x00, 0x00, 0x00}},  // a text: no function on the keyboard
        {0, 0x200, {0x05, 0x01, 0x00}},  // G1 plays the first macro
        {0, 0x201, {0x05, 0x02, 0x00}},  // G2 stops
        {1, 0x03A, {0x02, 0x02, 0x39}},  // profile 2 keeps the factory CapsLock
        {2, 0x01E, {0x05, 0x01, 0x01}},  // profile 3: A plays the second macro
    };
    for (const Expected& e : table) {
        EXPECT_EQ(entryOfKey(kb, e.profile, e.key), e.entry)
            << "profile " << e.profile + 1 << " key " << keys::stableKeyName(e.key);
    }

    // Profile 2's parameter block; the reserved bytes and 35..41 stay as they were (zero).
    const std::vector<uint8_t> params = kb.memory(sim::Memory::Params);
    const std::vector<uint8_t> block(params.begin() + 42, params.begin() + 84);
    const std::vector<uint8_t> expectedBlock = {
        0x0C, 0x03, 0x01, 0xFF, 0x00, 0x10, 0x20, 0x30, 0, 0, 0, 0,    0,    0,
        0,    0x02, 0x00, 0x02, 0x01, 0x01, 0,    0,    0, 0, 0, 0x01, 0x02, 0x03,
        0x01, 0x00, 0x04, 0x05, 0x06, 0x00, 0x00, 0,    0, 0, 0, 0,    0,    0};
    EXPECT_EQ(block, expectedBlock);

    // Profile 1's chosen layout is in its colour memory: Esc (slot 0) green, F1 (slot 1) red.
    const std::vector<uint8_t> colours = kb.memory(sim::Memory::KeyColours);
    EXPECT_EQ(std::vector<uint8_t>(colours.begin(), colours.begin() + 6),
              (std::vector<uint8_t>{0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00}));
    const lighting::UserColourFile file = lighting::readUserColourFile(kb.files.colourFile(0));
    EXPECT_EQ(file, d.profiles[0].userColours);

    // The macro area: two macros with their names, 16 + 2 x 2 + 2 x (4 + 8) + 2 x 16 bytes.
    const std::vector<uint8_t> macros = kb.memory(sim::Memory::Macros);
    EXPECT_EQ(std::vector<uint8_t>(macros.begin(), macros.begin() + 8),
              (std::vector<uint8_t>{0xAA, 0x55, 76, 0x00, 0x02, 0x00, 0x01, 0x00}));

    // Reading it all back gives the backup again, byte for byte.
    EXPECT_EQ(kb.exportText(), writeBackup(d));
}

TEST_P(BackupOnKeyboard, ExportImportExportGivesTheSameBytes) {
    BackupKeyboard kb(GetParam());
    ASSERT_TRUE(kb.importText(writeBackup(everyKind(GetParam() == sim::Variant::A ? 'A' : 'B'))));
    const std::string first = kb.exportText();
    const auto again = kb.importText(first);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->changes, std::vector<std::string>{});
    EXPECT_EQ(kb.exportText(), first);
}

TEST_P(BackupOnKeyboard, RefusedBackupsChangeNothing) {
    BackupKeyboard kb(GetParam());
    ASSERT_TRUE(kb.importText(writeBackup(everyKind('A'))));
    const BackupKeyboard::State before = kb.state();

    BackupDocument tooLong = everyKind('A');
    BackupDocument fits = tooLong;
    fits.macros[1].events.assign(1000, {0, 0x01E, 0});
    // 16 + 2 x 2 + 2 x (4 + 4 x 4000) bytes: more than either model's macro memory.
    tooLong.macros[0].events.assign(4000, {0, 0x01E, 0});
    tooLong.macros[1].events.assign(4000, {0, 0x01E, 0});
    struct Row {
        const char* name;
        std::string text;
        const char* problem;
    } rows[] = {
        {"not JSON", "{",
         "line 1, column 2: not JSON: syntax error while parsing object key - unexpected end of "
         "input; expected string literal"},
        {"an unknown key",
         [] {
             std::string t = writeBackup(everyKind('A'));
             return t.replace(t.find("\"CapsLock\""), 10, "\"CapsLok\"");
         }(),
         "/profiles/0/keys/CapsLok: unknown key name \"CapsLok\""},
        {"over the macro memory", writeBackup(tooLong),
         GetParam() == sim::Variant::A
             ? "/macros: the macros take 32028 bytes of macro memory even without their names; "
               "this keyboard has 8192"
             : "/macros: the macros take 32028 bytes of macro memory even without their names; "
               "this keyboard has 16384"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string problem;
        EXPECT_FALSE(kb.importText(row.text, false, &problem));
        EXPECT_EQ(problem, row.problem);
        EXPECT_TRUE(kb.state() == before);
    }
    // A dry run says what would change and writes nothing.
    const auto dry = kb.importText(writeBackup(fits), true);
    ASSERT_TRUE(dry);
    EXPECT_EQ(dry->changes, std::vector<std::string>{"macros: change \"Farewell\""});
    EXPECT_TRUE(kb.state() == before);
}

std::string modelName(const testing::TestParamInfo<sim::Variant>& model) {
    return model.param == sim::Variant::A ? "A" : "B";
}

INSTANTIATE_TEST_SUITE_P(BothModels, BackupOnKeyboard,
                         testing::Values(sim::Variant::A, sim::Variant::B), modelName);

TEST(BackupAcrossModels, ModelBOnModelAAppliesWhatBothHaveAndNamesTheRest) {
    BackupDocument b = everyKind('B');
    b.profiles[0].keys.push_back({0x122, {K::Disabled, 0, "", 0}});  // PlayPause: only B has it
    b.profiles[2].lighting.mode = 18;                                // only B offers it
    BackupKeyboard a(sim::Variant::A);
    const BackupKeyboard::State before = a.state();
    const auto plan = a.importText(writeBackup(b), true);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->notApplied,
              (std::vector<std::string>{
                  "keyboard: the backup is of model B, this keyboard is model A; what it does not "
                  "have is left out",
                  "profile 1: key PlayPause (disabled): this keyboard has no such key",
                  "profile 3: lighting mode 18 Radiate: this keyboard does not offer it; the mode "
                  "stays 1 Wave"}));
    EXPECT_TRUE(a.state() == before);

    ASSERT_TRUE(a.importText(writeBackup(b)));
    BackupDocument expected = everyKind('A');
    EXPECT_EQ(a.exportText(), writeBackup(expected));

    // And back: everything model A holds fits model B.
    BackupKeyboard other(sim::Variant::B);
    const auto back = other.importText(a.exportText());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->notApplied.size(), 1u);  // only the model
    EXPECT_EQ(other.exportText(), writeBackup(everyKind('B')));
}

TEST(BackupAsTheKeyboardHoldsIt, WhatTheKeyboardStoresOtherwiseIsNamedAndExportedSo) {
    BackupDocument d = everyKind('A');
    d.profiles[0].keys = {{0x01E, {K::Key, 0x01E, "", 0}},   // A -> A: its factory function
                          {0x03F, {K::Key, 0x176, "", 0}},   // F5 -> Copy: no keyboard usage
                          {0x040, {K::Key, 0x146, "", 0}}};  // F6 -> Break: sent as Pause
    d.macros[0].events[0].code = 0x146;
    BackupKeyboard kb(sim::Variant::A);
    const auto plan = kb.importText(writeBackup(d));
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->notApplied,
              (std::vector<std::string>{
                  "macro \"Greeting\" event 1: key Break is sent as key Pause",
                  "profile 1: key A (key A): the keyboard holds it as default",
                  "profile 1: key F5 (key Copy): the keyboard holds it as disabled",
                  "profile 1: key F6 (key Break): the keyboard holds it as key Pause"}));
    EXPECT_EQ(kb.exportText(), writeBackup(plan->result));
}

TEST(AutomaticBackups, KeepsTheNewestTenNamedByTimeAndLeavesOtherFilesAlone) {
    config_test::TempFolder folder;
    std::time_t now = 1'700'000'000;  // 2023-11-14 22:13:20 UTC
    AutomaticBackups backups(folder.file("backups"), [&now] { return now; });
    EXPECT_EQ(backups.newest(), std::nullopt);
    std::vector<std::string> saved;
    for (int i = 0; i < 12; ++i) {
        if (i == 11) {
            now += 1;
        }
        auto path = backups.save("backup " + std::to_string(i));
        ASSERT_TRUE(path);
        saved.push_back(*path);
        if (i == 0) {
            config_test::writeFile(folder.file("backups/notes.json"), {'x'});
        }
    }
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
    const std::string last = folder.file("backups/") + stamp + ".json";
    EXPECT_EQ(saved.back(), last);
    EXPECT_EQ(saved[1].substr(saved[1].size() - 7), "_2.json");
    EXPECT_EQ(saved[10].substr(saved[10].size() - 8), "_11.json");
    const auto kept = backups.list();
    ASSERT_EQ(kept.size(), 10u);
    EXPECT_EQ(kept, std::vector<std::string>(saved.begin() + 2, saved.end()));  // _10 after _9
    EXPECT_EQ(backups.newest(), last);
    EXPECT_EQ(config_test::readFile(last),
              (config_test::Bytes{'b', 'a', 'c', 'k', 'u', 'p', ' ', '1', '1'}));
    EXPECT_EQ(config_test::readFile(folder.file("backups/notes.json")), config_test::Bytes{'x'});
}

}  // namespace
}  // namespace qm::backup
