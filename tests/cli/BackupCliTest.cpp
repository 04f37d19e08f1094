// quillmap-cli export and import on the demo keyboard: the whole road from a
// file to the keyboard and back, what a refusal says and leaves, the question,
// the dry run and the automatic backup.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "CliRunner.h"

namespace qm::testing {
namespace {

// Drives export and import through the real command line, with backup files in the runner's
// folder. One test takes an edited export through a dry run, an unanswered question, the import
// itself and the undo, exporting in between to see what the keyboard holds. The other gives import
// files it must refuse and checks that nothing changed. Exports are compared as whole texts, so an
// unchanged keyboard must export the same bytes each time.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void spit(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Changes only the first occurrence, which is why the edits below land in profile 1. If the text
// is not there the test fails, but the input is returned as it was, since replace would throw on
// npos.
std::string replaced(std::string text, const std::string& what, const std::string& with) {
    const size_t at = text.find(what);
    EXPECT_NE(at, std::string::npos) << what;
    return at == std::string::npos ? text : text.replace(at, what.size(), with);
}

// With the error code given, a folder that does not exist yet yields no entries instead of an
// exception, so "no backup made" is an empty list. The order of the entries is not defined.
std::vector<std::string> automaticBackups(const CliRunner& cli) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(
             cli.dataHome() + "/Vantorex M88-RGB Keyboard/backups", ec)) {
        found.push_back(e.path().string());
    }
    return found;
}

TEST(CliBackup, ExportImportAndExportAgainOnBothModels) {
    for (const char* model : {"--demo=A", "--demo=B"}) {
        SCOPED_TRACE(model);
        // A new runner for each model, so that the second does not start from the first one's
        // files.
        CliRunner cli;
        CliResult exported = cli.run({model, "export", "-"});
        ASSERT_EQ(exported.status, 0) << exported.err;
        // rfind with position 0 matches only at the very start, so this checks how the export
        // begins.
        ASSERT_EQ(exported.out.rfind("{\n  \"format\": \"quillmap-backup\",\n", 0), 0u);

        // One change of each sort: a key, the report rate, a macro played by a G key.
        std::string edited = replaced(exported.out, "\"keys\": {}",
                                      "\"keys\": {\n"
                                      "        \"CapsLock\": \"disabled\",\n"
                                      "        \"G1\": {\"macro\": \"Hi\"}\n"
                                      "      }");
        edited = replaced(edited, "\"reportRate\": 1000", "\"reportRate\": 500");
        edited = replaced(edited, "\"macros\": []",
                          "\"macros\": [\n    {\"name\": \"Hi\", \"repeat\": 1, \"events\": [\n"
                          "      {\"key\": \"H\", \"action\": \"down\", \"delay\": 30},\n"
                          "      {\"key\": \"H\", \"action\": \"up\", \"delay\": 0}]}\n  ]");
        const std::string file = cli.folder() + "/edited.json";
        spit(file, edited);

        CliResult dry = cli.run({model, "import", "--dry-run", file});
        ASSERT_EQ(dry.status, 0) << dry.err;
        EXPECT_EQ(dry.out,
                  "would change:\n"
                  "  profile 1: key CapsLock: default -> disabled\n"
                  "  profile 1: key G1: default -> macro \"Hi\"\n"
                  "  profile 1: report rate: 1000 Hz -> 500 Hz\n"
                  "  macros: add \"Hi\" (2 events)\n"
                  "dry run: nothing was written\n");
        // Without --yes the question gets the answer no: status 1, and the two checks below see
        // neither a change nor a backup.
        CliResult asked = cli.run({model, "import", file});
        EXPECT_EQ(asked.status, 1);
        EXPECT_NE(asked.err.find("with " + file + "? no (pass --yes to answer yes)"),
                  std::string::npos)
            << asked.err;
        EXPECT_EQ(cli.run({model, "export", "-"}).out, exported.out);
        EXPECT_TRUE(automaticBackups(cli).empty());

        CliResult imported = cli.run({"--yes", model, "import", file});
        ASSERT_EQ(imported.status, 0) << imported.err;
        const auto saved = automaticBackups(cli);
        ASSERT_EQ(saved.size(), 1u);
        // The backup is made before the import writes, so it must equal the first export and not
        // the edited file.
        EXPECT_EQ(slurp(saved[0]), exported.out);

        CliResult again = cli.run({model, "export", "-"});
        ASSERT_EQ(again.status, 0) << again.err;
        // The export writes the members in its own order: the same document, normalised.
        spit(cli.folder() + "/again.json", again.out);
        // Importing the keyboard's own export must find no difference, which shows that nothing is
        // lost between writing and reading.
        CliResult same = cli.run({model, "import", "--dry-run", cli.folder() + "/again.json"});
        EXPECT_EQ(same.out, "the keyboard already holds " + cli.folder() +
                                "/again.json; nothing to change\n");
        EXPECT_EQ(cli.run({model, "export", "-"}).out, again.out);
        EXPECT_NE(again.out.find("        \"CapsLock\": \"disabled\",\n"), std::string::npos);

        // Undo: the automatic backup puts the first state back.
        ASSERT_EQ(cli.run({"--yes", model, "import", saved[0]}).status, 0);
        // saved was listed before this second import, so saved[0] is still the backup of the first
        // state, and the export must match it byte for byte.
        EXPECT_EQ(cli.run({model, "export", "-"}).out, exported.out);
    }
}

TEST(CliBackup, ABadFileIsRefusedWithItsPlaceAndChangesNothing) {
    CliRunner cli;
    CliResult exported = cli.run({"--demo", "export", cli.folder() + "/good.json"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    const std::string good = slurp(cli.folder() + "/good.json");
    // error is the part between the file's name and the closing "nothing was changed", compared in
    // full. In the first row, column 14 is the last character of "x", the token the parser had
    // just read when it gave up.
    struct Row {
        const char* name;
        std::string text;
        std::string error;
    } rows[] = {
        {"not JSON", "{\n  \"format\" \"x\"\n}",
         "line 2, column 14: not JSON: syntax error while parsing object separator - unexpected "
         "string literal; expected ':'"},
        {"an unknown mode", replaced(good, "\"name\": \"Wave\"", "\"name\": \"Disco\""),
         "/profiles/0/lighting/mode/name: unknown lighting mode \"Disco\""},
        {"an unknown colour", replaced(good, "\"colour\": \"#ffffff\"", "\"colour\": \"white\""),
         "/profiles/0/lighting/colour: \"white\" is not a colour written as #rrggbb"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string file = cli.folder() + "/bad.json";
        spit(file, row.text);
        // --yes is given so that a refusal comes from the file and not from the unanswered
        // question.
        CliResult r = cli.run({"--yes", "--demo", "import", file});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "error: " + file + ": " + row.error + "; nothing was changed\n");
        EXPECT_EQ(r.out, "");
    }
    // /dev/null is a device, so it is turned away for its kind before its content matters.
    CliResult fifo = cli.run({"--yes", "--demo", "import", "/dev/null"});
    EXPECT_EQ(fifo.status, 1);
    EXPECT_EQ(fifo.err, "error: /dev/null: not a regular file; nothing was changed\n");
    EXPECT_TRUE(automaticBackups(cli).empty());
    // After all the refusals the keyboard still exports what it did at the start.
    EXPECT_EQ(cli.run({"--demo", "export", "-"}).out, good);
}

}  // namespace
}  // namespace qm::testing
