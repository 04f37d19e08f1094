/*
 * Checks how a configuration document is written to a profile file, validated and loaded again.
 * The file is a 32832-byte key block with fixed-size macro records and a string area after it;
 * text entries in the key block hold offsets into that area. Tests fill the master copy under its
 * lock, export it, and compare the raw bytes or a second document loaded from them. Others alter a
 * good file, plant something else at its path or make a write step fail, then check the result
 * code, the messages and whether old contents survive.
 */
#include "config/ProfileFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <iostream>

#include "ConfigTestSupport.h"
#include "config/ConfigDocument.h"
#include "macros/MacroAreaImage.h"
#include "platform/AtomicFile.h"
#include "platform/FileProblems.h"
#include "platform/HostileFiles.h"
#include "platform/SmallDisk.h"
#include "wire/ByteOrder.h"

namespace qm::config {
namespace {

using config_test::Bytes;
using config_test::readFile;
using config_test::writeFile;

// The framework builds a new fixture for each test, so a test starts with its own folder, an
// untouched document and no recorded messages.
class ProfileFileTest : public testing::Test {
  protected:
    config_test::TempFolder folder;
    config_test::RecordingPrompt prompt;
    platform::TextLookup text = config_test::fakeLanguage();
    ConfigDocument doc;

    int validate(const std::string& path) { return validateProfileFile(path, &prompt, text); }
    // Has to run after the last header edit: a stale checksum is enough for validation to refuse a
    // file, which would hide the field a test is about.
    static void restamp(Bytes& file) {
        file[keys::header::Checksum] = keys::headerChecksum(file.data());
    }
};

// 32832 bytes are two 32-byte headers and 2048 entries of 16 bytes. The first header repeats these
// numbers: 0x8040 is the total length, 0x0800 the entry count, and the last byte, 0x76, the
// checksum.
TEST_F(ProfileFileTest, NewDocumentIsABareKeyBlock) {
    const std::string path = folder.file("new.qmp");
    ASSERT_EQ(exportProfileFile(doc, true, path), kDone);
    Bytes file = readFile(path);
    ASSERT_EQ(file.size(), 32832u);
    const Bytes header = {0x46, 0x44, 0x20, 0, 3, 0, 1, 0, 0x40, 0x80, 0, 0, 0x00, 0x08, 0, 0,
                          0,    0,    0,    0, 0, 0, 0, 0, 0,    0,    0, 0, 0,    0,    0, 0x76};
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 32), header);
    const Bytes identity = {0x4B, 0x48, 0x20, 0,    0x20, 0x80, 0,    0, 4, 0, 0, 2, 0, 0, 0, 0,
                            0x45, 0x0C, 0x04, 0x50, 0x4F, 0x1C, 0x0E, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Bytes(file.begin() + 32, file.begin() + 64), identity);
    // G-key aux codes in profile 0 only: G1 at slot 256, G10 at 265.
    EXPECT_EQ(wire::getU16(&file[64 + 256 * 16 + 2]), 0x0301);
    EXPECT_EQ(wire::getU16(&file[64 + 264 * 16 + 2]), 0x0309);
    EXPECT_EQ(wire::getU16(&file[64 + 265 * 16 + 2]), 0x1301);
    EXPECT_EQ(wire::getU16(&file[64 + 273 * 16 + 2]), 0x1309);
    // The same slot one table further on: a table has 512 entries of 16 bytes, which is 8192
    // bytes.
    EXPECT_EQ(wire::getU16(&file[64 + 8192 + 256 * 16 + 2]), 0);
    EXPECT_EQ(validate(path), kDone);
}

