/*
 * Checks the reading, listing and writing of INI files through IniFile against real files in a
 * temporary folder, and the in-memory editing of IniDocument against a fresh parse of its own
 * text. Most tests write exact bytes, call one or more operations, and compare either the answers
 * or the whole file afterwards, so line endings, order, comments and encoding all count as
 * results. Tables of cases carry the rules for lookups, writes and refused input. The later tests
 * cover what surrounds the text: hostile files, size limits, a replacement that fails halfway,
 * changes made by others, and several threads writing at once.
 */
#include "platform/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/HostileFiles.h"

#include "platform/AtomicFile.h"
#include "platform/IniDocument.h"

namespace fs = std::filesystem;
using qm::platform::IniDocument;
using qm::platform::IniFile;
namespace test = qm::test;
namespace platform = qm::platform;

namespace {

// Each test runs on a new fixture object and so in its own new folder; files left by one test
// cannot answer a lookup in another.
class IniFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so the pattern must be a writable
        // string, and dir_ can take it only after the call.
        std::string pattern = (fs::temp_directory_path() / "qm-ini-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // The hook is set through a free function and outlives the fixture, so it is cleared here
        // even when an assertion ended the test early. Otherwise the writes of the next test would
        // fail too.
        qm::platform::setAtomicWriteFaultHook({});
        fs::remove_all(dir_);
    }

