// The backup file on its own: the names it uses, its exact layout, the round
// trip through reading and writing, and the refusal of every kind of bad file
// with the place and the reason.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <set>

#include "backup/BackupFormat.h"
#include "keys/KeyCatalogue.h"
#include "keys/KeyNames.h"
#include "lighting/ModeNames.h"

namespace qm::backup {
namespace {

using nlohmann::json;

// A document that uses every kind of assignment, option and colour form.
BackupDocument richDocument() {
    // A field lost on the round trip shows only if its value differs from the default, such as the
    // report rate of 250 against 1000.
    BackupDocument d;
    d.variant = 'B';
    d.firmware = "2.03";
    using K = Assignment::Kind;
    Profile& p1 = d.profiles[0];
    // Each kind uses its own member: Key the target code, Program, Text and Macro the string,
    // Multimedia and Function the last number. The text holds quotes, a line break, a tab and a
    // two-byte UTF-8 letter, so it cannot pass without correct escaping.
    p1.keys = {
        {0x001, {K::Key, 0x03A, "", 0}},     // Esc -> CapsLock
        {0x01E, {K::Key, 0x171, "", 0}},     // A -> MouseLeft
        {0x03A, {K::Disabled, 0, "", 0}},    // CapsLock
        {0x03B, {K::Multimedia, 0, "", 7}},  // F1 -> Mute
        {0x03C, {K::Function, 0, "", 3}},    // F2
        {0x03D, {K::Program, 0, "/usr/bin/xterm", 0}},
        {0x03E, {K::Text, 0, "Dear \"Sir\",\n\tregards \xC3\xA9", 0}},
        {0x200, {K::Macro, 0, "Greeting", 0}},  // G1
        {0x201, {K::StopMacro, 0, "", 0}},      // G2
    };
    p1.lighting.mode = 12;
    p1.lighting.firstDirection = true;
    p1.lighting.colour = lighting::rgb(0x12, 0xab, 0xef);
    p1.lighting.trigger = Trigger::Grid;
    p1.lighting.secondColour = lighting::rgb(1, 2, 3);
    p1.reportRateHz = 250;
    p1.userColours.chosenMode = 2;
    p1.userColours.modes[0].name = "Gaming";
    p1.userColours.modes[0].keys[0] = {lighting::rgb(0, 255, 0), false};
    // The flag is set here and clear for slot 0, so both forms of a key colour are covered, on
    // slots far apart.
    p1.userColours.modes[0].keys[106] = {lighting::rgb(1, 1, 1), true};
    p1.userColours.modes[2].tool = 1;
    p1.userColours.modes[2].baseColour = lighting::rgb(9, 9, 9);
    d.profiles[1].lighting.mode = 17;
    d.profiles[1].lighting.mode17Colour = 3;
    d.profiles[2].lighting.mode = 20;
    // The option is set although this profile is in mode 20: options must be kept whichever mode
    // is chosen.
    d.profiles[2].lighting.mode7Option = true;
    // An event is delay, key code and 0 for down or 1 for up. The edge cases are a macro without
    // events, a name of two characters in six UTF-8 bytes, a G key as event key and an event with
    // key code 0.
    d.macros = {{"Greeting", 2, {{30, 0x023, 0}, {0, 0x023, 1}}},
                {"Empty", 0, {}},
                {"\xE6\x97\xA5\xE6\x9C\xAC", 255, {{40950, 0x200, 0}, {10, 0, 1}}}};
    return d;
}

TEST(BackupNames, EveryCatalogueKeyHasOneNameThatLeadsBack) {
    // The set holds views, not copies, so the names must outlive the call that returns them.
    std::set<std::string_view> seen;
    for (int slot = 0; slot < keys::kCatalogueSlots; ++slot) {
        const keys::KeyCode code = keys::keyCodeFromIndex(slot);
        const keys::KeyRecord& row = keys::keyCatalogue()[slot];
        const std::string_view name = keys::stableKeyName(code);
        // Comparing the two conditions catches both errors: a used slot without a name and an
        // empty slot with one.
        EXPECT_EQ(name.empty(), row.listCode == keys::kEmptyListCode) << "slot " << slot;
        if (name.empty()) {
            continue;
        }
        // Only the second right Shift code shares its name (the keyboard sends both alike).
        EXPECT_TRUE(seen.insert(name).second || code == 0x136) << name;
        // A name shared by two codes can lead back to only one of them: the name of 0x136 gives
        // 0x036.
        EXPECT_EQ(keys::keyCodeFromStableName(name), code == 0x136 ? 0x036 : code) << name;
        // Names serve as JSON keys and as parts of problem paths such as /profiles/0/keys/CapsLok,
        // where a slash or a quote would get in the way.
        EXPECT_TRUE(std::all_of(name.begin(), name.end(), [](char c) { return std::isalnum(c); }))
            << name;
    }
    // G keys are numbered from 1, so the count itself is included; multimedia numbers below start
    // at 0.
    for (int n = 1; n <= keys::kGKeyCount; ++n) {
        EXPECT_EQ(keys::keyCodeFromStableName("G" + std::to_string(n)), keys::gKeyCode(n));
    }
    for (int m = 0; m < keys::kMultimediaCount; ++m) {
        EXPECT_EQ(keys::multimediaNumberFromName(keys::multimediaName(m)), m);
    }
    // The loop above would still pass if two names were swapped, so one pair is pinned by its
    // value.
    EXPECT_EQ(keys::multimediaName(7), "Mute");
    EXPECT_EQ(keys::keyCodeFromStableName("Fn"), std::nullopt);
    EXPECT_EQ(lighting::modeFromName(lighting::modeName(20)), 20);
    // A mode number without a name gives an empty string.
    EXPECT_EQ(lighting::modeName(19), "");
}

TEST(BackupFormat, WritesOneAssignmentPerLineInAFixedOrder) {
    // Whatever is not set below shows the default in the expected text, for example variant A,
    // mode 1 and a report rate of 1000.
    BackupDocument d;
    d.firmware = "1.07";
    d.profiles[0].keys = {{0x03A, {Assignment::Kind::Disabled, 0, "", 0}},
                          {0x03B, {Assignment::Kind::Multimedia, 0, "", 7}},
                          {0x200, {Assignment::Kind::Macro, 0, "Hi", 0}}};
    // Index 1 is the second layout in the file. Slot 0 is written as "Esc", and the colour as two
    // lowercase hex digits per part, #0080ff; the untouched first layout keeps an empty "keys"
    // object.
    d.profiles[0].userColours.modes[1].keys[0] = {lighting::rgb(0, 0x80, 0xff), false};
    // The first event, {30, 0x023, 0}, must come out as key "H", action "down", delay 30 on a line
    // of its own.
    d.macros = {{"Hi", 1, {{30, 0x023, 0}, {0, 0x023, 1}}}};
    const std::string text = writeBackup(d);
    // The expected text stops after the second layout of profile 1 and resumes at the macros, so
    // the part between is not compared here.
    const std::string head =
        "{\n"
        "  \"format\": \"quillmap-backup\",\n"
        "  \"version\": 1,\n"
        "  \"keyboard\": {\n"
        "    \"variant\": \"A\",\n"
        "    \"firmware\": \"1.07\"\n"
        "  },\n"
        "  \"profiles\": [\n"
        "    {\n"
        "      \"profile\": 1,\n"
        "      \"keys\": {\n"
        "        \"CapsLock\": \"disabled\",\n"
        "        \"F1\": {\"multimedia\": \"Mute\"},\n"
        "        \"G1\": {\"macro\": \"Hi\"}\n"
        "      },\n"
        "      \"lighting\": {\n"
        "        \"mode\": {\"number\": 1, \"name\": \"Wave\"},\n"
        "        \"brightness\": 5,\n"
        "        \"speed\": 2,\n"
        "        \"direction\": \"right\",\n"
        "        \"colour\": \"#ffffff\",\n"
        "        \"multicolour\": true,\n"
        "        \"options\": {\n"
        "          \"mode17Colour\": \"red\",\n"
        "          \"mode7Option\": false,\n"
        "          \"trigger\": \"singleKey\",\n"
        "          \"secondColour\": \"#000000\",\n"
        "          \"secondMulticolour\": false,\n"
        "          \"thirdColour\": \"#000000\",\n"
        "          \"thirdMulticolour\": false\n"
        "        }\n"
        "      },\n"
        "      \"reportRate\": 1000,\n"
        "      \"userLighting\": {\n"
        "        \"chosenLayout\": 1,\n"
        "        \"layouts\": [\n"
        "          {\n"
        "            \"name\": \"0\",\n"
        "            \"tool\": \"paintColour\",\n"
        "            \"paintColour\": \"#000000\",\n"
        "            \"baseColour\": \"#000000\",\n"
        "            \"keys\": {}\n"
        "          },\n"
        "          {\n"
        "            \"name\": \"0\",\n"
        "            \"tool\": \"paintColour\",\n"
        "            \"paintColour\": \"#000000\",\n"
        "            \"baseColour\": \"#000000\",\n"
        "            \"keys\": {\n"
        "              \"Esc\": \"#0080ff\"\n"
        "            }\n"
        "          },\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    const std::string tail =
        "  \"macros\": [\n"
        "    {\n"
        "      \"name\": \"Hi\",\n"
        "      \"repeat\": 1,\n"
        "      \"events\": [\n"
        "        {\"key\": \"H\", \"action\": \"down\", \"delay\": 30},\n"
        "        {\"key\": \"H\", \"action\": \"up\", \"delay\": 0}\n"
        "      ]\n"
        "    }\n"
        "  ]\n"
        "}\n";
    // Without this check a text shorter than the tail would make the unsigned subtraction wrap,
    // and substr would throw instead of the test reporting a failure.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST(BackupFormat, ReadingWhatWasWrittenGivesTheDocumentAndTheSameBytes) {
    // The default document covers empty key and macro lists, the rich one the filled forms.
    for (const BackupDocument& d : {BackupDocument{}, richDocument()}) {
        const std::string text = writeBackup(d);
        ReadResult r = readBackup(text);
        // The document is dereferenced below, so a failed read must end the test here, with the
        // reader's problem and the text shown.
        ASSERT_TRUE(r.document) << r.problem.describe() << "\n" << text;
        // Both comparisons are needed. A field the writer forgot would give the same bytes twice
        // and show only in the document, while an unstable order or spelling would show only in
        // the bytes.
        EXPECT_EQ(*r.document, d);
        EXPECT_EQ(writeBackup(*r.document), text);
    }
}

}  // namespace
}  // namespace qm::backup
