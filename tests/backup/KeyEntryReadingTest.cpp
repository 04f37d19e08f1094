// Key entries as the backup reads them: what each kind of entry becomes, and
// the entries that name nothing that exists, which read as disabled with a
// note saying why.
#include <gtest/gtest.h>

#include "backup/KeyEntryReading.h"

namespace qm::backup {
namespace {

using K = Assignment::Kind;

// Feeds single key entries to readKeyEntry and compares the assignment and the note it returns
// with those in the table. The test body is shared by all rows and supplies the two lookups the
// reading needs, one for macro names and one for the program's path.
struct EntryCase {
    const char* what;
    keys::KeyEntry entry;
    // Left as {} where the entry should read as disabled, which is what a default Assignment
    // means.
    Assignment expected;
    // Compared in full; empty means that no note may be given.
    const char* note;
};

class KeyEntryReading : public ::testing::TestWithParam<EntryCase> {};

TEST_P(KeyEntryReading, ReadsAsTheKeyboardMeansIt) {
    const std::vector<std::string> macros = {"Greeting", "Farewell"};
    const EntryReading r = readKeyEntry(
        GetParam().entry,
        [&](size_t i) -> std::optional<std::string> {
            // The index counts from 0 but the entry's macro number from 1: number 2 asks for index
            // 1 and gives "Farewell", while number 3 asks for index 2 and finds nothing.
            return i < macros.size() ? std::optional(macros[i]) : std::nullopt;
        },
        [] { return std::string("/usr/bin/xterm"); });
    EXPECT_EQ(r.assignment, GetParam().expected) << GetParam().what;
    EXPECT_EQ(r.note, GetParam().note) << GetParam().what;
}

// The values lie at the edges. 0x10030 has key B's 0x030 in its lower 16 bits, so cutting it short
// would wrongly send B. Function 300 is brought down to 256 without a note, and an unknown type is
// disabled without one.
INSTANTIATE_TEST_SUITE_P(
    Entries, KeyEntryReading,
    ::testing::Values(
        EntryCase{"key B", {keys::kTypeSingleKey, 0, 0x030}, {K::Key, 0x030, "", 0}, ""},
        EntryCase{"G key as a key",
                  {keys::kTypeSingleKey, 0, 0x200},
                  {},
                  "sends no key; written as disabled"},
        EntryCase{"key past 16 bits",
                  {keys::kTypeSingleKey, 0, 0x10030},
                  {},
                  "sends no key; written as disabled"},
        EntryCase{"second macro", {keys::kTypePlayMacro, 0, 2}, {K::Macro, 0, "Farewell", 0}, ""},
        EntryCase{"macro 0",
                  {keys::kTypePlayMacro, 0, 0},
                  {},
                  "plays macro 0, which the keyboard does not hold; written as disabled"},
        EntryCase{"macro past the list",
                  {keys::kTypePlayMacro, 0, 3},
                  {},
                  "plays macro 3, which the keyboard does not hold; written as disabled"},
        EntryCase{"mute", {keys::kTypeMultimedia, 0, 7}, {K::Multimedia, 0, "", 7}, ""},
        EntryCase{"multimedia 18",
                  {keys::kTypeMultimedia, 0, 18},
                  {},
                  "has multimedia number 18, which names no function; written as disabled"},
        EntryCase{
            "program", {keys::kTypeRunProgram, 0, 0}, {K::Program, 0, "/usr/bin/xterm", 0}, ""},
        EntryCase{"function 300 caps at 256",
                  {keys::kTypeKeyboardFunction, 0, 300},
                  {K::Function, 0, "", 256},
                  ""},
        EntryCase{"unknown type", {0x7F, 0, 1}, {}, ""}));

}  // namespace
}  // namespace qm::backup