    std::string path(const std::string& name = "test.ini") const { return (dir_ / name).string(); }
    // Truncates and rewrites the file in place, unlike a replacement by rename. The temporary
    // stream is closed at the end of the statement, so the bytes can be read back as soon as this
    // returns. Binary mode keeps \r\n and \n as given.
    void write(const std::string& bytes, const std::string& name = "test.ini") const {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
    // Returns the raw bytes, BOM included. A file that cannot be opened gives an empty string, not
    // a failure.
    std::string read(const std::string& name = "test.ini") const {
        std::ifstream in(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path dir_;
};

// UTF-16LE bytes of a UTF-16 text, as a Windows program writes them.
std::string utf16le(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        // Low byte first: U+2603 becomes 03 26. Units are not checked or paired, so a lone
        // surrogate such as D800 passes through as 00 D8, which the UTF-16 test relies on.
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

// Shared by the lookup table and the enumeration test. The latter picks entries of [Main] by
// index, so a line added or moved here shifts them: "=empty name" is entry 9 because the two
// comment lines are not counted. The literal is split after \x80 since the b that follows would be
// taken as another hex digit.
const std::string kReadFile =
    "stray=before the first section\r\n"
    "[Main]\r\n"
    "Key1 = value one \r\n"
    "key2=\"quoted value\"\r\n"
    "key3='single'\r\n"
    "key4=\"mismatch'\r\n"
    "key5=\r\n"
    "key6=a ;not a comment\r\n"
    ";comment=hidden\r\n"
    "  ; indented=hidden\r\n"
    "#hash=yes\r\n"
    "//slash=yes\r\n"
    "Key1=second\r\n"
    "=empty name\r\n"
    "bare\r\n"
    "\tkey7\v=\t x \t\r\n"
    "key8=\" inner \"\r\n"
    "key9=\"\r\n"
    "long=" +
    std::string(300, 'L') +
    "\r\n"
    "wide=a\xF0\x9F\x98\x80"
    "b\r\n"
    "\r\n"
    "   \r\n"
    "[Dup]\r\n"
    "k=first\r\n"
    "[ Spaced ]x=y\r\n"
    "[Br]ack]\r\n"
    "bk=1\r\n"
    "[Open\r\n"
    "o=1\r\n"
    "[]\r\n"
    "e=empty section\r\n"
    "[dup]\r\n"
    "k=second\r\n"
    "only2=x\r\n";

struct ReadCase {
    const char* what;
    std::string section;
    std::string key;
    std::string def;
    // Counted in UTF-16 units with room for the closing NUL, as in the Windows call: a buffer of 5
    // returns at most 4 units, "valu" from "value one".
    size_t buffer;
    std::string expected;
};

TEST_F(IniFileTest, GetStringFollowsWindowsRules) {
    write(kReadFile);
    const IniFile ini(path());
    // The stored value has 300 letters; a buffer of 260 keeps 259 of them and the NUL.
    const std::string L259(259, 'L');
    // The value of "wide" is a, a surrogate pair and b, four units. A buffer of 3 has room for
    // two, which would split the pair, so just "a" comes back; a buffer of 4 has room for the
    // whole pair. Defaults pass through the same cut, "abcdef" in 4 giving "abc", and lose
    // trailing spaces but not leading ones. A buffer of 0 gives an empty string even when there is
    // a default.
    const std::vector<ReadCase> cases = {
        {"key trimmed, value trimmed", "Main", "key1", "#Error", 260, "value one"},
        {"case of names ignored", "MAIN", "KEY1", "#Error", 260, "value one"},
        {"spaces around passed names", "  Main ", " Key1  ", "#Error", 260, "value one"},
        {"tab around passed name is not trimmed", "\tMain", "Key1", "dflt", 260, "dflt"},
        {"double quotes stripped", "Main", "key2", "", 260, "quoted value"},
        {"single quotes stripped", "Main", "key3", "", 260, "single"},
        {"mismatched quotes kept", "Main", "key4", "", 260, "\"mismatch'"},
        {"key= is empty, not the default", "Main", "key5", "#Error", 260, ""},
        {"no inline comments", "Main", "key6", "", 260, "a ;not a comment"},
        {"comment not found", "Main", ";comment", "dflt", 260, "dflt"},
        {"indented comment not found", "Main", "; indented", "dflt", 260, "dflt"},
        {"hash is an ordinary key", "Main", "#hash", "", 260, "yes"},
        {"slashes are an ordinary key", "Main", "//slash", "", 260, "yes"},
        {"empty key name", "Main", "", "", 260, "empty name"},
        {"line without = is no key", "Main", "bare", "dflt", 260, "dflt"},
        {"tab and VT trimmed", "Main", "key7", "", 260, "x"},
        {"spaces inside quotes kept", "Main", "key8", "", 260, " inner "},
        {"lone quote kept", "Main", "key9", "", 260, "\""},
        {"cut at buffer size", "Main", "long", "", 260, L259},
        {"buffer of 1", "Main", "long", "", 1, ""},
        {"buffer of 0", "Main", "long", "dflt", 0, ""},
        {"small buffer", "Main", "key1", "", 5, "valu"},
        {"surrogate pair not split", "Main", "wide", "", 3, "a"},
        {"surrogate pair counts two", "Main", "wide", "", 4, "a\xF0\x9F\x98\x80"},
        {"keys before first section unreachable", "", "stray", "dflt", 260, "dflt"},
        {"first section of a duplicate wins", "Dup", "k", "", 260, "first"},
        {"second copy of a section not searched", "DUP", "only2", "dflt", 260, "dflt"},
        {"text after ] defines no key", "Spaced", "x", "dflt", 260, "dflt"},
        {"header without ]", "Open", "o", "", 260, "1"},
        {"name ends at the first ]", "Br", "bk", "", 260, "1"},
        {"not at the last ]", "Br]ack", "bk", "dflt", 260, "dflt"},
        {"empty section name", "", "e", "", 260, "empty section"},
        {"missing key", "Main", "nope", "#Error", 260, "#Error"},
        {"missing section", "Nope", "k", "#Error", 260, "#Error"},
        {"default loses trailing spaces only", "Nope", "k", "  d  ", 260, "  d"},
        {"default is cut too", "Nope", "k", "abcdef", 4, "abc"},
    };
    // Taken once before the loop, so that the same table checks three routes to a value: the file,
    // a snapshot of it, and one section of the snapshot. A rule changed in one route alone shows
    // up as a mismatch here.
    const qm::platform::IniSnapshot snapshot = ini.snapshot();
    for (const ReadCase& c : cases) {
        EXPECT_EQ(ini.getString(c.section, c.key, c.def, c.buffer), c.expected) << c.what;
        EXPECT_EQ(snapshot.getString(c.section, c.key, c.def, c.buffer), c.expected)
            << c.what << " (snapshot)";
        EXPECT_EQ(snapshot.section(c.section).getString(c.key, c.def, c.buffer), c.expected)
            << c.what << " (section of a snapshot)";
    }
}

// A load of many keys reads the file once: every key comes from that reading.
TEST_F(IniFileTest, SnapshotAnswersFromTheFileAsItWasRead) {
    write("[A]\r\nk=1\r\nn= -12x\r\n");
    const IniFile ini(path());
    const qm::platform::IniSnapshot first = ini.snapshot();
    // Changes k and drops n after the snapshot was taken. The snapshot must still say 1 and -12,
    // while the IniFile, asked again, says 2 and a new snapshot falls back to 7 for n.
    write("[A]\r\nk=2\r\n");
    EXPECT_EQ(first.getString("A", "k", ""), "1");
    EXPECT_EQ(first.getInt("A", "n", 0), -12);
    EXPECT_EQ(first.lookup("A", "missing"), std::nullopt);
    EXPECT_EQ(ini.getString("A", "k", ""), "2");
    EXPECT_EQ(ini.snapshot().getInt("A", "n", 7), 7);

    fs::remove(path());
    // A snapshot of a missing file is a usable, empty one: lookups give the default, with its
    // trailing space removed as usual. The earlier snapshot goes on answering from its own copy
    // after the file is gone.
    const qm::platform::IniSnapshot none = ini.snapshot();
    EXPECT_EQ(none.getString("A", "k", "gone "), "gone");
    EXPECT_EQ(none.getInt("A", "k", 42), 42);
    EXPECT_EQ(none.section("A").getString("k", "gone "), "gone");
    EXPECT_EQ(first.section(" a ").getInt("n", 0), -12);
    EXPECT_EQ(first.getString("A", "k", ""), "1");
}

TEST_F(IniFileTest, MissingFileGivesDefault) {
    const IniFile ini(path("absent.ini"));
    EXPECT_EQ(ini.getString("A", "b", "#Error"), "#Error");
    EXPECT_EQ(ini.getInt("A", "b", 42), 42);
    EXPECT_TRUE(ini.sectionNames().empty());
}

TEST_F(IniFileTest, GetIntParsesLikeGetPrivateProfileInt) {
    write("[N]\nplain=1046\nneg=-5\nplus=+7\nlead= 12abc\nword=abc\nempty=\nhex=0x10\n");
    const IniFile ini(path());
    EXPECT_EQ(ini.getInt("N", "plain", 0), 1046);
    EXPECT_EQ(ini.getInt("N", "neg", 0), -5);
    EXPECT_EQ(ini.getInt("N", "plus", 0), 7);
    EXPECT_EQ(ini.getInt("N", "lead", 0), 12);
    // A key whose text has no leading number gives 0, not the default; the default is for a
    // missing key or an empty value. Parsing stops at the first character that is no digit, so
    // 12abc is 12 and 0x10 is 0.
    EXPECT_EQ(ini.getInt("N", "word", 9), 0);
    EXPECT_EQ(ini.getInt("N", "empty", 9), 9);
    EXPECT_EQ(ini.getInt("N", "hex", 9), 0);
    EXPECT_EQ(ini.getInt("N", "missing", 9), 9);
}

TEST_F(IniFileTest, Enumerations) {
    write(kReadFile);
    const IniFile ini(path());
    // The section without a name is left out, but both Dup and dup are listed although lookups
    // treat them as the same name and stop at the first.
    EXPECT_EQ(ini.sectionNames(),
              (std::vector<std::string>{"Main", "Dup", "Spaced", "Br", "Open", "dup"}));
    // Comments, the bare line and the line with an empty name are left out. The repeated Key1
    // stays in, at its place in the file, so the list can hold duplicates.
    EXPECT_EQ(
        ini.keyNames("main"),
        (std::vector<std::string>{"Key1", "key2", "key3", "key4", "key5", "key6", "#hash",
                                  "//slash", "Key1", "key7", "key8", "key9", "long", "wide"}));
    // Entries come from the first copy of the section alone; the k=second and only2=x of the later
    // [dup] are not merged in.
    EXPECT_EQ(ini.sectionEntries("Dup"), std::vector<std::string>{"k=first"});
    EXPECT_EQ(ini.sectionEntries("Open"), std::vector<std::string>{"o=1"});
    const auto main = ini.sectionEntries("Main");
    // Must stop the test when it fails, because the lines below index into the list.
    ASSERT_GE(main.size(), 16u);
    EXPECT_EQ(main[0], "Key1=value one");
    EXPECT_EQ(main[1], "key2=\"quoted value\"");  // quotes kept here
    EXPECT_EQ(main[9], "=empty name");
    EXPECT_EQ(main[10], "bare");  // a line without '=' comes back bare
    EXPECT_TRUE(ini.keyNames("Nope").empty());
}

TEST_F(IniFileTest, EnumerationCutAtBufferSize) {
    write("[Main]\n[Dup]\n[Third]\n");
    const IniFile ini(path());
    // "Main\0" takes 5 of the 7 usable units; "Dup" is cut to fit with its NUL.
    EXPECT_EQ(ini.sectionNames(8), (std::vector<std::string>{"Main", "D"}));
    // Six usable units remain after the list's final NUL. "Main\0" takes five, and the one left
    // over holds no letter besides a NUL, so "Dup" is dropped instead of coming back as an empty
    // name.
    EXPECT_EQ(ini.sectionNames(7), (std::vector<std::string>{"Main"}));
    EXPECT_EQ(ini.sectionNames(1), std::vector<std::string>{});
    EXPECT_EQ(ini.sectionNames(100), (std::vector<std::string>{"Main", "Dup", "Third"}));
}

struct WriteCase {
    const char* what;
    std::string before;
    // Must return true, also for a deletion that finds nothing. Where two calls are joined with
    // &&, the second works on the file the first one wrote.
    std::function<bool(const IniFile&)> op;
    std::string after;
};

TEST_F(IniFileTest, WritesKeepEveryOtherLine) {
    // The before and after texts are compared byte for byte. A replaced line takes the casing of
    // the name in the file and loses its indentation and the spaces around =, while the new value
    // goes in untouched, quotes and spaces included. Deleting a section removes its header and
    // keys but leaves its comments and blank lines. Deleting something absent must not even add
    // the missing final newline.
    const std::vector<WriteCase> cases = {
        {"replace keeps casing and order", "[Sec]\r\nAlpha=1\r\nBeta=2\r\n",
         [](const IniFile& f) { return f.writeString("SEC", "alpha", "9"); },
         "[Sec]\r\nAlpha=9\r\nBeta=2\r\n"},
        {"replace rewrites an indented line", "[A]\r\n  Key = old  \r\nz=1\r\n",
         [](const IniFile& f) { return f.writeString("A", "key", "new"); },
         "[A]\r\nKey=new\r\nz=1\r\n"},
        {"new key after the last key line, before trailing comments",
         "[A]\r\nk=1\r\n; tail\r\n\r\n[B]\r\nx=1\r\n",
         [](const IniFile& f) { return f.writeString("A", "n", "2"); },
         "[A]\r\nk=1\r\nn=2\r\n; tail\r\n\r\n[B]\r\nx=1\r\n"},
        {"successive new keys keep write order", "[A]\r\nk=1\r\n; tail\r\n",
         [](const IniFile& f) {
             // The second key goes below the first new one, since that is now the last key line.
             // Inserting at a remembered position after k would reverse the two.
             return f.writeString("A", "n", "2") && f.writeString("A", "m", "3");
         },
         "[A]\r\nk=1\r\nn=2\r\nm=3\r\n; tail\r\n"},
        {"new key into a section without keys", "[A]\r\n; c\r\n[B]\r\n",
         [](const IniFile& f) { return f.writeString("A", "k", "v"); },
         "[A]\r\nk=v\r\n; c\r\n[B]\r\n"},
        {"new section appended", "[A]\r\nk=1\r\n",
         [](const IniFile& f) { return f.writeString("B", "x", "y"); },
         "[A]\r\nk=1\r\n[B]\r\nx=y\r\n"},
        {"new section after a file without final newline", "[A]\r\nk=1",
         [](const IniFile& f) { return f.writeString("B", "x", "y"); },
         "[A]\r\nk=1\r\n[B]\r\nx=y\r\n"},
        {"rewritten last line gets a newline", "[A]\r\nk=1",
         [](const IniFile& f) { return f.writeString("A", "k", "2"); }, "[A]\r\nk=2\r\n"},
        {"LF file stays LF", "[A]\nk=1\n",
         [](const IniFile& f) {
             // The added [C] header and key must end in \n as well, taken from the lines already
             // there; an empty file gets \r\n.
             return f.writeString("A", "n", "2") && f.writeString("C", "c", "3");
         },
         "[A]\nk=1\nn=2\n[C]\nc=3\n"},
        {"value written verbatim", "[A]\r\n",
         [](const IniFile& f) { return f.writeString("A", "k", "  \"v\" ;x "); },
         "[A]\r\nk=  \"v\" ;x \r\n"},
        {"names lose surrounding spaces", "",
         [](const IniFile& f) { return f.writeString(" Sec ", " key ", "v"); },
         "[Sec]\r\nkey=v\r\n"},
        {"junk before the first section kept", "junk\r\n\r\n[A]\r\nk=1\r\n",
         [](const IniFile& f) { return f.writeString("A", "k", "2"); },
         "junk\r\n\r\n[A]\r\nk=2\r\n"},
        {"only the first copy of a section is written", "[A]\r\nk=1\r\n[A]\r\nj=1\r\n",
         [](const IniFile& f) { return f.writeString("A", "j", "2"); },
         "[A]\r\nk=1\r\nj=2\r\n[A]\r\nj=1\r\n"},
        {"delete key keeps the section", "[A]\r\nk=1\r\nj=2\r\n",
         [](const IniFile& f) { return f.deleteKey("a", "K"); }, "[A]\r\nj=2\r\n"},
        {"delete section keeps its comments", "[A]\r\n; c\r\nk=1\r\n\r\n[B]\r\nx=1\r\n",
         [](const IniFile& f) { return f.deleteSection("a"); }, "; c\r\n\r\n[B]\r\nx=1\r\n"},
        {"deleting what is not there", "[A]\r\nk=1",
         [](const IniFile& f) { return f.deleteKey("A", "z") && f.deleteSection("Z"); },
         "[A]\r\nk=1"},
        {"batch: new keys found again by the later entries of the batch",
         "[A]\r\nk=1\r\n; tail\r\n[B]\r\nx=1\r\n",
         [](const IniFile& f) {
             // n and m are inserted below k first. Then "N" finds the new n line and changes it to
             // 3 with its lower-case name, and "k" changes the old line to 4. One line per name
             // remains: k=4, n=3, m=2.
             return f.writeStrings("A", {{"n", "1"}, {"m", "2"}, {"N", "3"}, {"k", "4"}});
         },
         "[A]\r\nk=4\r\nn=3\r\nm=2\r\n; tail\r\n[B]\r\nx=1\r\n"},
        {"batch write into one section", "[A]\r\nk=1\r\n",
         [](const IniFile& f) {
             return f.writeStrings("A", {{"k", "2"}, {"n", "3"}});
         },
         "[A]\r\nk=2\r\nn=3\r\n"},
        {"batch: a key replaced in it is found again; the first of two copies is written",
         "[A]\r\n  K = 1\r\nj=1\r\nk=0\r\n",
         [](const IniFile& f) {
             // "k" meets "  K = 1" first and makes it K=2; the later "K" must find that rewritten
             // line again and make it K=3. The second copy, k=0, stays as it is, yet it is the
             // last key line, so n=4 goes below it.
             return f.writeStrings("A", {{"k", "2"}, {"J", "5"}, {"K", "3"}, {"n", "4"}});
         },
         "[A]\r\nK=3\r\nj=5\r\nk=0\r\nn=4\r\n"},
    };
    for (const WriteCase& c : cases) {
        // Resets the file for the next case; the IniFile made on the next line is new too, so
        // nothing carries over between cases.
        write(c.before);
        EXPECT_TRUE(c.op(IniFile(path()))) << c.what;
        EXPECT_EQ(read(), c.after) << c.what;
    }
}

// A document edited many times answers as a fresh reading of its text would:
// each new key line moves the lines below it, in every section.
TEST(IniDocumentEdits, AnswerAsAFreshReadingOfTheirText) {
    IniDocument doc = IniDocument::parse("[A]\r\nk=1\r\n; tail\r\n[B]\r\nx=1\r\n;c\r\n[C]\r\n");
    // The order mixes sections on purpose: adding n and m to A moves B and C down, and the
    // following edits of B must still hit the right lines. "a"/"N" and "b"/"Y" change keys added
    // earlier in the run, C starts without keys, and D does not exist until the last edit.
    const std::vector<std::array<const char*, 3>> edits = {
        {"A", "n", "2"}, {"A", "m", "3"}, {"B", "y", "4"}, {"a", "N", "5"},
        {"B", "x", "6"}, {"C", "z", "7"}, {"b", "Y", "8"}, {"D", "w", "9"},
    };
    for (const auto& [section, key, value] : edits) {
        doc.setValue(section, key, value);
        // Parsed anew after every edit, so a position that went stale is caught at the edit that
        // caused it, not just in the final text.
        const IniDocument fresh = IniDocument::parse(doc.serialize());
        for (const char* s : {"A", "B", "C", "D"}) {
            // Compares names and order, which also catches a key that the edited document has and
            // the fresh one lacks; the inner loop walks the fresh names only.
            EXPECT_EQ(fresh.keyNames(s), doc.keyNames(s)) << s << " after " << key;
            for (const std::string& k : fresh.keyNames(s)) {
                // Ends the test on a null result, since the next line dereferences it.
                ASSERT_NE(doc.find(s, k), nullptr) << s << "/" << k;
                EXPECT_EQ(*fresh.find(s, k), *doc.find(s, k)) << s << "/" << k;
            }
        }
    }
    EXPECT_EQ(doc.serialize(),
              "[A]\r\nk=1\r\nn=5\r\nm=3\r\n; tail\r\n[B]\r\nx=6\r\ny=8\r\n;c\r\n[C]\r\nz=7\r\n"
              "[D]\r\nw=9\r\n");
}

TEST_F(IniFileTest, MissingFileIsCreatedWhenFolderExists) {
    const IniFile ini(path("new.ini"));
    // Nothing to delete counts as success, even without a file.
    EXPECT_TRUE(ini.deleteKey("A", "k"));
    EXPECT_FALSE(fs::exists(path("new.ini")));  // deleting creates nothing
    ASSERT_TRUE(ini.writeString("Section", "key", "value"));
    EXPECT_EQ(read("new.ini"), "[Section]\r\nkey=value\r\n");
    EXPECT_EQ(ini.getString("section", "KEY", ""), "value");
}

TEST_F(IniFileTest, MissingFolderFails) {
    const IniFile ini(path("absent/new.ini"));
    int error = 0;
    // The file is created on demand but its folder is not; the error code comes back through the
    // pointer.
    EXPECT_FALSE(ini.writeString("A", "k", "v", &error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_FALSE(fs::exists(path("absent")));
}

TEST_F(IniFileTest, UnreadableFileIsNotOverwritten) {
    fs::create_directory(path("folder.ini"));
    int error = 0;
    EXPECT_FALSE(IniFile(path("folder.ini")).writeString("A", "k", "v", &error));
    EXPECT_EQ(error, EISDIR);
    EXPECT_TRUE(fs::is_directory(path("folder.ini")));
}

// Whatever stands where an INI file should be reads as a missing file, at once,
// and is never replaced by a write.
TEST_F(IniFileTest, HostileFilesReadAsMissingAndAreNeverWrittenOver) {
    struct Case {
        test::Hostile kind;
        int writeError;
    };
    // A write reads the old content first, so what cannot be read as an INI file makes the write
    // fail with a code that tells the cases apart.
    const std::vector<Case> cases = {{test::Hostile::Fifo, EINVAL},
                                     {test::Hostile::Folder, EISDIR},
                                     {test::Hostile::LinkToDevZero, EINVAL},
                                     {test::Hostile::Oversized, EFBIG}};
    for (const Case& c : cases) {
        SCOPED_TRACE(test::hostileName(c.kind));
        const std::string p = path("hostile-" + std::to_string(static_cast<int>(c.kind)) + ".ini");
        // One byte above the limit is the smallest size that must be refused. The size matters
        // just for the oversized kind.
        test::plantHostile(c.kind, p, platform::kIniFileLimit + 1);
        const IniFile ini(p);
        std::string value;
        // The starting values are the opposite of what is expected, so a call that leaves them
        // unset fails the checks below.
        std::vector<std::string> sections{"x"};
        bool written = true;
        int error = 0;
        // The lambda writes to these locals from another thread. That is sound because
        // finishesWithin does not return before the work has ended, even after the time limit. The
        // path is passed so that a reader stuck on the FIFO can be released.
        ASSERT_TRUE(test::finishesWithin(
            [&] {
                value = ini.getString("A", "k", "default");
                sections = ini.sectionNames();
                written = ini.writeString("A", "k", "v", &error);
            },
            std::chrono::seconds(20), p));
        EXPECT_EQ(value, "default");
        EXPECT_TRUE(sections.empty());
        EXPECT_FALSE(written);
        EXPECT_EQ(error, c.writeError);
        // Looks at the link itself. A plain status call would follow it to /dev/zero and could not
        // show that the link is still there.
        const auto status = fs::symlink_status(p).type();
        switch (c.kind) {
            case test::Hostile::Fifo:
                EXPECT_EQ(status, fs::file_type::fifo);
                break;
            case test::Hostile::Folder:
                EXPECT_EQ(status, fs::file_type::directory);
                break;
            case test::Hostile::LinkToDevZero:
                EXPECT_EQ(status, fs::file_type::symlink);
                break;
            case test::Hostile::Oversized:
                EXPECT_EQ(fs::file_size(p), platform::kIniFileLimit + 1);
                break;
        }
    }
}

TEST_F(IniFileTest, EachKindOfFileHasItsOwnSizeLimit) {
    // The file is 112 bytes: 5 for the header, 5 for the key line and 102 for the comment. It lies
    // between the two limits used below.
    write(std::string("[A]\r\nk=v\r\n") + std::string(100, ';') + "\r\n");
    EXPECT_EQ(IniFile(path(), {.maxBytes = 200}).getString("A", "k", "d"), "v");
    EXPECT_EQ(IniFile(path(), {.maxBytes = 50}).getString("A", "k", "d"), "d");
    // The limit holds for writes as well; the line after it shows that the refused write left the
    // old value in place.
    EXPECT_FALSE(IniFile(path(), {.maxBytes = 50}).writeString("A", "k", "w"));
    EXPECT_EQ(IniFile(path(), {.maxBytes = 200}).getString("A", "k", "d"), "v");
}

TEST_F(IniFileTest, LineBreaksAndOtherInjectionsAreRefused) {
    const std::string before = "[A]\r\nk=1\r\n";
    struct Refused {
        std::string section, key, value;
    };
    // Besides line breaks and NUL, these are names that would read back as something else: "A]x"
    // ends at the bracket and becomes A, "k=j" becomes key k, ";k" a comment, "[B" a header. The
    // tab in "\t[B" does not help, since it is trimmed on reading. The text with a NUL needs its
    // length given, or the string would end at v.
    const std::vector<Refused> refused = {
        {"A", "k", "v\r\n[Evil]\r\nx=1"},
        {"A", "k", "v\nx=1"},
        {"A", "k", "v\r"},
        {"A", "k", std::string("v\0w", 3)},
        {"A\n[B", "k", "v"},
        {"A]x", "k", "v"},
        {"A", "k\nj", "v"},
        {"A", "k=j", "v"},
        {"A", "[B", "v"},
        {"A", ";k", "v"},
        {"A", "\t[B", "v"},
    };
    const IniFile ini(path());
    for (const Refused& r : refused) {
        write(before);
        int error = 0;
        EXPECT_FALSE(ini.writeString(r.section, r.key, r.value, &error)) << r.key << r.value;
        EXPECT_EQ(error, EINVAL);
        EXPECT_EQ(read(), before);
    }
    write(before);
    // The valid entry comes first, so this fails if entries are written before the whole batch has
    // been checked.
    EXPECT_FALSE(ini.writeStrings("A", {{"ok", "1"}, {"bad", "x\ny"}}));
    EXPECT_EQ(read(), before);  // the whole batch is refused
}

TEST_F(IniFileTest, Utf8BomIsReadAndKept) {
    write("\xEF\xBB\xBF[Main]\nname=caf\xC3\xA9\n");
    const IniFile ini(path());
    EXPECT_EQ(ini.getString("Main", "name", ""), "caf\xC3\xA9");
    // The new line follows the file's own form: UTF-8 text, \n endings, and the BOM kept once at
    // the start.
    ASSERT_TRUE(ini.writeString("Main", "new", "\xE2\x98\x83"));
    EXPECT_EQ(read(), "\xEF\xBB\xBF[Main]\nname=caf\xC3\xA9\nnew=\xE2\x98\x83\n");
}

TEST_F(IniFileTest, Utf16LeIsReadAndKeptOnWrite) {
    // The comment holds an unpaired surrogate: untouched lines must come back
    // byte for byte even when they are not valid UTF-16.
    const std::u16string before = u"[Main]\r\n; \xD800 odd\r\nname=caf\u00e9 \u2603\r\nold=1\r\n";
    write("\xFF\xFE" + utf16le(before));
    const IniFile ini(path());
    EXPECT_EQ(ini.getString("MAIN", "name", ""), "caf\xC3\xA9 \xE2\x98\x83");
    EXPECT_EQ(ini.sectionNames(), std::vector<std::string>{"Main"});
    // Values are passed as UTF-8 and stored in the encoding of the file: the two bytes C3 BC
    // become the single unit 00FC, written as FC 00.
    ASSERT_TRUE(ini.writeString("Main", "old", "\xC3\xBC"));
    ASSERT_TRUE(ini.writeString("Other", "k", "v"));
    const std::u16string after =
        u"[Main]\r\n; \xD800 odd\r\nname=caf\u00e9 \u2603\r\nold=\u00fc\r\n[Other]\r\nk=v\r\n";
    EXPECT_EQ(read(), "\xFF\xFE" + utf16le(after));
}

TEST_F(IniFileTest, FileHoldingOnlyUtf16BomStaysUnicode) {
    write("\xFF\xFE");
    // With no text to judge by, the BOM alone must decide the encoding, and the line ending falls
    // back to \r\n.
    ASSERT_TRUE(IniFile(path()).writeString("S", "k", "v"));
    EXPECT_EQ(read(), "\xFF\xFE" + utf16le(u"[S]\r\nk=v\r\n"));
}

TEST_F(IniFileTest, FailedReplacementLeavesOldFile) {
    const std::string before = "[A]\r\nk=1\r\n";
    write(before);
    const IniFile ini(path());
    EXPECT_EQ(ini.getString("A", "k", ""), "1");
    // The hook returns the errno to fail with, or 0 to let the step go on. Failing at Rename means
    // the old file is still in place when the write gives up.
    qm::platform::setAtomicWriteFaultHook([](qm::platform::AtomicWriteStep step) {
        return step == qm::platform::AtomicWriteStep::Rename ? ENOSPC : 0;
    });
    int error = 0;
    EXPECT_FALSE(ini.writeString("A", "k", "2", &error));
    EXPECT_EQ(error, ENOSPC);
    qm::platform::setAtomicWriteFaultHook({});
    EXPECT_EQ(read(), before);
    EXPECT_EQ(ini.getString("A", "k", ""), "1");
    // One entry in the folder means that the failed write left no temporary file beside the old
    // one.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// A file replaced behind our back with one of the same size and the same
// modification time is still seen at the next lookup.
TEST_F(IniFileTest, ChangedFileIsSeenAtNextLookup) {
    write("[A]\r\nk=1\r\n");
    const IniFile ini(path());
    EXPECT_EQ(ini.getString("A", "k", ""), "1");
    struct stat st {};
    ASSERT_EQ(stat(path().c_str(), &st), 0);

    write("[A]\r\nk=2\r\n", "other.ini");
    // Gives the replacement the old access and modification times; its size is equal already. A
    // cache that compared only size and modification time would go on answering 1 after the
    // rename.
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, path("other.ini").c_str(), times, 0), 0);
    fs::rename(path("other.ini"), path());
    EXPECT_EQ(ini.getString("A", "k", ""), "2");

    // Rewritten in place, same size.
    write("[A]\r\nk=3\r\n");
    // This time the same file was rewritten, not exchanged for another, so a check of the file's
    // identity alone would miss it.
    EXPECT_EQ(ini.getString("A", "k", ""), "3");
    fs::remove(path());
    EXPECT_EQ(ini.getString("A", "k", "gone"), "gone");
}

TEST_F(IniFileTest, ConcurrentWritersLoseNothing) {
    const IniFile ini(path());
    constexpr int kThreads = 4;
    constexpr int kKeys = 15;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it while the thread runs; ini
        // is shared by reference, so all four threads use one object.
        threads.emplace_back([&, t] {
            for (int k = 0; k < kKeys; ++k) {
                // A write replaces the file with its old content plus one key. If two threads read
                // the same old content, the later one would drop the other's key, so reading and
                // replacing must happen as one step.
                ini.writeString("S", "t" + std::to_string(t) + "k" + std::to_string(k),
                                std::to_string(k));
                // The value is not checked, as t0k0 may not exist yet; the call puts reads between
                // the writes.
                ini.getString("S", "t0k0", "");
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    // Four threads with 15 distinct keys each must leave 60. The count also shows that no key was
    // added twice, which the lookups below could not tell.
    EXPECT_EQ(ini.keyNames("S").size(), static_cast<size_t>(kThreads * kKeys));
    for (int t = 0; t < kThreads; ++t) {
        for (int k = 0; k < kKeys; ++k) {
            EXPECT_EQ(ini.getString("S", "t" + std::to_string(t) + "k" + std::to_string(k), ""),
                      std::to_string(k));
        }
    }
}

}  // namespace