// A text takes two bytes per character plus a two-byte terminator, so the 14 characters of the
// path give 30 bytes and "abc" gives 8, together 38.
TEST_F(ProfileFileTest, TextBlockOccupiesItsBytesAndLoadsBack) {
    {
        std::lock_guard lock(doc.masterLock());
        doc.master().keyBlock->setEntry(2, 10, {keys::kTypeTextBlock, 0, 0, 0, 0});
        doc.master().keyBlock->setEntry(0, 5, {keys::kTypeRunProgram, 0, 0, 0, 0});
    }
    doc.setEntryText(keys::globalEntryNumber(0, 5), u"/usr/bin/xterm");
    // 1034 is the global number of entry 10 in table 2, set above: 2 * 512 + 10.
    doc.setEntryText(1034, u"abc");
    const std::string path = folder.file("texts.qmp");
    ASSERT_EQ(exportProfileFile(doc, true, path), kDone);
    Bytes file = readFile(path);
    ASSERT_EQ(file.size(), 32832u + 30 + 8);
    EXPECT_EQ(wire::getU32(&file[keys::header::TextBytes]), 38u);
    // Packed in entry order: the program path first (global 5), then global 1034.
    EXPECT_EQ(wire::getU32(&file[64 + 5 * 16 + 4]), 0u);
    const uint32_t offset = wire::getU32(&file[64 + 1034 * 16 + 4]);
    EXPECT_EQ(offset, 30u);
    // Offsets count from the start of the string area, which here follows the key block directly,
    // and not from the start of the file.
    EXPECT_EQ(Bytes(file.begin() + 32832 + offset, file.end()),
              (Bytes{'a', 0, 'b', 0, 'c', 0, 0, 0}));

    ConfigDocument loaded;
    ASSERT_EQ(loadProfileFile(loaded, path), kDone);
    std::lock_guard lock(loaded.masterLock());
    EXPECT_EQ(loaded.master().texts.byteLength(1034), 8u);
    EXPECT_EQ(loaded.master().texts.text(1034), u"abc");
    EXPECT_EQ(loaded.master().texts.text(5), u"/usr/bin/xterm");
    EXPECT_EQ(loaded.master().textBytes(), 38u);
}

// Unlike export, a save refuses a path where nothing exists and creates no file there. What an
// existing file holds does not matter: three stray bytes are replaced by a full key block.
TEST_F(ProfileFileTest, SaveWritesOnlyAnExistingPerUserFile) {
    const std::string path = folder.file("$Profile0");
    EXPECT_EQ(saveProfileFile(doc, path, true), kNotDone);
    EXPECT_FALSE(std::filesystem::exists(path));
    writeFile(path, Bytes{1, 2, 3});
    EXPECT_EQ(saveProfileFile(doc, path, true), kDone);
    EXPECT_EQ(readFile(path).size(), 32832u);
}

TEST_F(ProfileFileTest, MacrosAndEntriesRoundTrip) {
    {
        std::lock_guard lock(doc.masterLock());
        for (int i = 0; i < 3; ++i) {
            macros::MacroRecord m;
            // Ids 4 to 6 differ from the positions 0 to 2, so a lookup that confused the two would
            // show.
            m.setId(static_cast<uint16_t>(i + 4));
            m.setName(u"m" + std::u16string(1, u'0' + i));
            m.setCycles(2);
            m.appendEvent({100, 0x01E, macros::kPress});
            doc.master().macros.push_back(m);
        }
        doc.master().keyBlock->setEntry(1, 0x1E, {keys::kTypePlayMacro, 3, 5, 1, 0});
        doc.master().keyBlock->setEntry(3, 7,
                                        {keys::kTypeMultimedia, 0, 7, 0, 0});  // fourth table kept
    }
    const std::string path = folder.file("m.qmp");
    ASSERT_EQ(exportProfileFile(doc, true, path), kDone);
    // A macro record has the same size in the file however few events it holds, so three of them
    // add 3 * 32512 bytes.
    EXPECT_EQ(readFile(path).size(), 32832u + 3 * 32512);
    EXPECT_EQ(validate(path), kDone);
    ConfigDocument loaded;
    ASSERT_EQ(loadProfileFile(loaded, path), kDone);
    EXPECT_EQ(loaded.master().macros.size(), 3u);
    EXPECT_EQ(loaded.master().macros[2].bytes, doc.master().macros[2].bytes);
    EXPECT_EQ(loaded.master().keyBlock->bytes, doc.master().keyBlock->bytes);
    EXPECT_EQ(loaded.macroIndexById(6, DocumentCopy::Master, true), 2);
    // An unknown id gives index 0, the same answer as a match on the first macro, so a caller
    // cannot tell the two apart by the index alone.
    EXPECT_EQ(loaded.macroIndexById(99, DocumentCopy::Master, true), 0);
    EXPECT_EQ(loaded.macroIdAt(1), 5);
    // Positions past the end and below zero both give id 0 instead of reading outside the list.
    EXPECT_EQ(loaded.macroIdAt(3), 0);
    EXPECT_EQ(loaded.macroIdAt(-1), 0);
}

