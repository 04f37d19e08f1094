/*
 * Checks how the text of a skin file becomes numbers and then control placements. The parse tests
 * hand strings straight to parseLayoutEntry, while the fixture tests write a small ini file to a
 * fresh temporary folder, open it with SkinLayout and ask for placements by key. One default runs
 * through both groups: a number that could not be read stays 1, and a skinned button whose x and y
 * are both 1 comes out disabled. SetUp writes the file anew for each test, so the tests do not
 * depend on their order.
 */
#include "app/SkinLayout.h"

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using qm::app::ControlPlacement;
using qm::app::LayoutEntry;
using qm::app::LayoutMode;
using qm::app::parseLayoutEntry;
using qm::app::SkinLayout;

namespace {

// One input with the entry it must give; fields is how many leading numbers were read before
// parsing stopped, and the remaining members keep 1.
struct ParseCase {
    std::string text;
    LayoutEntry expected;
    int fields;
};

TEST(SkinLayoutParseTest, ReadsLikeSscanf) {
    // Parsing stops at the first mismatch and does not resume: "10,20,x,40" gives two fields, and
    // the 40 after the x is not used. Numbers too large for an int are clamped to INT_MAX or
    // INT_MIN and still count as read.
    const std::vector<ParseCase> cases = {
        {"10,20,30,40", {10, 20, 30, 40}, 4},
        {" 10, 20,\t30,40", {10, 20, 30, 40}, 4},  // blanks before numbers
        {"10,20,30,40junk", {10, 20, 30, 40}, 4},  // rest ignored
        {"1,1,1,1,x", {1, 1, 1, 1}, 4},            // the missing-key default
        {"-5,+6,7,8", {-5, 6, 7, 8}, 4},
        {"10 ,20,30,40", {10, 1, 1, 1}, 1},  // comma must follow at once
        {"10,20", {10, 20, 1, 1}, 2},
        {"10,20,x,40", {10, 20, 1, 1}, 2},
        {"abc", {1, 1, 1, 1}, 0},
        {"", {1, 1, 1, 1}, 0},
        {"+,5", {1, 1, 1, 1}, 0},
        {"99999999999,-99999999999,3,4", {INT_MAX, INT_MIN, 3, 4}, 4},
    };
    for (const ParseCase& c : cases) {
        // No row expects -1, so a parser that forgot to set the count would fail even on the rows
        // that expect 0.
        int fields = -1;
        EXPECT_EQ(parseLayoutEntry(c.text, &fields), c.expected) << c.text;
        EXPECT_EQ(fields, c.fields) << c.text;
    }
}

TEST(SkinLayoutParseTest, DescribesForDiagnosis) {
    EXPECT_EQ(qm::app::describeLayoutEntry({10, -20, 30, 40}), "x:10, y:-20, w:30, h:40");
}

class SkinLayoutTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in this buffer, so the string has to be writable
        // and holds the real folder name afterwards.
        std::string pattern = (fs::temp_directory_path() / "qm-skin-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        path_ = (dir_ / "Main.ini").string();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a test opens it. Binary mode keeps the \r\n line ends exactly as
        // written.
        std::ofstream(path_, std::ios::binary) << "[BUTTONINFO]\r\n"
                                                  "CONTROL_OK = 100,200,80,24\r\n"
                                                  "AT_ONE=1,1,50,20\r\n"
                                                  "ONLY_X=1,7,50,20\r\n"
                                                  "EMPTY=\r\n"
                                                  "LEFT_ARROW=5,6,16,16\r\n"
                                                  "[BUTTONINFO2]\r\n"
                                                  "UP_ARROW_LEFT1=300,400,9,9\r\n"
                                                  "[SCREEN]\r\n"
                                                  "Link=https://example.org/keyboard\r\n";
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
    std::string path_;
};

TEST_F(SkinLayoutTest, SkinnedButton) {
    const SkinLayout skin(path_);
    // The file spells this key in capitals; finding it from lower case shows that key lookup
    // ignores case.
    const ControlPlacement ok = skin.skinnedButton("control_ok");
    EXPECT_EQ(ok.mode, LayoutMode::SkinnedButton);
    EXPECT_EQ((LayoutEntry{ok.x, ok.y, ok.w, ok.h}), (LayoutEntry{100, 200, 80, 24}));
    EXPECT_TRUE(ok.hasPicture);
    // With a single key the picture position is the control's own x and y, here 100 and 200.
    EXPECT_EQ(ok.pictureX, 100);
    EXPECT_EQ(ok.pictureY, 200);
    EXPECT_TRUE(ok.enabled);
    EXPECT_TRUE(ok.resize);

    const ControlPlacement missing = skin.skinnedButton("CONTROL_NONE");
    EXPECT_EQ((LayoutEntry{missing.x, missing.y, missing.w, missing.h}), (LayoutEntry{1, 1, 1, 1}));
    EXPECT_FALSE(missing.enabled);

    EXPECT_FALSE(skin.skinnedButton("AT_ONE").enabled);  // 1, 1 disables whatever the size
    // x is 1 but y is 7, and one coordinate of 1 is not enough to disable the button.
    EXPECT_TRUE(skin.skinnedButton("ONLY_X").enabled);
    EXPECT_FALSE(skin.skinnedButton("EMPTY").enabled);
}

TEST_F(SkinLayoutTest, PlainAndPositionOnly) {
    const SkinLayout skin(path_);
    const ControlPlacement plain = skin.plainControl("CONTROL_OK");
    EXPECT_EQ(plain.mode, LayoutMode::PlainControl);
    EXPECT_EQ((LayoutEntry{plain.x, plain.y, plain.w, plain.h}), (LayoutEntry{100, 200, 80, 24}));
    EXPECT_TRUE(plain.resize);
    EXPECT_FALSE(plain.hasPicture);
    EXPECT_TRUE(plain.enabled);

    const ControlPlacement moved = skin.positionOnly("CONTROL_OK");
    EXPECT_EQ(moved.mode, LayoutMode::PositionOnly);
    EXPECT_EQ(moved.x, 100);
    EXPECT_EQ(moved.y, 200);
    // The entry also holds 80,24, but this mode must leave the control's size alone, so only x and
    // y are compared.
    EXPECT_FALSE(moved.resize);
    EXPECT_TRUE(moved.repaint);
}

TEST_F(SkinLayoutTest, SkinnedButtonWithOwnPicturePosition) {
    const SkinLayout skin(path_);
    // The rectangle comes from the first key and the picture position from the second: 5,6,16,16
    // with a picture at 300,400. The 9,9 in the picture entry does not affect the size.
    const ControlPlacement p = skin.skinnedButtonWithPicture("LEFT_ARROW", "UP_ARROW_LEFT1");
    EXPECT_EQ(p.mode, LayoutMode::SkinnedButtonWithPicture);
    EXPECT_EQ((LayoutEntry{p.x, p.y, p.w, p.h}), (LayoutEntry{5, 6, 16, 16}));
    EXPECT_TRUE(p.hasPicture);
    EXPECT_EQ(p.pictureX, 300);
    EXPECT_EQ(p.pictureY, 400);
    // The picture key is looked up in BUTTONINFO2 only.
    EXPECT_EQ(skin.skinnedButtonWithPicture("LEFT_ARROW", "CONTROL_OK").pictureX, 1);
}

TEST_F(SkinLayoutTest, Link) {
    EXPECT_EQ(SkinLayout(path_).link(), "https://example.org/keyboard");
    EXPECT_EQ(SkinLayout((dir_ / "absent.ini").string()).link(), "");
    std::ofstream((dir_ / "long.ini").string(), std::ios::binary)
        << "[SCREEN]\nLink=" << std::string(400, 'u') << "\n";
    // A link is cut to its first 259 characters: of the 400 written, 259 come back.
    EXPECT_EQ(SkinLayout((dir_ / "long.ini").string()).link(), std::string(259, 'u'));
}

}  // namespace
