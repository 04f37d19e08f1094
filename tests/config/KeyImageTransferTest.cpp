// The apply sequence and the read-back, through the emulated keyboard of both models.
#include "config/KeyImageTransfer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "SimKeyboardFixture.h"
#include "config/ConfigActions.h"
#include "config/KeyboardReadBack.h"
#include "config/ProfileFile.h"
#include "macros/MacroAreaImage.h"
#include "wire/ByteOrder.h"
#include "wire/FrameLayout.h"

namespace qm::config {
namespace {

using config_test::SimKeyboardFixture;
using sim::Memory;

// Runs each test once per keyboard variant. GoogleTest builds a new fixture object for every test,
// so the document, link, emulated keyboard, prompt and command log inside kb start afresh and no
// test sees another's macros or injected faults.
class TransferTest : public testing::TestWithParam<sim::Variant> {
  protected:
    SimKeyboardFixture kb{GetParam()};

    // A fatal failure in SetUp keeps the test body from running, so the tests may take a connected
    // keyboard for granted.
    void SetUp() override { ASSERT_TRUE(kb.connected); }

    // Changes the master copy only. The keyboard sees the entry once buildWorkingCopy runs. The
    // lock ends with the helper, so the apply never runs under it.
    void setEntry(int profile, keys::KeyCode key, keys::KeyEntry e) {
        std::lock_guard lock(kb.doc.masterLock());
        kb.doc.master().keyBlock->setEntry(profile, keys::keyIndexFromCode(key), e);
    }
    keys::KeyEntry entryOf(ConfigDocument& doc, int profile, keys::KeyCode key) {
        std::lock_guard lock(doc.masterLock());
        return doc.master().keyBlock->entry(profile, keys::keyIndexFromCode(key));
    }
    // The returned reference points into the master's list and is no longer covered by the lock;
    // the callers here ignore it.
    macros::MacroRecord& addMacro(uint16_t id, const std::u16string& name, int events) {
        std::lock_guard lock(kb.doc.masterLock());
        macros::MacroRecord m;
        m.setId(id);
        m.setName(name);
        m.setCycles(1);
        // Events alternate press and release of key 0x01E, starting with a press. With events = 3
        // the actions are 0, 1, 0, so event(1) is the release that the round trip test compares.
        for (int j = 0; j < events; ++j) {
            m.appendEvent({10, 0x01E, static_cast<uint16_t>(j % 2)});
        }
        kb.doc.master().macros.push_back(m);
        return kb.doc.master().macros.back();
    }
    // Counts frames, not transfers: an image that needs several frames adds one for each. The log
    // runs on until clearLog, so clear it first when only the next apply should count.
    int count(uint8_t command) {
        int n = 0;
        for (uint8_t c : kb.commandsSent()) {
            n += c == command;
        }
        return n;
    }
};

// Every key function, applied to all profiles, read back and compared.
TEST_P(TransferTest, EveryKeyFunctionRoundTripsThroughTheKeyboard) {
    // Ids 5 and 9 differ from the list positions 1 and 2 on purpose, so an id sent in place of a
    // position would show up.
    addMacro(5, u"first", 2);
    addMacro(9, u"second", 3);
    // The two entries differ where the three-byte form in the keyboard can't hold everything the
    // document knows.
    struct Case {
        keys::KeyCode key;
        keys::KeyEntry set;
        keys::KeyEntry readBack;
    };
    // Four rows lose something on the way. Run program is sent as the key's default entry and
    // returns as default. A text block is sent as zeros and returns as disabled. Key 0x15E has no
    // keyboard usage, is sent with usage 0 and returns as disabled. Play macro with id 9 is sent
    // as position 1 counted from 0 and returns as value 2 counted from 1, without its aux value.
    const Case cases[] = {
        {0x01E, {keys::kTypeDisabled, 0, 0, 0, 0}, {keys::kTypeDisabled, 0, 0, 0, 0}},
        {0x030, {keys::kTypeSingleKey, 0, 0x02E, 0, 0}, {keys::kTypeSingleKey, 0, 0x02E, 0, 0}},
        {0x02E, {keys::kTypeSingleKey, 0, 0x138, 0, 0}, {keys::kTypeSingleKey, 0, 0x138, 0, 0}},
        {0x020, {keys::kTypeSingleKey, 0, 0x172, 0, 0}, {keys::kTypeSingleKey, 0, 0x172, 0, 0}},
        {0x012, {keys::kTypeSingleKey, 0, 0x162, 0, 0}, {keys::kTypeSingleKey, 0, 0x162, 0, 0}},
        {0x021, {keys::kTypeRunProgram, 0, 0, 0, 0}, {keys::kTypeDefault, 0, 0, 0, 0}},
        {0x022, {keys::kTypePlayMacro, 1, 9, 0, 0}, {keys::kTypePlayMacro, 0, 2, 0, 0}},
        {0x023, {keys::kTypeStopMacro, 0, 0, 0, 0}, {keys::kTypeStopMacro, 0, 0, 0, 0}},
        {0x017, {keys::kTypeTextBlock, 0, 0, 0, 0}, {keys::kTypeDisabled, 0, 0, 0, 0}},
        {0x024, {keys::kTypeMultimedia, 0, 17, 0, 0}, {keys::kTypeMultimedia, 0, 17, 0, 0}},
        {0x025,
         {keys::kTypeKeyboardFunction, 0, 10, 0, 0},
         {keys::kTypeKeyboardFunction, 0, 10, 0, 0}},
        {0x026, {keys::kTypeDefault, 0, 0, 0, 0}, {keys::kTypeDefault, 0, 0, 0, 0}},
        {0x032, {keys::kTypeSingleKey, 0, 0x15E, 0, 0}, {keys::kTypeDisabled, 0, 0, 0, 0}},
    };
    for (int p = 0; p < 3; ++p) {
        for (const Case& c : cases) {
            setEntry(p, c.key, c.set);
        }
    }
    // Gives the master a text, so that the check for zero text bytes at the end has something to
    // catch.
    kb.doc.setEntryText(keys::globalEntryNumber(0, 0x21), u"/usr/bin/true");
    // With true all three key maps are sent. With false a single one goes out, unless
    // RebuildAllProfiles is set.
    ASSERT_EQ(buildWorkingCopy(kb.session, true), kDone);
    EXPECT_TRUE(kb.prompt.topmost.empty());

    const std::string path = kb.folder.file("readback.qmp");
    ASSERT_EQ(readKeyboardIntoFile(kb.session, path), kDone);
    EXPECT_EQ(validateProfileFile(path, &kb.prompt, kb.session.text), kDone);
    // A separate document makes sure the compared entries come from the file and not from the
    // master that was just applied.
    ConfigDocument back;
    ASSERT_EQ(loadProfileFile(back, path), kDone);
    for (int p = 0; p < 3; ++p) {
        for (const Case& c : cases) {
            EXPECT_EQ(entryOf(back, p, c.key), c.readBack)
                << "profile " << p << " key " << std::hex << c.key;
        }
    }
    ASSERT_EQ(back.master().macros.size(), 2u);
    // Read-back numbers the macros by their order in the keyboard, so ids 5 and 9 return as 1 and
    // 2. This is what keeps the play macro value 2 pointing at "second".
    EXPECT_EQ(back.master().macros[0].id(), 1);
    EXPECT_EQ(back.master().macros[1].id(), 2);
    EXPECT_EQ(back.master().macros[1].name(), u"second");
    EXPECT_EQ(back.master().macros[1].eventCount(), 3);
    EXPECT_EQ(back.master().macros[1].event(1), (macros::MacroEvent{10, 0x01E, macros::kRelease}));
    // Texts stay on the computer.
    EXPECT_EQ(back.master().textBytes(), 0u);
}

TEST_P(TransferTest, SentImagesAreTheDefaultImageWithTheEncodedPositions) {
    setEntry(1, 0x01E, {keys::kTypeSingleKey, 0, 0x030, 0, 0});
    setEntry(1, 0x02A, {keys::kTypeMultimedia, 0, 7, 0, 0});
    // Drops earlier traffic, so the order check at the end sees this apply alone.
    kb.keyboard->clearLog();
    ASSERT_EQ(buildWorkingCopy(kb.session, true), kDone);
    // The expectation starts from the link's default image, not from the factory memory, so the
    // copied entry at position 99 is expected in each key map too.
    const auto defaults = kb.link.defaultKeyMatrixImage();
    const size_t size = kb.model().imageSize;
    for (int p = 0; p < 3; ++p) {
        std::vector<uint8_t> expected(defaults.begin(), defaults.begin() + size);
        // Only profile 1 was changed. Profiles 0 and 2 must equal the default image byte for byte,
        // which also shows that assignments don't leak between profiles.
        if (p == 1) {
            keys::setImageEntry(expected.data(), kb.positionOf(0x01E), {2, 2, 0x05});
            keys::setImageEntry(expected.data(), kb.positionOf(0x02A), {3, 0xE2, 0x00});
        }
        EXPECT_EQ(kb.keymap(p), expected) << "profile " << p;
    }
    // The default image now carries entry 106 at position 99.
    EXPECT_EQ(keys::imageEntryAt(defaults.data(), 99), keys::imageEntryAt(defaults.data(), 106));
    // Model B: bytes from 3 x 128 = 384 up are sent as the factory image has them.
    if (GetParam() == sim::Variant::B) {
        auto factory = kb.memory(Memory::DefaultKeymap);
        auto sent = kb.keymap(2);
        EXPECT_EQ(std::vector<uint8_t>(sent.begin() + 384, sent.end()),
                  std::vector<uint8_t>(factory.begin() + 384, factory.end()));
    }
    // The order of the sequence: begin, macro area, three key maps, end.
    std::vector<uint8_t> order;
    // Long transfers repeat their command for every frame, so runs of the same command are folded
    // into one. The three key maps follow each other directly and therefore show up as a single
    // WriteKeymap; anything sent between them would split the run.
    for (uint8_t c : kb.commandsSent()) {
        if (order.empty() || order.back() != c) {
            order.push_back(c);
        }
    }
    EXPECT_EQ(order, (std::vector<uint8_t>{wire::cmd::Begin, wire::cmd::WriteMacros,
                                           wire::cmd::WriteKeymap, wire::cmd::End}));
}

TEST_P(TransferTest, GKeyPositionTakesTheGKeyEntry) {
    const int position = kb.positionOf(keys::gKeyCode(3));
    // The position is used as an index into the image below, so a negative one has to stop the
    // test here.
    ASSERT_GE(position, 0);
    // 0x0303 is the aux code of G3, which the G-key slot carries beside the assignment. The image
    // has no room for it: only multimedia value 7 is sent, as 3, 0xE2, 0x00.
    setEntry(2, keys::gKeyCode(3), {keys::kTypeMultimedia, 0x0303, 7, 0, 0});
    ASSERT_EQ(buildWorkingCopy(kb.session, true), kDone);
    EXPECT_EQ(keys::imageEntryAt(kb.keymap(2).data(), position),
              (keys::KeyMatrixEntry{3, 0xE2, 0x00}));
}

TEST_P(TransferTest, MacroAreaExactlyAtCapacityIsAcceptedOneByteMoreIsNot) {
    const size_t capacity = kb.model().macroCapacity();
    // Two macros, the first named: minimal size 16 + 2 * 2 + (4 + 4m1) + (4 + 4m2) = capacity.
    const int events = static_cast<int>((capacity - 28) / 4);
    ASSERT_EQ(28 + 4 * static_cast<size_t>(events), capacity);
    // One record holds at most kMaxEvents events, so the rest goes into the second macro.
    const int first = std::min(events, macros::MacroRecord::kMaxEvents);
    addMacro(1, u"named", first);
    addMacro(2, u"", events - first);
    // The name "named" would need 10 more bytes, two per character, in an area that is already
    // full. The apply therefore leaves the names out, warns and still succeeds.
    ASSERT_EQ(buildWorkingCopy(kb.session, false), kDone);
    EXPECT_EQ(kb.prompt.topmost, std::vector<std::string>{"<EXTRA_PROFILE_SPACE_TIGHT>"});
    auto area = kb.memory(Memory::Macros);
    // The header holds little-endian 16-bit values: the mark at 0, the used length at 2, the macro
    // count at 4 and at 6 whether names are included.
    EXPECT_EQ(wire::getU16(&area[0]), 0x55AA);
    EXPECT_EQ(wire::getU16(&area[2]), capacity);
    EXPECT_EQ(wire::getU16(&area[4]), 2);
    EXPECT_EQ(wire::getU16(&area[6]), 0);  // names left out

    // One byte less room: refused before anything is sent.
    kb.prompt.topmost.clear();
    kb.keyboard->clearLog();
    // Now even the form without names is one byte too long, and nothing is left to drop.
    kb.link.setMacroCapacity(static_cast<int>(capacity - 1));
    EXPECT_EQ(buildWorkingCopy(kb.session, false), kNotDone);
    EXPECT_EQ(kb.prompt.topmost, std::vector<std::string>{"<EXTRA_MACRO_TOO_LONG>"});
    // Not even Begin may go out, so a refused apply leaves the keyboard as it was.
    EXPECT_TRUE(kb.keyboard->framesReceived().empty());
}

TEST_P(TransferTest, NamesGoAlongWhenTheyFit) {
    addMacro(1, u"ab", 2);
    // Header 16, one offset 2, macro head 4, two events of 4 bytes each, and two name characters
    // of 2 bytes each: 34 bytes.
    const size_t full = 16 + 2 + 4 + 8 + 4;
    kb.link.setMacroCapacity(static_cast<int>(full));
    ASSERT_EQ(buildWorkingCopy(kb.session, true), kDone);
    EXPECT_TRUE(kb.prompt.topmost.empty());
    auto area = kb.memory(Memory::Macros);
    // The offset 18 points just past the header and the one-entry offset table, 16 + 2. The two
    // events differ only in bit 0x80 of their second byte, set for the press (0xA0) and clear for
    // the release (0x20). The name follows the events.
    EXPECT_EQ(std::vector<uint8_t>(area.begin(), area.begin() + full),
              (std::vector<uint8_t>{0xAA, 0x55, full, 0,    1,    0,    1,   0, 0,   0, 0,    0,
                                    0,    0,    0,    0,    18,   0,    2,   0, 1,   2, 0x01, 0xA0,
                                    0x02, 0x04, 0x01, 0x20, 0x02, 0x04, 'a', 0, 'b', 0}));
    // With room for 33 bytes the 34 no longer fit, but the 30 without the name do, so the apply
    // succeeds with the warning.
    kb.link.setMacroCapacity(static_cast<int>(full - 1));
    ASSERT_EQ(buildWorkingCopy(kb.session, true), kDone);
    EXPECT_EQ(kb.prompt.topmost, std::vector<std::string>{"<EXTRA_PROFILE_SPACE_TIGHT>"});
}

TEST_P(TransferTest, RebuildAllProfilesWritesThreeImagesOnce) {
    kb.doc.RebuildAllProfiles = true;
    ASSERT_EQ(buildWorkingCopy(kb.session, false), kDone);
    // Rounds up to whole frames of 56 bytes: 56 bytes need one frame, 57 need two.
    const int framesPerImage = static_cast<int>((kb.model().imageSize + 55) / 56);
    // The flag overrides the false argument for this one apply. Success clears it, and the second
    // apply is back to one image.
    EXPECT_EQ(count(wire::cmd::WriteKeymap), 3 * framesPerImage);
    EXPECT_FALSE(kb.doc.RebuildAllProfiles);
    kb.keyboard->clearLog();
    ASSERT_EQ(buildWorkingCopy(kb.session, false), kDone);
    EXPECT_EQ(count(wire::cmd::WriteKeymap), framesPerImage);
}

TEST_P(TransferTest, PlayMacroFollowsPositionsAfterADeletion) {
    addMacro(1, u"a", 1);
    addMacro(2, u"b", 1);
    addMacro(3, u"c", 1);
    setEntry(0, 0x01E, {keys::kTypePlayMacro, 1, 3, 0, 0});
    setEntry(0, 0x030, {keys::kTypePlayMacro, 1, 2, 0, 0});
    {
        // The lock lives in its own block so that it is released before buildWorkingCopy is
        // called.
        std::lock_guard lock(kb.doc.masterLock());
        auto& list = kb.doc.master().macros;
        list.erase(list.begin() + 1);  // macro id 2 deleted
    }
    ASSERT_EQ(buildWorkingCopy(kb.session, true), kDone);
    auto image = kb.keymap(0);
    // The list now holds ids 1 and 3, so id 3 has moved from position 2 to position 1, counted
    // from 0. The entry itself still names id 3; the position is looked up at apply time. Id 2 is
    // gone and is sent as 0.
    EXPECT_EQ(keys::imageEntryAt(image.data(), kb.positionOf(0x01E)),
              (keys::KeyMatrixEntry{5, 1, 1}));
    EXPECT_EQ(keys::imageEntryAt(image.data(), kb.positionOf(0x030)),
              (keys::KeyMatrixEntry{5, 1, 0}));
}

TEST_P(TransferTest, AFailedPartOfTheSequenceIsAFailure) {
    // Refusing the macro area must not cut the sequence short: the later steps still run and only
    // the result reports the failure.
    kb.keyboard->rejectCommand(wire::cmd::WriteMacros, 255);
    EXPECT_EQ(buildWorkingCopy(kb.session, true), kNotDone);
    // The bracket is still closed and the key maps still sent.
    EXPECT_GT(count(wire::cmd::WriteKeymap), 0);
    EXPECT_EQ(kb.commandsSent().back(), wire::cmd::End);
    // Without this the macro area would still be refused, and the second half could not show that
    // a key map failure alone is enough.
    kb.keyboard->clearFaults();
    kb.doc.RebuildAllProfiles = true;
    kb.keyboard->rejectCommand(wire::cmd::WriteKeymap, 254);
    EXPECT_EQ(buildWorkingCopy(kb.session, false), kNotDone);
    EXPECT_TRUE(kb.doc.RebuildAllProfiles);  // still owed to the keyboard
}

TEST_P(TransferTest, ReadBackOfAnUntouchedKeyboardIsAllDefault) {
    const std::string path = kb.folder.file("fresh.qmp");
    ASSERT_EQ(readKeyboardIntoFile(kb.session, path), kDone);
    auto file = config_test::readFile(path);
    // The size is asserted before the copy below, which writes as many bytes as the file has into
    // a fixed block.
    ASSERT_EQ(file.size(), keys::kKeyBlockSize);  // erased macro memory: no macros
    keys::KeyBlock block;
    std::copy(file.begin(), file.end(), block.bytes.begin());
    for (int p = 0; p < keys::kProfileTables; ++p) {
        for (int s = 0; s < 512; ++s) {
            EXPECT_EQ(block.entry(p, s).type, keys::kTypeDefault);
            // The first three tables carry the G-key codes in aux even when nothing is assigned,
            // such as 0x0303 in slot 258. In the tables after them aux stays 0.
            EXPECT_EQ(block.entry(p, s).aux, p < 3 ? keys::gKeyAuxCode(s) : 0);
        }
    }
}

TEST_P(TransferTest, MacroAreaWithMoreThanAHundredMacrosIsCut) {
    // A keyboard whose macro area claims 300 macros: the file keeps the format's 100.
    std::vector<uint8_t> area(16 + 2 * 300 + 4 * 300, 0);
    wire::putU16(&area[0], 0x55AA);
    wire::putU16(&area[2], static_cast<uint16_t>(area.size()));
    wire::putU16(&area[4], 300);
    for (int i = 0; i < 300; ++i) {
        // Macro i starts at 616 + 4i. The last one starts at 1812 and ends exactly at the stated
        // length of 1816.
        wire::putU16(&area[16 + 2 * i], static_cast<uint16_t>(16 + 600 + 4 * i));
        area[16 + 600 + 4 * i + 2] = 1;
    }
    // Writes straight into the emulated memory, because the document side is not meant to produce
    // such an area.
    kb.keyboard->withFirmware([&](sim::KeyboardFirmware& fw) { fw.poke(Memory::Macros, 0, area); });
    const std::string path = kb.folder.file("many.qmp");
    ASSERT_EQ(readKeyboardIntoFile(kb.session, path), kDone);
    EXPECT_EQ(validateProfileFile(path, &kb.prompt, kb.session.text), kDone);
    EXPECT_EQ(config_test::readFile(path).size(),
              keys::kKeyBlockSize + 100 * keys::kMacroRecordSize);
}

TEST_P(TransferTest, MacroAreaLongerThanTheMemoryIsReadAsFarAsItGoes) {
    addMacro(1, u"kept", 3);
    ASSERT_EQ(buildWorkingCopy(kb.session, true), kDone);
    kb.keyboard->withFirmware([](sim::KeyboardFirmware& fw) {
        // Overwrites the length field at offset 2 with 65535. Offsets and macro data stay intact,
        // so the macro can still be read once the length is limited to the real memory.
        fw.poke(Memory::Macros, 2, {0xFF, 0xFF});
    });
    const std::string path = kb.folder.file("long.qmp");
    ASSERT_EQ(readKeyboardIntoFile(kb.session, path), kDone);
    ConfigDocument back;
    ASSERT_EQ(loadProfileFile(back, path), kDone);
    ASSERT_EQ(back.master().macros.size(), 1u);
    EXPECT_EQ(back.master().macros[0].name(), u"kept");
    EXPECT_EQ(back.master().macros[0].eventCount(), 3);
}

TEST_P(TransferTest, ReloadFromKeyboardLoadsOrFallsBackToABlankMaster) {
    setEntry(0, 0x01E, {keys::kTypeDisabled, 0, 0, 0, 0});
    ASSERT_EQ(buildWorkingCopy(kb.session, true), kDone);
    // Set beforehand so that the reload can be seen to clear it. The second argument decides this:
    // false clears the pending apply state, true keeps it.
    kb.window.apply = true;
    EXPECT_EQ(reloadFromKeyboard(kb.session, false), kDone);
    EXPECT_EQ(entryOf(kb.doc, 0, 0x01E).type, keys::kTypeDisabled);
    EXPECT_FALSE(kb.window.apply);
    EXPECT_EQ(kb.window.refreshed, std::vector<int>{0});

    kb.keyboard->unplug();
    // With no known active profile there is no view to refresh, so the list below still holds just
    // the 0 from the first reload.
    kb.link.setActiveProfileCache(-1);
    kb.window.apply = true;
    EXPECT_EQ(reloadFromKeyboard(kb.session, true), kNotDone);
    // The failed reload doesn't keep the old content: the disabled key is back to default. The
    // magic check shows that the blank master is still a well-formed key block.
    EXPECT_EQ(entryOf(kb.doc, 0, 0x01E).type, keys::kTypeDefault);
    EXPECT_EQ(kb.doc.master().keyBlock->magic(), keys::kKeyBlockMagic);
    EXPECT_TRUE(kb.window.apply);                         // kept as asked
    EXPECT_EQ(kb.window.refreshed, std::vector<int>{0});  // unknown profile: no refresh
}

INSTANTIATE_TEST_SUITE_P(BothModels, TransferTest,
                         testing::Values(sim::Variant::A, sim::Variant::B), [](const auto& param) {
                             // The returned text becomes the end of the test name, so a failure
                             // shows at once which model it belongs to.
                             return param.param == sim::Variant::A ? "A" : "B";
                         });

}  // namespace
}  // namespace qm::config
