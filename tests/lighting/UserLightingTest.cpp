/*
 * Runs the user-defined lighting modes against an emulated keyboard and real files in a test
 * folder. A test writes a profile's colour file, loads it through UserLighting, changes something,
 * and then compares up to four places: the file text, the colour table in memory, the on-screen
 * overlays and the frames the keyboard received. Loading comes before painting or recolouring,
 * since those act on the loaded mode, tool and colours. The last test stands apart and compares
 * the number scanner with sscanf.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "lighting/ColourText.h"
#include "lighting/UserLighting.h"
#include "platform/HostileFiles.h"
#include "platform/IniFile.h"
#include "tests/lighting/LightingSimSupport.h"

namespace qm::lighting {
namespace {

using testing::bracket;
using testing::writeKeyColours;

constexpr int kA = 1058;  // slot 64
constexpr int kEsc = 1022;

// Binary mode keeps CRLF and a byte order mark as they are, so tests can compare files byte for
// byte.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void writeAll(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The base class supplies the folder, state, port, link and emulated keyboard. User files belong
// to a profile, and each holds up to three modes in the sections Mode0 to Mode2.
class UserLightingTest : public testing::LightingOnSim {
  protected:
    std::string userFile(int p) const { return userFileName(folder.path(), p); }
    std::string templateFile() const { return folder / "UserDengColor_3.userd"; }

    // Must stay declared before user, because members are built in declaration order and user's
    // constructor takes params.
    LightingParams params{state, port, folder / "wskb.ini"};
    UserLighting user{params, port, folder.path(), folder / "UserDengColor_3.userd"};
    testing::RecordingOverlays overlays;
};

TEST_F(UserLightingTest, KeyEntriesLoadWithTheirFollowFlags) {
    // A key entry is slot=red,green,blue,follow. Here jcolor is the base colour and color the
    // paint colour.
    writeAll(userFile(0),
             "[PRESENTMODE]\nmode=1\n[Mode1]\ntool=1\njcolor=1,2,3\ncolor=4,5,6\n"
             "64=0,128,255,1\n0=10,20,30,7\n110=1,1,1,0\n65=300,-4,9,0\n");
    user.loadUserMode(false);
    EXPECT_EQ(user.userModeIndex(), 1);
    EXPECT_EQ(user.tool(), 1);
    EXPECT_EQ(user.baseColour(), rgb(1, 2, 3));
    EXPECT_EQ(user.paintColour(), rgb(4, 5, 6));
    EXPECT_EQ(user.table().colour(0, 64), rgb(0, 128, 255));
    EXPECT_TRUE(user.follows(0, kA));
    EXPECT_EQ(user.table().colour(0, 0), rgb(10, 20, 30));
    // The stored flag is 7: a non-zero value other than 1 counts as following too.
    EXPECT_TRUE(user.follows(0, kEsc));
    EXPECT_EQ(user.table().colour(0, 110), rgb(1, 1, 1));
    EXPECT_FALSE(user.follows(0, kFnButton));
    EXPECT_EQ(user.table().colour(0, 65), rgb(255, 0, 9));  // S: clamped to a byte
    // A key without an entry is red and follows the base colour.
    EXPECT_EQ(user.table().colour(0, 66), rgb(255, 0, 0));
    EXPECT_TRUE(user.follows(0, 1060));
    // Loading with false fills the table without sending anything to the keyboard.
    EXPECT_TRUE(frames().empty());
}

TEST_F(UserLightingTest, MissingFileGivesTheDefaults) {
    user.fillModeList();
    user.loadUserMode(false);
    EXPECT_EQ(user.modeNames(), (std::vector<std::string>{"0", "0", "0"}));
    EXPECT_EQ(user.userModeIndex(), 0);
    EXPECT_EQ(user.tool(), 0);
    EXPECT_EQ(user.baseColour(), 0u);
    EXPECT_EQ(user.table().colour(0, 64), rgb(255, 0, 0));
    // Reading must not create the file as a side effect.
    EXPECT_FALSE(std::filesystem::exists(userFile(0)));
}

// A colour file that is a FIFO, a folder, a link to /dev/zero or far too large
// reads as missing, at once, and nothing the user does writes over it; a
// link in the per-user folder is replaced, never followed.
TEST_F(UserLightingTest, HostileUserFilesGiveTheDefaultsAndAreNeverWrittenOver) {
    for (qm::test::Hostile kind : qm::test::allHostileKinds()) {
        SCOPED_TRACE(qm::test::hostileName(kind));
        qm::test::plantHostile(kind, userFile(0), kUserFileLimit + 1);
        // symlink_status looks at the entry itself and not at a link's target, so the comparison
        // after the edits notices a link that was replaced by a file.
        const auto type = std::filesystem::symlink_status(userFile(0)).type();
        // Opening a FIFO for reading can block until a writer appears, so the calls run under a
        // time limit and a hang becomes a test failure.
        ASSERT_TRUE(qm::test::finishesWithin(
            [&] {
                user.fillModeList();
                user.loadUserMode(false);
                user.renameUserMode("Night");
                user.setPaintColour(rgb(1, 2, 3));
            },
            std::chrono::seconds(20), userFile(0)));
        EXPECT_EQ(user.modeNames(), (std::vector<std::string>{"0", "0", "0"}))
            << "defaults (the rename is kept in memory only)";
        EXPECT_EQ(user.table().colour(0, 64), rgb(255, 0, 0));
        EXPECT_EQ(std::filesystem::symlink_status(userFile(0)).type(), type);
    }
    // A link in the per-user folder is not followed by a save.
    std::filesystem::remove_all(userFile(0));
    writeAll(folder / "elsewhere", "[MODENAME]\n0=keep\n");
    std::filesystem::create_symlink(folder / "elsewhere", userFile(0));
    user.fillModeList();
    EXPECT_TRUE(user.renameUserMode("Night"));
    EXPECT_EQ(readAll(folder / "elsewhere"), "[MODENAME]\n0=keep\n");
    // The save put an ordinary file in the link's place, which is why the link's target above kept
    // its text.
    EXPECT_FALSE(std::filesystem::is_symlink(userFile(0)));
}

// Each chunk holds 18 keys of 3 bytes, 54 in all, so no key's colour is split over two frames.
TEST_F(UserLightingTest, LoadingSendsEightFramesOfEighteenKeys) {
    params.setCurrentProfile(1);
    writeAll(userFile(1), "[Mode0]\n0=1,2,3,0\n124=4,5,6,0\n");
    user.loadUserMode(true);
    std::vector<uint8_t> table(512, 0);
    for (const auto& k : kKeyButtonSlots) {
        // Known keys without an entry are red, so only the first byte of their triple is set.
        // Slots that belong to no key stay black.
        table[k.slot * 3] = 255;
    }
    table[110 * 3] = 255;  // Fn
    table[0] = 1, table[1] = 2, table[2] = 3;
    // Slot 124 starts at byte 124 x 3 = 372.
    table[372] = 4, table[373] = 5, table[374] = 6;
    std::vector<sim::Frame> expected;
    // Profile 1 starts at byte 512 of the colour memory. The last chunk, k = 7, starts at 512 +
    // 378 = 890 and ends before 944.
    for (int k = 0; k < 8; ++k) {
        std::vector<uint8_t> chunk(table.begin() + k * 54, table.begin() + k * 54 + 54);
        expected.push_back(writeKeyColours(512 + k * 54, chunk));
    }
    // bracket puts one frame before and one after the chunks, so a full send is 10 frames.
    EXPECT_EQ(frames(), bracket(expected));
    auto memory = keyboard->firmware().memory(sim::Memory::KeyColours);
    EXPECT_EQ(std::vector<uint8_t>(memory.begin() + 512, memory.begin() + 512 + 432),
              std::vector<uint8_t>(table.begin(), table.begin() + 432));
}

class UserLightingOnModelB : public UserLightingTest {
  protected:
    // Set in the constructor because GoogleTest runs it before SetUp, so the variant is known by
    // the time SetUp runs.
    UserLightingOnModelB() { variant = sim::Variant::B; }
};

TEST_F(UserLightingOnModelB, AlsoSendsEightFrames) {
    ASSERT_EQ(link.keyCount(), 128);
    user.loadUserMode(true);
    EXPECT_EQ(frames().size(), 10u);
    // Frame 0 is the opening one, so frame 8 carries the eighth chunk. In profile 0 it starts at 7
    // x 54 = 378, which is slot 126.
    EXPECT_EQ(frames()[8][5] | frames()[8][6] << 8, 126 * 3);
}

TEST_F(UserLightingTest, PaintingWithThePaintColourClearsTheFollowFlag) {
    params.setCurrentProfile(1);
    // tool=0 selects the paint colour and tool=1 the base colour.
    writeAll(userFile(1), "[PRESENTMODE]\nmode=2\n[Mode2]\ntool=0\ncolor=1,2,3\n");
    user.loadUserMode(false);
    keyboard->clearLog();
    ASSERT_TRUE(user.paintKey(kA, 20, &overlays));
    // Painting one key sends only its three bytes, here at 512 + 192 = 704, and not the whole
    // table.
    EXPECT_EQ(frames(), bracket({writeKeyColours(512 + 64 * 3, {1, 2, 3})}));
    EXPECT_EQ(overlays.overlays.at(kA), rgb(1, 2, 3));
    // The fourth number is the follow flag. Saving 0 keeps this key out of later base colour
    // changes.
    EXPECT_EQ(platform::IniFile(userFile(1)).getString("Mode2", "64", ""), "1,2,3,0");
    EXPECT_FALSE(user.follows(1, kA));
    EXPECT_EQ(user.table().colour(1, 64), rgb(1, 2, 3));
}

TEST_F(UserLightingTest, PaintingWithTheBaseColourSetsTheFollowFlag) {
    writeAll(userFile(0), "[Mode0]\ntool=1\njcolor=7,8,9\n110=0,0,0,0\n");
    user.loadUserMode(false);
    keyboard->clearLog();
    // The overlay pointer may be null, and the key is still painted, sent and saved. Fn is slot
    // 110, hence byte 330.
    ASSERT_TRUE(user.paintKey(kFnButton, 20, nullptr));
    EXPECT_EQ(frames(), bracket({writeKeyColours(330, {7, 8, 9})}));
    EXPECT_EQ(platform::IniFile(userFile(0)).getString("Mode0", "110", ""), "7,8,9,1");
    EXPECT_TRUE(user.follows(0, kFnButton));
}

TEST_F(UserLightingTest, PaintingChangesNothingOutsideModeTwentyOrWithAnUnknownTool) {
    writeAll(userFile(0), "[Mode0]\ntool=1\n");
    user.loadUserMode(false);
    keyboard->clearLog();
    // The second argument is the lighting mode, and painting is accepted in mode 20 only.
    EXPECT_FALSE(user.paintKey(kA, 5, &overlays));
    EXPECT_FALSE(user.paintKey(1000, 20, &overlays));  // G1
    EXPECT_FALSE(user.paintKey(1005, 20, &overlays));  // not a key button
    writeAll(userFile(0), "[Mode0]\ntool=2\n");
    user.loadUserMode(false);
    // Tool 2 is neither of the two known tools, so there is no colour to paint with and the file
    // keeps its text.
    EXPECT_FALSE(user.paintKey(kA, 20, &overlays));
    EXPECT_TRUE(frames().empty());
    EXPECT_TRUE(overlays.overlays.empty());
    EXPECT_EQ(readAll(userFile(0)), "[Mode0]\ntool=2\n");
}

TEST_F(UserLightingTest, BaseColourChangeRecoloursTheFollowersAndSendsTheTable) {
    writeAll(userFile(0), "[Mode0]\njcolor=1,1,1\n64=5,5,5,0\n");
    user.loadUserMode(false);
    keyboard->clearLog();
    ASSERT_TRUE(user.setBaseColour(rgb(0, 0, 200), &overlays));
    platform::IniFile file(userFile(0));
    EXPECT_EQ(file.getString("Mode0", "jcolor", ""), "0,0,200");
    EXPECT_EQ(file.getString("Mode0", "64", ""), "5,5,5,0");  // painted: stays
    // Esc had no entry before. The change writes one for each follower, with the new colour and
    // flag 1.
    EXPECT_EQ(file.getString("Mode0", "0", ""), "0,0,200,1");
    EXPECT_EQ(file.getString("Mode0", "110", ""), "0,0,200,1");
    // A painted key gets no overlay update, as its colour did not change.
    EXPECT_EQ(overlays.overlays.count(kA), 0u);
    EXPECT_EQ(overlays.overlays.at(kEsc), rgb(0, 0, 200));
    EXPECT_EQ(overlays.overlays.size(), 106u);  // 105 keys and Fn follow
    // The whole table goes out, eight chunks plus the two bracketing frames, although one key kept
    // its colour.
    ASSERT_EQ(frames().size(), 10u);
    auto memory = keyboard->firmware().memory(sim::Memory::KeyColours);
    EXPECT_EQ(memory[0], 0);
    EXPECT_EQ(memory[2], 200);
    EXPECT_EQ(memory[64 * 3], 5);
}

TEST_F(UserLightingTest, SameBaseColourWritesNothing) {
    writeAll(userFile(0), "[Mode0]\njcolor=1,2,3\n");
    user.loadUserMode(false);
    keyboard->clearLog();
    // False means that nothing changed, so neither the keyboard nor the file is touched.
    EXPECT_FALSE(user.setBaseColour(rgb(1, 2, 3), &overlays));
    EXPECT_TRUE(frames().empty());
    EXPECT_EQ(readAll(userFile(0)), "[Mode0]\njcolor=1,2,3\n");
}

TEST_F(UserLightingTest, RenameWritesOnlyThatName) {
    const std::string text =
        "[PRESENTMODE]\r\nmode=1\r\n[MODENAME]\r\n0=Red\r\n1=Blue\r\n2=Green\r\n";
    // mode=1 makes the second name the one to be renamed. The CRLF line ends and the other
    // sections must come through unchanged.
    writeAll(userFile(0), text);
    user.fillModeList();
    user.loadUserMode(false);
    ASSERT_TRUE(user.renameUserMode("Night"));
    EXPECT_EQ(readAll(userFile(0)),
              "[PRESENTMODE]\r\nmode=1\r\n[MODENAME]\r\n0=Red\r\n1=Night\r\n2=Green\r\n");
    EXPECT_EQ(user.modeNames(), (std::vector<std::string>{"Red", "Night", "Green"}));
    // Names are stored one to a line, so a line break inside a name would start a new line in the
    // file, and in the next case a new section. Both are refused before the list or the file
    // changes.
    EXPECT_FALSE(user.renameUserMode("two\nlines"));
    EXPECT_FALSE(user.renameUserMode("x\r[Mode1]"));
    EXPECT_EQ(user.modeNames()[1], "Night");
    EXPECT_EQ(platform::IniFile(userFile(0)).getString("MODENAME", "1", ""), "Night");
}

TEST_F(UserLightingTest, SelectingAUserModeRemembersItLoadsAndSends) {
    writeAll(userFile(0), "[PRESENTMODE]\nmode=0\n[Mode2]\n0=9,9,9,0\n");
    // No load is needed beforehand: selecting stores the mode number, loads that mode and sends
    // its table.
    user.selectUserMode(2, &overlays);
    EXPECT_EQ(platform::IniFile(userFile(0)).getString("PRESENTMODE", "mode", ""), "2");
    EXPECT_EQ(user.userModeIndex(), 2);
    EXPECT_EQ(overlays.overlays.at(kEsc), rgb(9, 9, 9));
    // A slot without a key of its own does not get the red default of ordinary keys, so the G
    // buttons show black.
    EXPECT_EQ(overlays.overlays.at(1000), rgb(0, 0, 0));  // G keys show slot 125
    EXPECT_EQ(frames().size(), 10u);
}

TEST_F(UserLightingTest, ToolAndColoursAreSavedToTheUserModesSection) {
    writeAll(userFile(0), "[PRESENTMODE]\nmode=1\n");
    user.loadUserMode(false);
    user.setTool(UserLighting::BaseColour);
    user.setPaintColour(rgb(4, 5, 6));
    platform::IniFile file(userFile(0));
    EXPECT_EQ(file.getString("Mode1", "tool", ""), "1");
    EXPECT_EQ(file.getString("Mode1", "color", ""), "4,5,6");
    // The base colour was never set, yet it is written out with its default of black.
    EXPECT_EQ(file.getString("Mode1", "jcolor", ""), "0,0,0");
}

TEST_F(UserLightingTest, TemplateIsCopiedByteForByte) {
    const std::string bytes = "\xEF\xBB\xBF[MODENAME]\r\n0=A\r\n1=B\r\n2=C\r\n[Mode0]\r\n";
    writeAll(templateFile(), bytes);
    // The old text is longer than the template, so a copy that failed to truncate the file would
    // leave a tail behind.
    writeAll(userFile(2), "[MODENAME]\n0=old name that is longer than the template\n");
    ASSERT_TRUE(user.installTemplate(2));
    EXPECT_EQ(readAll(userFile(2)), bytes);

    std::filesystem::remove(templateFile());
    // Without a template the call fails and the user file ends up empty. Its earlier contents are
    // not kept.
    EXPECT_FALSE(user.installTemplate(2));
    EXPECT_TRUE(std::filesystem::exists(userFile(2)));
    EXPECT_EQ(readAll(userFile(2)), "");
}

TEST_F(UserLightingTest, KeyboardResetInstallsTheTemplateForEveryProfile) {
    writeAll(templateFile(), "[MODENAME]\n0=T0\n1=T1\n2=T2\n[Mode0]\n0=1,2,3,0\n");
    for (int p = 0; p < 3; ++p)
        writeAll(userFile(p), "[Mode0]\n0=9,9,9,0\n");
    // The argument is the profile to make current, both in the saved state and on the link. The
    // template still goes to all three profiles, and each one's table is reloaded from it.
    user.resetAfterKeyboardReset(1);
    EXPECT_EQ(state.currentProfile, 1);
    EXPECT_EQ(link.currentProfile(), 1);
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(readAll(userFile(p)), readAll(templateFile()));
        EXPECT_EQ(user.table().colour(p, 0), rgb(1, 2, 3));
    }
    EXPECT_EQ(user.modeNames(), (std::vector<std::string>{"T0", "T1", "T2"}));
    EXPECT_TRUE(frames().empty());  // loaded without sending
}

}  // namespace
}  // namespace qm::lighting

namespace qm::lighting {
namespace {

// The numbers of a colour entry are read as sscanf's "%d" reads them,
// damaged and out-of-range ones included: sscanf itself is the reference.
TEST(ColourText, NumbersReadAsSscanfReadsThem) {
    // Bytes C2 A0 are a UTF-8 no-break space, which does not count as white space here. One
    // literal is split before its 5, because a hex escape would otherwise take in the digit.
    const char* const texts[] = {
        "0,128,255,1",
        "  12",
        "\t-3",
        "\n\v\f\r 4",
        "+7",
        "-0",
        "-",
        "+",
        "",
        " ",
        "+-1",
        "x",
        "12abc,3",
        "1 ,2",
        "1,,2",
        " 1, 2,\t3,4",
        "007,08",
        "2147483647",
        "2147483648",
        "-2147483648",
        "-2147483649",
        "4294967297",
        "-4294967297",
        "9223372036854775807",
        "9223372036854775808",
        "-9223372036854775808",
        "-9223372036854775809",
        "99999999999999999999999",
        "-99999999999999999999999",
        "18446744073709551617",
        "\xC2\xA0"
        "5",
        "5\xC2\xA0,6",
        "1,2,3,4,5",
    };
    for (const char* text : texts) {
        // -7 appears in none of the texts, so a place still holding it was never written. Both
        // readers must leave the same places untouched.
        std::array<int, 4> expected{-7, -7, -7, -7};
        const char* p = text;
        for (size_t i = 0; i < expected.size(); ++i) {
            // The comma must follow the number directly. "1 ,2" gives only 1, while "1, 2" gives
            // both, as %d skips white space in front of a number.
            if (i > 0 && *p++ != ',') {
                break;
            }
            int v = 0;
            int used = 0;
            // %n stores how many characters were used and is not counted in the result, so one
            // number read returns 1.
            if (std::sscanf(p, "%d%n", &v, &used) != 1) {
                break;
            }
            expected[i] = v;
            p += used;
        }
        std::array<int, 4> read{-7, -7, -7, -7};
        scanNumbers(text, read);
        EXPECT_EQ(expected, read) << '"' << text << '"';
    }
}

}  // namespace
}  // namespace qm::lighting