// One edit to a valid file: the bytes are written over the header, starting at the offset.
struct HeaderFault {
    const char* what;
    size_t offset;
    Bytes bytes;
    bool restamp;  // fix the checksum after the change
};

// Each row edits a fresh copy of one good file. Where the checksum is restamped, the refusal must
// come from the edited field or from its disagreement with the others. The good total length is
// 0x8040, so the rows with 0x8041 and 0x803F miss it by one.
TEST_F(ProfileFileTest, ValidationRefusesEachBadHeaderField) {
    const std::string good = folder.file("good.qmp");
    ASSERT_EQ(exportProfileFile(doc, true, good), kDone);
    const Bytes base = readFile(good);
    const HeaderFault faults[] = {
        {"magic", 0, {0x46, 0x45}, true},
        {"header size", 2, {0x21, 0}, true},
        {"major", 4, {2, 0}, true},
        {"minor", 6, {0, 0}, true},
        {"total length one over", 8, {0x41, 0x80, 0, 0}, true},
        {"total length one under", 8, {0x3F, 0x80, 0, 0}, true},
        {"entry count", 12, {0xFF, 0x07}, true},
        {"101 macros", 14, {101, 0}, true},
        {"text bytes", 16, {2, 0, 0, 0}, true},
        {"flag 2", 30, {2}, true},
        {"checksum", 31, {0x77}, false},
        {"longer than the file", 8, {0x42, 0x80, 0, 0}, false},
    };
    for (const HeaderFault& f : faults) {
        SCOPED_TRACE(f.what);
        Bytes file = base;
        std::copy(f.bytes.begin(), f.bytes.end(), file.begin() + static_cast<long>(f.offset));
        if (f.restamp) {
            restamp(file);
        }
        // This row needs a second edit and is picked by its text, so the text in the table and the
        // one here have to change together. Its length of 0x8042 matches 32832 + 2 text bytes,
        // which leaves the real file size as the one thing that disagrees.
        if (std::string(f.what) == "longer than the file") {
            // Header consistent with 2 text bytes, but the file stops before them.
            wire::putU32(&file[keys::header::TextBytes], 2);
            restamp(file);
        }
        const std::string path = folder.file("bad.qmp");
        writeFile(path, file);
        // Cleared for each row so that the single message expected below belongs to this file.
        prompt.messages.clear();
        EXPECT_EQ(validate(path), kNotDone);
        ASSERT_EQ(prompt.messages.size(), 1u);
        EXPECT_EQ(prompt.messages[0], "Bad profile file: " + path);
    }
    // Flag 1 is allowed.
    Bytes flagged = base;
    flagged[keys::header::Flag] = 1;
    restamp(flagged);
    writeFile(folder.file("flag1.qmp"), flagged);
    EXPECT_EQ(validate(folder.file("flag1.qmp")), kDone);
    // Too small or missing: refused without a message.
    prompt.messages.clear();
    writeFile(folder.file("short.qmp"), Bytes(base.begin(), base.end() - 1));
    EXPECT_EQ(validate(folder.file("short.qmp")), kNotDone);
    EXPECT_EQ(validate(folder.file("missing.qmp")), kNotDone);
    EXPECT_TRUE(prompt.messages.empty());
    // A longer file than its header says is accepted; the rest is ignored.
    Bytes longer = base;
    longer.push_back(0);
    writeFile(folder.file("long.qmp"), longer);
    EXPECT_EQ(validate(folder.file("long.qmp")), kDone);
}

