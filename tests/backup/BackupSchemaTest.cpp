// The schema in docs/ and the reader are held to one table of documents: a
// document the schema refuses, the reader refuses too (naming the place), and
// the table says for every row what the schema (checked by python3-jsonschema)
// and the reader decide. The schema's lists of names are the program's.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "backup/BackupFormat.h"
#include "config/ConfigTestSupport.h"
#include "keys/KeyCatalogue.h"
#include "keys/KeyNames.h"
#include "lighting/ModeNames.h"

namespace qm::backup {
namespace {

using nlohmann::json;

// Puts each row of a table of backup documents through both the JSON schema and readBackup, and
// compares the two decisions with those the row states. A row edits its own copy of one valid
// document; the resulting text goes to a numbered file for a single python3 run and is also kept
// in memory for the reader, so both judge the same text. The row's index ties its file, its line
// of python output and its expectations together. A second test compares the lists of names in the
// schema with what the program's own functions return, order included.
const std::string kSchemaPath =
    std::string(QUILLMAP_SOURCE_DIR) + "/docs/quillmap-backup.schema.json";

// json::parse throws on empty or malformed input, so a missing schema file ends the test with an
// exception instead of comparing against an empty schema. The python script opens the same path by
// itself.
json loadSchema() {
    std::ifstream in(kSchemaPath);
    return json::parse(in);
}

// A valid document with something of every kind in it.
std::string baseDocument() {
    // Whatever is not set below keeps the defaults of BackupDocument, and rows rely on some of
    // them, such as mode 1 in the first profile.
    BackupDocument d;
    d.firmware = "1.07";
    using K = Assignment::Kind;
    // Each kind fills a different field: a key code, a number or a name. The macro entry must name
    // a macro that is in d.macros, because the reader refuses an unknown one and the base document
    // has to be accepted.
    d.profiles[0].keys = {{0x001, {K::Key, 0x03A, "", 0}},
                          {0x03B, {K::Multimedia, 0, "", 7}},
                          {0x03C, {K::Function, 0, "", 3}},
                          {0x200, {K::Macro, 0, "Greeting", 0}}};
    d.profiles[0].userColours.modes[0].keys[0] = {lighting::rgb(0, 255, 0), false};
    // Only the second profile gets another mode. The rows about mode names and directions edit the
    // first profile and expect messages about mode 1.
    d.profiles[1].lighting.mode = 12;
    // Rows address both macros by index: the event edits go to the first, which has two events,
    // and the repeat and name edits to the second.
    d.macros = {{"Greeting", 1, {{30, 0x023, 0}, {0, 0x023, 1}}}, {"Other", 1, {}}};
    return writeBackup(d);
}

// One document with the decisions expected for it. The place must match exactly, the reason only
// as a part of the message, and both are looked at only when the reader refuses, so accepted rows
// leave them empty.
struct Row {
    const char* name;
    std::function<std::string(json&)> make;  // the document's text from the base document
    // True here with false below is the one disagreement allowed: the reader also checks what the
    // schema lets through, such as a macro name that no macro has, or 5.0 where a whole number is
    // expected. The other way round fails the test.
    bool schemaAccepts;
    bool readerAccepts;
    const char* place;   // where the reader says the problem is
    const char* reason;  // part of what it says
};

// Turns an edit made in place into a row's text. The edit is captured by value because the
// returned function outlives this call: it sits in the table until the test runs.
std::function<std::string(json&)> change(std::function<void(json&)> edit) {
    return [edit](json& doc) {
        edit(doc);
        return doc.dump(2);
    };
}

// Ignores the base document and gives a fixed text, for input that a json value cannot hold. The
// columns in those rows count from 1: in the second line of the first such text, two spaces, nine
// characters of "version" in quotes, a colon and a space put the brace at column 14.
std::function<std::string(json&)> text(std::string raw) {
    return [raw](json&) { return raw; };
}

// Edits go through operator[], which adds a missing member instead of failing, so a mistyped path
// changes the document in another way than the row means. A new row needs no other change, since
// the loops take their length from the table.
const Row kRows[] = {
    {"the base document", change([](json&) {}), true, true, "", ""},
    {"upper-case colour digits",
     change([](json& d) { d["profiles"][0]["lighting"]["colour"] = "#ABCDEF"; }), true, true, "",
     ""},
    {"the longest delay", change([](json& d) { d["macros"][0]["events"][0]["delay"] = 40950; }),
     true, true, "", ""},
    {"not JSON", text("{\"format\": \"quillmap-backup\",\n  \"version\": }"), false, false,
     "line 2, column 14", "not JSON"},
    {"a comma too many", text("{\"format\": \"quillmap-backup\",}"), false, false,
     "line 1, column 30", "not JSON"},
    {"another format", change([](json& d) { d["format"] = "something-else"; }), false, false,
     "/format", "expected \"quillmap-backup\""},
    {"a later version", change([](json& d) { d["version"] = 2; }), false, false, "/version",
     "reads version 1"},
    {"no macros", change([](json& d) { d.erase("macros"); }), false, false, "/",
     "\"macros\" is missing"},
    {"a member too many", change([](json& d) { d["comment"] = "hi"; }), false, false, "/",
     "unexpected member \"comment\""},
    {"two profiles", change([](json& d) { d["profiles"].erase(2); }), false, false, "/profiles",
     "expected 3 items, not 2"},
    {"profiles out of order", change([](json& d) { d["profiles"][1]["profile"] = 3; }), false,
     false, "/profiles/1/profile", "the profile at this place is 2"},
    {"an unknown key", change([](json& d) { d["profiles"][0]["keys"]["Hyper"] = "disabled"; }),
     false, false, "/profiles/0/keys/Hyper", "unknown key name \"Hyper\""},
    {"an unknown key to send", change([](json& d) {
         // A braced list of pairs that each begin with a string becomes an object, so this is
         // {"key": "Hyper"} and not an array.
         d["profiles"][0]["keys"]["Esc"] = {{"key", "Hyper"}};
     }),
     false, false, "/profiles/0/keys/Esc/key", "unknown key name \"Hyper\""},
    {"a G key to send", change([](json& d) {
         // G keys can be given an assignment, as G1 has in the base document, but cannot be the
         // key that is sent. The reader answers as it does for a name it does not know.
         d["profiles"][0]["keys"]["Esc"] = {{"key", "G3"}};
     }),
     false, false, "/profiles/0/keys/Esc/key", "unknown key name \"G3\""},
    {"two kinds at once", change([](json& d) {
         // Each member would be valid alone. The fault is in the pair, so the place is the entry
         // itself and not one of its members.
         d["profiles"][0]["keys"]["Esc"] = {{"key", "A"}, {"function", 2}};
     }),
     false, false, "/profiles/0/keys/Esc", "an object with one of"},
    {"an unknown word", change([](json& d) { d["profiles"][0]["keys"]["Esc"] = "off"; }), false,
     false, "/profiles/0/keys/Esc", "\"off\" is not \"disabled\" or \"stopMacro\""},
    {"an unknown multimedia function",
     change([](json& d) { d["profiles"][0]["keys"]["F1"]["multimedia"] = "Louder"; }), false, false,
     "/profiles/0/keys/F1/multimedia", "unknown multimedia function \"Louder\""},
    {"function 0", change([](json& d) { d["profiles"][0]["keys"]["F2"]["function"] = 0; }), false,
     false, "/profiles/0/keys/F2/function", "0 is outside 1..256"},
    {"an unknown macro",
     change([](json& d) { d["profiles"][0]["keys"]["G1"]["macro"] = "Farewell"; }), true, false,
     "/profiles/0/keys/G1/macro", "unknown macro \"Farewell\""},
    {"an unknown mode name",
     change([](json& d) { d["profiles"][0]["lighting"]["mode"]["name"] = "Disco"; }), false, false,
     "/profiles/0/lighting/mode/name", "unknown lighting mode \"Disco\""},
    {"mode 19", change([](json& d) { d["profiles"][0]["lighting"]["mode"]["number"] = 19; }), false,
     false, "/profiles/0/lighting/mode/number", "unknown lighting mode 19"},
    {"a mode named for another", change([](json& d) {
         // The number decides and the name has to agree with it, so the name is the place
         // reported. The schema catches this too, because it lists each number together with its
         // name.
         d["profiles"][0]["lighting"]["mode"] = {{"number", 1}, {"name", "Tide"}};
     }),
     false, false, "/profiles/0/lighting/mode/name", "mode 1 is \"Wave\", not \"Tide\""},
    {"a direction the mode does not have",
     change([](json& d) { d["profiles"][0]["lighting"]["direction"] = "up"; }), true, false,
     "/profiles/0/lighting/direction", "mode 1 takes \"left\" or \"right\", not \"up\""},
    {"a short colour", change([](json& d) { d["profiles"][0]["lighting"]["colour"] = "#12345"; }),
     false, false, "/profiles/0/lighting/colour", "\"#12345\" is not a colour written as #rrggbb"},
    {"a colour by name",
     change([](json& d) { d["profiles"][0]["lighting"]["options"]["thirdColour"] = "red"; }), false,
     false, "/profiles/0/lighting/options/thirdColour", "not a colour"},
    {"brightness 6", change([](json& d) { d["profiles"][2]["lighting"]["brightness"] = 6; }), false,
     false, "/profiles/2/lighting/brightness", "6 is outside 0..5"},
    {"brightness 5.0", change([](json& d) { d["profiles"][2]["lighting"]["brightness"] = 5.0; }),
     true, false, "/profiles/2/lighting/brightness", "expected a whole number"},
    {"a report rate the keyboard has not",
     change([](json& d) { d["profiles"][1]["reportRate"] = 333; }), false, false,
     "/profiles/1/reportRate", "1000, 500, 250 or 125 Hz, not 333"},
    {"layout 4", change([](json& d) { d["profiles"][0]["userLighting"]["chosenLayout"] = 4; }),
     false, false, "/profiles/0/userLighting/chosenLayout", "4 is outside 1..3"},
    {"a colour for a key the lighting has not", change([](json& d) {
         // Colours are checked against a list of their own, colouredKeyName in the schema, and not
         // against the keys that can be assigned.
         d["profiles"][0]["userLighting"]["layouts"][1]["keys"]["MouseLeft"] = "#000000";
     }),
     false, false, "/profiles/0/userLighting/layouts/1/keys/MouseLeft",
     "no key of the user-defined lighting is named \"MouseLeft\""},
    {"a layout name over two lines",
     change([](json& d) { d["profiles"][0]["userLighting"]["layouts"][2]["name"] = "one\ntwo"; }),
     false, false, "/profiles/0/userLighting/layouts/2/name", "without control characters"},
    {"a layout name in quotes",
     change([](json& d) { d["profiles"][0]["userLighting"]["layouts"][2]["name"] = "\"mine\""; }),
     false, false, "/profiles/0/userLighting/layouts/2/name", "a quote"},
    {"a delay between the steps",
     change([](json& d) { d["macros"][0]["events"][0]["delay"] = 35; }), false, false,
     "/macros/0/events/0/delay", "35 is not one"},
    {"a delay too long", change([](json& d) { d["macros"][0]["events"][1]["delay"] = 40960; }),
     false, false, "/macros/0/events/1/delay", "40960 is outside 0..40950"},
    {"an unknown key in a macro",
     change([](json& d) { d["macros"][0]["events"][1]["key"] = "Hyper"; }), false, false,
     "/macros/0/events/1/key", "unknown key name \"Hyper\""},
    {"a repeat count over a byte", change([](json& d) { d["macros"][1]["repeat"] = 256; }), false,
     false, "/macros/1/repeat", "256 is outside 0..255"},
    {"two macros of one name", change([](json& d) { d["macros"][1]["name"] = "Greeting"; }), true,
     false, "/macros/1/name", "the macro at /macros/0 has the same name"},
    {"a macro name with a zero character",
     change([](json& d) { d["macros"][1]["name"] = std::string("a\0b", 3); }), true, false,
     "/macros/1/name", "U+0000"},
    {"101 macros", change([](json& d) {
         // The base document has two macros, so 99 more make 101, one past the limit. The names m0
         // to m98 are all different, which leaves the count as the only fault.
         for (int i = 0; i < 99; ++i) {
             d["macros"].push_back(
                 {{"name", "m" + std::to_string(i)}, {"repeat", 1}, {"events", json::array()}});
         }
     }),
     false, false, "/macros", "expected 0 to 100 items, not 101"},
    {"a member named twice",
     [](json& d) {
         // A json object cannot hold one name twice, so the second member is put into the finished
         // text.
         std::string t = d.dump(2);
         // 12 is the length of the text searched for, quotes, colon, space and digit included.
         // Python's json module keeps the last of two equal names, so the schema sees an ordinary
         // document and accepts it.
         return t.replace(t.find("\"version\": 1"), 12, "\"version\": 1, \"version\": 1");
     },
     true, false, "/version", "named twice"},
    {"larger than a few megabytes",
     [](json& d) { return d.dump(2) + std::string(kMaxBackupBytes, ' '); }, true, false,
     "the whole file", "larger than 4194304 bytes"},
    {"another firmware form", change([](json& d) { d["keyboard"]["firmware"] = "1.7"; }), false,
     false, "/keyboard/firmware", "not a version"},
    {"model C", change([](json& d) { d["keyboard"]["variant"] = "C"; }), false, false,
     "/keyboard/variant", "\"C\" is not one of \"A\" or \"B\""},
};

TEST(BackupSchema, SchemaAndReaderDecideTheTableAsItSays) {
    const json base = json::parse(baseDocument());
    config_test::TempFolder folder;
    std::vector<std::string> texts;
    for (size_t i = 0; i < std::size(kRows); ++i) {
        // A fresh copy for each row, because make edits the document in place and the changes
        // would otherwise add up from row to row.
        json doc = base;
        texts.push_back(kRows[i].make(doc));
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before python opens it. The script finds it by the same index.
        std::ofstream(folder.file(std::to_string(i) + ".json"), std::ios::binary) << texts.back();
    }
    // One python run checks the schema itself, then every document.
    const std::string script = folder.file("check.py");
    // check_schema stands outside the try, so a schema that is itself invalid ends python with an
    // error status. A document that is not JSON raises a ValueError on loading and counts as
    // refused.
    std::ofstream(script) << "import json, sys\n"
                             "from jsonschema import Draft202012Validator\n"
                             "schema = json.load(open(sys.argv[1]))\n"
                             "Draft202012Validator.check_schema(schema)\n"
                             "v = Draft202012Validator(schema)\n"
                             "for i in range(int(sys.argv[3])):\n"
                             "    try:\n"
                             "        doc = json.load(open('%s/%d.json' % (sys.argv[2], i)))\n"
                             "    except ValueError:\n"
                             "        print(i, 'refused'); continue\n"
                             "    print(i, 'accepted' if v.is_valid(doc) else 'refused')\n";
    // The order of the arguments must match sys.argv in the script: schema, folder, number of
    // documents. The quotes keep paths with spaces in one piece.
    const std::string command = "python3 '" + script + "' '" + kSchemaPath + "' '" +
                                folder.path().string() + "' " + std::to_string(std::size(kRows));
    // The pipe carries standard output only. popen starts a shell, so a missing python3 still
    // gives a pipe here and shows up in the status from pclose.
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::map<size_t, bool> schemaAccepts;
    char line[256];
    while (std::fgets(line, sizeof line, pipe)) {
        size_t index = 0;
        char verdict[32] = {};
        // %31s leaves room for the closing zero in verdict. A line that does not give both a
        // number and a word is skipped, and the size check below then notices the missing verdict.
        if (std::sscanf(line, "%zu %31s", &index, verdict) == 2) {
            schemaAccepts[index] = std::string(verdict) == "accepted";
        }
    }
    // pclose waits for python and returns its exit status. It comes after reading to the end, so
    // python is never cut off while it still writes.
    ASSERT_EQ(::pclose(pipe), 0) << "python3 with jsonschema failed on the schema";
    // Without this check operator[] in the loop below would add a missing index as false, and a
    // row without a verdict would pass for a refused one.
    ASSERT_EQ(schemaAccepts.size(), std::size(kRows));

    for (size_t i = 0; i < std::size(kRows); ++i) {
        const Row& row = kRows[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(schemaAccepts[i], row.schemaAccepts);
        const ReadResult read = readBackup(texts[i]);
        EXPECT_EQ(read.document.has_value(), row.readerAccepts) << read.problem.describe();
        // What the schema refuses, the reader refuses.
        EXPECT_TRUE(schemaAccepts[i] || !read.document);
        if (!read.document) {
            EXPECT_EQ(read.problem.place, row.place);
            // An empty reason is found in every message, so a refused row needs a text here for
            // this check to mean anything.
            EXPECT_NE(read.problem.reason.find(row.reason), std::string::npos)
                << read.problem.reason;
        }
    }
}

// Keeps the order of the schema's list, so comparing the result checks the order as well as the
// names. The definition must exist, as operator[] on a const json does not add it.
std::vector<std::string> enumOf(const json& schema, const char* def) {
    return schema["$defs"][def]["enum"].get<std::vector<std::string>>();
}

TEST(BackupSchema, NamesTheKeysModesAndFunctionsTheProgramKnows) {
    const json schema = loadSchema();
    std::vector<std::string> keyNames, gNames;
    // One list of names is split in two by key code, from kFirstGKey upwards into gNames, with the
    // order kept inside both parts.
    for (std::string_view n : keys::stableKeyNames()) {
        (keys::keyCodeFromStableName(n) >= keys::kFirstGKey ? gNames : keyNames).emplace_back(n);
    }
    EXPECT_EQ(enumOf(schema, "keyName"), keyNames);
    // The G key names are expected in the second alternative, so reordering anyOf in the schema
    // means changing this index too.
    EXPECT_EQ(schema["$defs"]["keyOrGKeyName"]["anyOf"][1]["enum"].get<std::vector<std::string>>(),
              gNames);
    std::vector<std::string> coloured;
    for (std::string_view n : colouredKeyNames()) {
        coloured.emplace_back(n);
    }
    EXPECT_EQ(enumOf(schema, "colouredKeyName"), coloured);
    std::vector<std::string> media;
    // Place m in the schema's list must hold the name of function m, so the names are gathered in
    // number order.
    for (int m = 0; m < keys::kMultimediaCount; ++m) {
        media.emplace_back(keys::multimediaName(m));
    }
    // Found by position as well: multimedia has to stay the fourth form of an assignment in oneOf.
    EXPECT_EQ(schema["$defs"]["assignment"]["oneOf"][3]["properties"]["multimedia"]["enum"]
                  .get<std::vector<std::string>>(),
              media);
    std::vector<std::pair<int, std::string>> modes, schemaModes;
    // Goes through every value a byte can have, and an empty name marks a number without a mode,
    // so gaps in the numbering do no harm.
    for (int m = 0; m < 256; ++m) {
        if (!lighting::modeName(m).empty()) {
            modes.emplace_back(m, lighting::modeName(m));
        }
    }
    // The schema has one alternative for each mode, fixing number and name together. They must
    // stand in ascending order of number to equal the list built above.
    for (const json& m : schema["$defs"]["lighting"]["properties"]["mode"]["oneOf"]) {
        schemaModes.emplace_back(m["properties"]["number"]["const"].get<int>(),
                                 m["properties"]["name"]["const"].get<std::string>());
    }
    EXPECT_EQ(schemaModes, modes);
}

}  // namespace
}  // namespace qm::backup