// These files go to the loader without being validated first, so the loader itself has to cope
// with offsets and lengths that do not fit.
class LoaderRobustness : public ProfileFileTest {
  protected:
    // A file with one text-block entry at global 20 whose value is `offset` and
    // a string area of the given bytes.
    std::string make(uint32_t offset, const Bytes& area, uint32_t declaredTextBytes,
                     uint16_t macroCount = 0) {
        auto block = keys::createBlankKeyBlock(0);
        block->setEntryAt(20, {keys::kTypeTextBlock, 0, offset, 0, 0});
        // The declared text length is stamped independently of the real size of the area, which
        // lets a test make the two disagree.
        block->stampHeader(macroCount, declaredTextBytes, 0);
        Bytes file(block->bytes.begin(), block->bytes.end());
        file.insert(file.end(), area.begin(), area.end());
        std::string path = folder.file("robust.qmp");
        writeFile(path, file);
        return path;
    }
    void expectText(int global, const std::u16string& expected) {
        std::lock_guard lock(doc.masterLock());
        EXPECT_EQ(doc.master().texts.text(global), expected);
        // The stored length includes the terminator, so "xy" gives 2 * 2 + 2 = 6. An entry without
        // text counts 0 bytes, not the 2 of a lone terminator.
        EXPECT_EQ(doc.master().texts.byteLength(global),
                  expected.empty() ? 0u : expected.size() * 2 + 2);
    }
};

// Offset 8 lies beyond the 4-byte area. The load still succeeds; just this entry ends up without
// text.
TEST_F(LoaderRobustness, TextOffsetPastTheAreaGivesNoText) {
    ASSERT_EQ(loadProfileFile(doc, make(8, {'a', 0, 0, 0}, 4)), kDone);
    expectText(20, u"");
    EXPECT_EQ(doc.master().textBytes(), 0u);
}

// The area ends right after 'b' with no zero unit. The text is dropped whole instead of being kept
// as "ab".
TEST_F(LoaderRobustness, UnterminatedTextGivesNoText) {
    ASSERT_EQ(loadProfileFile(doc, make(0, {'a', 0, 'b', 0}, 4)), kDone);
    expectText(20, u"");
}

// Offset 3 becomes 2, where 'b' starts. Reading from 3 would join halves of two neighbouring
// characters.
TEST_F(LoaderRobustness, OddOffsetIsRoundedDown) {
    ASSERT_EQ(loadProfileFile(doc, make(3, {'a', 0, 'b', 0, 0, 0}, 6)), kDone);
    expectText(20, u"b");
}

// Validation refuses a header that promises more than the file holds, but the loader accepts it
// and works with the bytes that are there. The second load also shows that the "xy" from the first
// one does not linger in the document.
TEST_F(LoaderRobustness, AreaIsClippedToTheFile) {
    // The header claims 1000 text bytes; the file holds 6. The terminated text inside loads.
    ASSERT_EQ(loadProfileFile(doc, make(0, {'x', 0, 'y', 0, 0, 0}, 1000)), kDone);
    expectText(20, u"xy");
    // A terminator beyond the file's end is not found: no text.
    ASSERT_EQ(loadProfileFile(doc, make(0, {'x', 0, 'y', 0}, 1000)), kDone);
    expectText(20, u"");
}

// Two records need 2 * 32512 = 65024 bytes, but 100 follow the key block. A file without its
// records, a missing file and one shorter than a key block are all refused with the text of entry
// 7 still in place.
TEST_F(LoaderRobustness, MissingMacroRecordsRefuseTheFileAndKeepTheMaster) {
    doc.setEntryText(7, u"kept");
    {
        std::lock_guard lock(doc.masterLock());
        doc.master().keyBlock->setEntryAt(7, {keys::kTypeRunProgram, 0, 0, 0, 0});
    }
    EXPECT_EQ(loadProfileFile(doc, make(0, Bytes(100, 0), 0, 2)), kNotDone);
    expectText(7, u"kept");
    EXPECT_EQ(loadProfileFile(doc, folder.file("none.qmp")), kNotDone);
    writeFile(folder.file("tiny.qmp"), Bytes(100, 0));
    EXPECT_EQ(loadProfileFile(doc, folder.file("tiny.qmp")), kNotDone);
    expectText(7, u"kept");
}

// Entry 3 has the value 0, which is also the offset the first packed string can get. If export
// left such an entry looking like a valid offset, loading would give it the "hello" of entry 9.
TEST_F(ProfileFileTest, TextEntryWithoutTextDoesNotBorrowANeighbour) {
    {
        std::lock_guard lock(doc.masterLock());
        doc.master().keyBlock->setEntryAt(3, {keys::kTypeRunProgram, 0, 0, 0, 0});  // no text
        doc.master().keyBlock->setEntryAt(9, {keys::kTypeTextBlock, 0, 0, 0, 0});
    }
    doc.setEntryText(9, u"hello");
    const std::string path = folder.file("borrow.qmp");
    ASSERT_EQ(exportProfileFile(doc, true, path), kDone);
    ConfigDocument loaded;
    ASSERT_EQ(loadProfileFile(loaded, path), kDone);
    EXPECT_EQ(loaded.master().texts.text(3), u"");
    EXPECT_EQ(loaded.master().texts.text(9), u"hello");
}

// The string area is sized for both stored texts, 8 + 8 = 16 bytes, but only "new" is packed into
// it, at offset 0. The bytes counted for "old" remain as zeros at the end, and the value 0x1E of
// entry 1 must survive because it is a key and not an offset.
TEST_F(ProfileFileTest, StaleTextOfAChangedEntryIsNotPacked) {
    {
        std::lock_guard lock(doc.masterLock());
        doc.master().keyBlock->setEntryAt(1, {keys::kTypeSingleKey, 0, 0x1E, 0, 0});
        doc.master().keyBlock->setEntryAt(2, {keys::kTypeTextBlock, 0, 0, 0, 0});
    }
    doc.setEntryText(1, u"old");  // slot whose entry is no longer a text type
    doc.setEntryText(2, u"new");
    const std::string path = folder.file("stale.qmp");
    ASSERT_EQ(exportProfileFile(doc, true, path), kDone);
    Bytes file = readFile(path);
    ASSERT_EQ(file.size(), 32832u + 16);
    EXPECT_EQ(wire::getU32(&file[64 + 1 * 16 + 4]), 0x1Eu);  // not overwritten by an offset
    EXPECT_EQ(wire::getU32(&file[64 + 2 * 16 + 4]), 0u);
    EXPECT_EQ(Bytes(file.begin() + 32832, file.end()),
              (Bytes{'n', 0, 'e', 0, 'w', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// Both ways of writing meet the same injected errors but report them differently: export returns
// kNotDone, a save to an existing file returns kSaveFailed.
TEST_F(ProfileFileTest, FailedExportLeavesTheOldFile) {
    EXPECT_EQ(exportProfileFile(doc, true, folder.file("no/such/folder/x.qmp")), kNotDone);
    const std::string path = folder.file("keep.qmp");
    writeFile(path, Bytes{9, 9, 9});
    for (auto step : {platform::AtomicWriteStep::Write, platform::AtomicWriteStep::Sync,
                      platform::AtomicWriteStep::Rename}) {
        // The hook returns an error number for the chosen step and 0 to let the others go ahead.
        // It stays installed until replaced, so it is cleared at the end of each pass.
        platform::setAtomicWriteFaultHook(
            [step](platform::AtomicWriteStep s) { return s == step ? ENOSPC : 0; });
        EXPECT_EQ(exportProfileFile(doc, true, path), kNotDone);
        EXPECT_EQ(saveProfileFile(doc, path, true), kSaveFailed);
        platform::setAtomicWriteFaultHook({});
        EXPECT_EQ(readFile(path), (Bytes{9, 9, 9}));
    }
    // keep.qmp is the one entry left in the folder, so the failed writes leave no temporary file
    // behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

// A profile file whose header, at a glance valid, announces more than any
// real file can hold: the largest real one is the key block, 100 macro records
// and a string area of at most one 4096-unit text per entry.
Bytes validHeaderFile(uint16_t macros, uint32_t textBytes, size_t actualSize) {
    // actualSize must be at least the size of the key block, since the whole block is copied in.
    // Bytes after it stay zero.
    Bytes file(actualSize, 0);
    auto block = keys::createBlankKeyBlock(0);
    block->stampHeader(macros, textBytes, 0);
    std::copy(block->bytes.begin(), block->bytes.end(), file.begin());
    return file;
}

TEST_F(ProfileFileTest, HeadersPromisingMoreThanARealFileAreRefusedBeforeAllocating) {
    struct Case {
        const char* what;
        uint16_t macros;
        uint32_t textBytes;
        uint64_t fileSize;  // written sparse
        bool validates;
        bool loads;
    };
    const uint64_t base = keys::kKeyBlockSize;
    // The rows sit on both sides of each limit: 100 and 101 macros, the largest string area and
    // one two bytes larger. In the 4 GiB row, 0xFFFFFFF0 + 32832 does not fit 32 bits and would
    // wrap to 32816, less than the file's real size, so a check on a 32-bit sum could be fooled.
    const std::vector<Case> cases = {
        {"100 macros, the most there can be", 100, 0, base + 100 * keys::kMacroRecordSize, true,
         true},
        {"101 macros, all of them there", 101, 0, base + 101 * keys::kMacroRecordSize, false,
         false},
        {"the largest string area there can be", 0, kMaxTextBytes, base + kMaxTextBytes, true,
         true},
        {"a string area two bytes larger, all of it there", 0, kMaxTextBytes + 2,
         base + kMaxTextBytes + 2, false, false},
        {"4 GiB of text announced", 0, 0xFFFFFFF0u, base + 64, false, false},
        {"a small header in a file larger than any profile file", 0, 0, kMaxProfileFileSize + 1,
         false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.file("big" + std::to_string(n++) + ".qmp");
        writeFile(path, validHeaderFile(c.macros, c.textBytes, keys::kKeyBlockSize));
        // Growing the file this way adds a tail that reads as zeros without writing it, so even
        // the largest rows cost little time and disk space.
        std::filesystem::resize_file(path, c.fileSize);
        prompt.messages.clear();
        EXPECT_EQ(validate(path), c.validates ? 1 : 0);
        EXPECT_EQ(prompt.messages.size(), c.validates ? 0u : 1u) << "the format message";
        EXPECT_EQ(loadProfileFile(doc, path), c.loads ? 1 : 0);
    }
}

// The limit includes the terminator: kMaxTextUnits - 1 characters load in full, while one more
// gives an empty text and not a shortened one.
TEST_F(ProfileFileTest, ATextLongerThanAnyRealOneLoadsAsNoText) {
    for (size_t units : {kMaxTextUnits - 1, kMaxTextUnits}) {
        SCOPED_TRACE(units);
        // The extra unit stays zero and is the terminator, so the longer text is refused for its
        // length and not for a missing end.
        Bytes area((units + 1) * 2, 0);
        for (size_t i = 0; i < units; ++i) {
            area[2 * i] = 'x';
        }
        Bytes file = validHeaderFile(0, static_cast<uint32_t>(area.size()), keys::kKeyBlockSize);
        // Turns entry 0 into a text entry in place; its value remains 0, the start of the area.
        // The checksum does not cover the entries, so the file still validates without a new
        // stamp.
        wire::putU16(&file[64], keys::kTypeTextBlock);
        file.insert(file.end(), area.begin(), area.end());
        const std::string path = folder.file("long.qmp");
        writeFile(path, file);
        // Validation accepts both lengths. Dropping the overlong text is left to the loader.
        ASSERT_EQ(validate(path), kDone);
        ASSERT_EQ(loadProfileFile(doc, path), kDone);
        std::lock_guard lock(doc.masterLock());
        EXPECT_EQ(doc.master().texts.text(0).size(), units < kMaxTextUnits ? units : 0u);
    }
}

// A FIFO, a folder, a link to /dev/zero or a file far too large in place of
// a profile file: refused at once, with the format message where a file is
// validated. A save to the per-user file goes neither into a FIFO nor a folder
// nor through a link; an oversized regular file, the program's own cache gone
// wrong, is replaced by the document.
TEST_F(ProfileFileTest, HostileFilesAreRefusedAtOnce) {
    for (test::Hostile kind : test::allHostileKinds()) {
        SCOPED_TRACE(test::hostileName(kind));
        const std::string path = folder.file("hostile.qmp");
        test::plantHostile(kind, path, kMaxProfileFileSize + 1);
        // symlink_status looks at the link itself and not at its target, so the comparison after
        // the save shows whether a planted link was replaced.
        const auto type = std::filesystem::symlink_status(path).type();
        prompt.messages.clear();
        // -1 is none of the expected results, so a call that did not run cannot pass for a
        // refusal.
        int valid = -1;
        int loaded = -1;
        int saved = -1;
        // Opening a FIFO can block and /dev/zero has no end, so the calls run under a time limit:
        // a regression fails the test instead of hanging it.
        ASSERT_TRUE(test::finishesWithin(
            [&] {
                valid = validate(path);
                loaded = loadProfileFile(doc, path);
                saved = saveProfileFile(doc, path, true);
            },
            std::chrono::seconds(20), path));
        EXPECT_EQ(valid, 0);
        // The one message comes from validate; loading and saving are not given the prompt.
        EXPECT_EQ(prompt.messages.size(), 1u);
        EXPECT_EQ(loaded, 0);
        if (kind == test::Hostile::Oversized) {
            EXPECT_EQ(saved, 1);
            // The loads were refused, so the document is still blank and the saved file is a bare
            // key block.
            EXPECT_EQ(std::filesystem::file_size(path), keys::kKeyBlockSize);
        } else {
            EXPECT_EQ(saved, 0) << "not a regular file: there is no per-user file to save";
            EXPECT_EQ(std::filesystem::symlink_status(path).type(), type);
        }
    }
}

// The per-user file never follows a link; a backup to a shared folder follows
// only a link the kernel would follow, and a refusal is reported.
TEST_F(ProfileFileTest, SavesFollowLinksOnlyAsTheirRuleSays) {
    std::vector<std::string> reported;
    // The earlier reporter is kept and put back at the end, because this one refers to a vector
    // that goes away with the test.
    platform::FileProblemReporter previous = platform::setFileProblemReporter(
        [&](const std::string& text) { reported.push_back(text); });
    writeFile(folder.file("notes.txt"), Bytes{'n'});
    std::filesystem::create_symlink(folder.file("notes.txt"), folder.file("$Profile0"));
    EXPECT_EQ(saveProfileFile(doc, folder.file("$Profile0"), true), kDone);
    // The save puts a regular file in place of the link, and notes.txt keeps its one byte.
    EXPECT_FALSE(std::filesystem::is_symlink(folder.file("$Profile0")));
    EXPECT_EQ(readFile(folder.file("notes.txt")), Bytes{'n'});

    if (::geteuid() == 0) {
        const std::string shared = folder.file("tmp");
        std::filesystem::create_directory(shared);
        // The mode is set separately because the process umask can remove bits at creation. In a
        // sticky, world-writable folder, Linux with protected links refuses to follow a link owned
        // by neither the caller nor the folder's owner.
        ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
        const std::string planted = shared + "/kb-backup.qmp";
        std::filesystem::create_symlink(folder.file("notes.txt"), planted);
        // lchown changes the owner of the link itself; chown would follow it and change notes.txt.
        ASSERT_EQ(::lchown(planted.c_str(), 4242, -1), 0);
        EXPECT_EQ(exportProfileFile(doc, true, planted), kNotDone);
        EXPECT_EQ(writeBlankProfileFile(planted, 0), kNotDone);
        EXPECT_EQ(readFile(folder.file("notes.txt")), Bytes{'n'});
        // The two reports belong to the two refused writes, so the successful save through
        // $Profile0 above reported nothing.
        ASSERT_EQ(reported.size(), 2u) << "each refused save is reported";
        EXPECT_NE(reported[0].find("belongs to another user"), std::string::npos) << reported[0];
    } else {
        std::cout << "[ SKIPPED  ] the shared-folder rows need root to own a link as another "
                     "user\n";
    }
    platform::setFileProblemReporter(previous);
}

TEST_F(ProfileFileTest, AFullDiskIsReportedAndTheOldFileStays) {
    // The new copy is written beside the old file before replacing it, so both need room at once:
    // 2 * 32832 = 65664 bytes, more than 64 * 1024 = 65536. The first export fits and the second
    // write does not.
    test::SmallDisk disk(64);
    if (!disk.available()) {
        GTEST_SKIP() << disk.whyNot() << " (the injected failures above cover the same path)";
    }
    std::vector<std::string> reported;
    platform::FileProblemReporter previous = platform::setFileProblemReporter(
        [&](const std::string& text) { reported.push_back(text); });
    const std::string path = disk.path() + "/$Profile0";
    ASSERT_EQ(exportProfileFile(doc, true, path), kDone);  // 33 kB of 64
    const Bytes before = readFile(path);
    {
        std::lock_guard lock(doc.masterLock());
        // The document must differ from the file on disk; otherwise the comparison after the
        // failed save could not tell the old contents from the new.
        doc.master().keyBlock->setEntry(0, 4, {keys::kTypeDisabled, 0, 0, 0, 0});
    }
    EXPECT_EQ(saveProfileFile(doc, path, true), kSaveFailed) << "no room for the new copy";
    EXPECT_EQ(readFile(path), before);
    ASSERT_FALSE(reported.empty());
    EXPECT_NE(reported.back().find("No space left on device"), std::string::npos);
    platform::setFileProblemReporter(previous);
}

}  // namespace
}  // namespace qm::config

namespace qm::config {
namespace {

// Fills the macro list to its limits and checks that file size, validation and loading still
// agree. Names, delays, keys and text lengths vary, so a shifted record or string shows up as a
// difference.
TEST(LargestDocument, HundredMacrosOfFourThousandEventsRoundTrip) {
    config_test::TempFolder folder;
    ConfigDocument doc;
    {
        std::lock_guard lock(doc.masterLock());
        for (int i = 0; i < keys::kMaxMacroCount; ++i) {
            macros::MacroRecord m;
            // Ids run backwards from 100 to 1, so id 1 sits at index 99 and a lookup by position
            // would fail the check further down.
            m.setId(static_cast<uint16_t>(keys::kMaxMacroCount - i));
            m.setName(std::u16string(macros::MacroRecord::kMaxNameChars,
                                     static_cast<char16_t>(u'a' + i % 26)));
            m.setCycles(static_cast<uint8_t>(i + 1));
            for (int j = 0; j < macros::MacroRecord::kMaxEvents; ++j) {
                // The largest delay is 3999 * 10 = 39990, so the remainder does not change a value
                // here. Key codes cycle through 1 to 0x58.
                m.appendEvent({static_cast<uint32_t>((j * 10) % 40010),
                               static_cast<keys::KeyCode>(1 + j % 0x58),
                               static_cast<uint16_t>(j % 2)});
            }
            doc.master().macros.push_back(m);
        }
        // Every seventh entry gets a text of g % 50 characters. As 7 and 50 share no factor, the
        // lengths pass through 0 to 49, including the empty text of entry 0.
        for (int g = 0; g < keys::kEntryCount; g += 7) {
            doc.master().keyBlock->setEntryAt(g, {keys::kTypeTextBlock, 0, 0, 0, 0});
            doc.master().texts.set(g, std::u16string(g % 50, u'x'));
        }
    }
    const std::string path = folder.file("largest.qmp");
    ASSERT_EQ(exportProfileFile(doc, true, path), kDone);
    const size_t expected =
        keys::kKeyBlockSize + 100 * keys::kMacroRecordSize + doc.master().textBytes();
    EXPECT_EQ(std::filesystem::file_size(path), expected);
    config_test::RecordingPrompt prompt;
    EXPECT_EQ(validateProfileFile(path, &prompt, config_test::fakeLanguage()), kDone);
    ConfigDocument loaded;
    ASSERT_EQ(loadProfileFile(loaded, path), kDone);
    ASSERT_EQ(loaded.master().macros.size(), 100u);
    for (int i = 0; i < keys::kMaxMacroCount; ++i) {
        // An assertion stops at the first macro that differs instead of reporting up to a hundred
        // of them.
        ASSERT_EQ(loaded.master().macros[i].bytes, doc.master().macros[i].bytes) << i;
    }
    EXPECT_EQ(loaded.master().textBytes(), doc.master().textBytes());
    for (int g = 0; g < keys::kEntryCount; g += 7) {
        ASSERT_EQ(loaded.master().texts.text(g), doc.master().texts.text(g)) << g;
    }
    EXPECT_EQ(loaded.macroIndexById(1, DocumentCopy::Master, true), 99);
    // Its macro area would need far more than any keyboard offers.
    auto sizes = macros::macroImageSizes(loaded.master().macros);
    // Without names this is a 16-byte header, 100 offsets of 2 bytes and 100 blocks of 4 + 4000 *
    // 4 bytes, 1600616 in total. The names add 100 * 249 UTF-16 characters, another 49800 bytes.
    EXPECT_EQ(sizes.withoutNames, 16u + 200 + 100 * (4 + 16000));
    EXPECT_EQ(sizes.withNames, sizes.withoutNames + 100 * 2 * 249);
}

}  // namespace
}  // namespace qm::config
