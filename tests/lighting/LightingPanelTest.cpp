/*
 * Drives the lighting panel against an emulated keyboard and compares the frames it writes, the
 * view it offers for drawing and the files it saves. Parameter bytes are poked into the keyboard
 * first, a read brings them into the shared state, and then a click, slider or switch call is
 * made. The read has to come before the action, and the frame log is cleared in between so that
 * the comparison sees the action's own frames. Each profile owns 42 parameter bytes, so an
 * expected offset is profile * 42 plus the field. The visibility table and the colour number
 * correction are tested without a keyboard.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "lighting/LightingPanel.h"
#include "lighting/PanelControls.h"
#include "platform/IniFile.h"
#include "tests/lighting/LightingSimSupport.h"

namespace qm::lighting {
namespace {

using testing::bracket;
using testing::writeParams;
namespace ctl = control;

// A constant hue in place of a varying one keeps the preview colours the same from run to run.
class FixedHues : public HueSource {
  public:
    int nextHue() override { return 0; }
};

// Wires a real panel to the emulated keyboard, with a recorder in place of the key pictures.
// Members are built in the order they are declared, so the panel comes last: it is handed the
// parameters, user lighting, preview and recorder above it.
class LightingPanelTest : public testing::LightingOnSim {
  protected:
    void SetUp() override {
        LightingOnSim::SetUp();
        // The order here is the order of the mode list, and tests use the positions: entry 0 is
        // mode 1, entry 2 is mode 6, entry 5 is mode 18.
        supportModes({1, 4, 6, 12, 17, 18, 20});
        // Mode 1 in every profile to start from.
        for (int p = 0; p < 3; ++p)
            pokeParams(p * 42, {1, 2, 3, 0xFF, 0, 10, 20, 30});
    }
    void readPanel() {
        ASSERT_EQ(panel.readAndRedraw(false), 0);
        keyboard->clearLog();
    }
    // The switch toggles, so this must be called while the panel is off; the assertion catches a
    // call that turned it off instead.
    void activate() {
        panel.switchClicked();
        ASSERT_TRUE(state.panelActive);
        keyboard->clearLog();
    }
    // Looks the list position up by mode number, so a test does not depend on the order of the
    // supported modes. It also drops the frames of the choice itself. A failure here leaves just
    // this helper, and the calling test runs on.
    void choose(int mode) {
        for (const auto& e : state.modeTable) {
            if (e.mode == mode) {
                panel.modeEntryChosen(e.listIndex);
                keyboard->clearLog();
                return;
            }
        }
        FAIL() << "mode " << mode << " not in the list";
    }
    // The answer "(none)" means the key was never written, which differs from a saved "0".
    std::string wskb(const char* key = "DengCheck") {
        return platform::IniFile(folder / "wskb.ini").getString("KEYCOLOR", key, "(none)");
    }

    LightingParams params{state, port, folder / "wskb.ini"};
    UserLighting user{params, port, folder.path(), folder / "UserDengColor_3.userd"};
    FixedHues hues;
    PreviewEngine preview{hues};
    testing::RecordingOverlays keys;
    // The panel's callback reads this through the captured this pointer at call time, so a test
    // can change the answer after the panel is built.
    bool documentAgrees = true;
    LightingPanel panel{params,
                        user,
                        preview,
                        keys,
                        [](int m) { return "mode " + std::to_string(m); },
                        [this] { return documentAgrees; }};
};

TEST(PanelControls, VisibilityPerMode) {
    using V = std::vector<int>;
    const V base = {ctl::ModeList, ctl::LightStatic, ctl::LightSlider};
    const V speed = {ctl::SpeedStatic, ctl::SpeedSlider};
    const V dir = {ctl::DirectionStatic, ctl::DirectionFirst, ctl::DirectionSecond};
    const V second = {1151, 1152, 1175, 1176};
    const V main = {1154, 1155, 1156, 1173};
    const V m17 = {1194, 1195, 1196, 1197};
    const V userGroup = {1159, 1160, 1161, 1162, 1163, 1164, 1165, 1198};
    // Groups are merged into a set, so the comparison ignores the order in which controls are
    // listed.
    auto join = [](std::initializer_list<V> parts) {
        std::set<int> s;
        for (const auto& p : parts)
            s.insert(p.begin(), p.end());
        return s;
    };
    const std::pair<int, std::set<int>> cases[] = {
        {1, join({base, speed, dir, main})},
        {2, join({base, speed, dir, main})},
        {3, join({base, speed, dir, main})},
        {4, join({base, speed})},
        {5, join({base, speed, main})},
        {6, join({base, second})},
        {7, join({base, speed, main})},
        {10, join({base, speed, main})},
        {11, join({base, speed})},
        {12, join({base, speed, dir})},
        {13, join({base, speed, main})},
        {15, join({base, speed, main})},
        {16, join({base, second})},
        {17, join({base, m17})},
        {18, join({base, dir})},
        {20, join({base, userGroup})},
        {19, {}},
        {21, {}},
        {0, {}},
    };
    for (const auto& [mode, expected] : cases) {
        auto shown = ctl::controlsShownFor(mode);
        EXPECT_EQ(std::set<int>(shown.begin(), shown.end()), expected) << "mode " << mode;
        // Whatever a mode shows must also be in the list of mode-dependent controls, so a control
        // added for one mode has to be added there as well.
        for (int id : shown) {
            auto& all = ctl::modeDependentControls();
            EXPECT_NE(std::find(all.begin(), all.end(), id), all.end());
        }
    }
    // The always-hidden controls are never among them.
    for (int id : ctl::alwaysHiddenControls()) {
        // Runs over the whole range 0 to 21, including numbers the table above leaves out.
        for (int mode = 0; mode <= 21; ++mode) {
            auto shown = ctl::controlsShownFor(mode);
            EXPECT_EQ(std::count(shown.begin(), shown.end(), id), 0);
        }
    }
    EXPECT_EQ(ctl::alwaysHiddenControls().size(), 24u);
}

TEST_F(LightingPanelTest, InactivePanelHidesEverythingButReportRateStillWrites) {
    readPanel();
    EXPECT_FALSE(panel.view().active);
    EXPECT_TRUE(panel.view().visibleControls.empty());
    EXPECT_EQ(panel.view().switchPicture, "dengup.bmp");
    // The report rate works without switching the lighting on: it goes to byte 15 of profile 0,
    // and the other controls stay hidden. A key click returns false, so the panel does not claim
    // it.
    panel.reportClicked(2);
    EXPECT_EQ(frames(), bracket({writeParams(15, {2})}));
    EXPECT_EQ(panel.view().reportPressed, 2);
    EXPECT_TRUE(panel.view().visibleControls.empty());
    EXPECT_FALSE(panel.keyClicked(1058));
}

TEST_F(LightingPanelTest, SwitchOnAndOff) {
    readPanel();
    panel.switchClicked();
    EXPECT_TRUE(state.panelActive);
    EXPECT_EQ(wskb(), "1");
    EXPECT_EQ(panel.view().switchPicture, "dengdown.bmp");
    EXPECT_TRUE(panel.view().isVisible(ctl::DirectionFirst));  // mode 1
    EXPECT_EQ(keys.clears, 1);
    // Puts a colour on a key so that the clearing at switch-off can be seen. Neither direction of
    // the switch sends a frame; the setting is kept in wskb.ini alone.
    keys.setOverlay(1058, 5);
    panel.switchClicked();
    EXPECT_FALSE(state.panelActive);
    EXPECT_EQ(wskb(), "0");
    EXPECT_TRUE(keys.overlays.empty());
    EXPECT_EQ(keys.keyFunctions, 1);
    EXPECT_TRUE(frames().empty());
}

TEST_F(LightingPanelTest, SwitchStaysOffWhenTheDocumentRefuses) {
    readPanel();
    // The refusal must come before any effect: no state change, no saved setting and no cleared
    // keys.
    documentAgrees = false;
    panel.switchClicked();
    EXPECT_FALSE(state.panelActive);
    EXPECT_EQ(wskb(), "(none)");
    EXPECT_EQ(keys.clears, 0);
}

TEST_F(LightingPanelTest, RedrawShowsTheStateInTheControls) {
    std::vector<uint8_t> block = {18, 3, 4, 0xFF, 1, 7, 8, 9};
    block.resize(18, 0);
    block[15] = 2;
    // The mode-17 colours are numbered 0 to 3, so 9 is out of range. The view falls back to the
    // first, which is why hongok.bmp is the marked picture below.
    block[17] = 9;
    pokeParams(42, block);
    // The block was poked at 42, the start of profile 1, so that profile has to be current before
    // the read.
    params.setCurrentProfile(1);
    readPanel();
    auto v = panel.view();
    EXPECT_EQ(v.modeNames, (std::vector<std::string>{"mode 1", "mode 4", "mode 6", "mode 12",
                                                     "mode 17", "mode 18", "mode 20"}));
    EXPECT_EQ(v.selectedEntry, 5);
    EXPECT_EQ(v.reportPressed, 2);
    EXPECT_EQ(v.brightnessPosition, 3);
    EXPECT_EQ(v.brightnessPicture, "3.bmp");
    EXPECT_EQ(v.speedPosition, 1);  // speed value 4
    // The position runs against the value, 5 - 4 = 1, and the picture number is the position plus
    // 6.
    EXPECT_EQ(v.speedPicture, "7.bmp");
    EXPECT_EQ(v.colour, rgb(7, 8, 9));
    EXPECT_EQ(v.multicolourPicture, "sjsdown.bmp");
    EXPECT_EQ(v.mode17Pictures,
              (std::array<std::string, 4>{"hongok.bmp", "huang.bmp", "lv.bmp", "lan.bmp"}));
    EXPECT_EQ(std::string(v.directionLayout.first), "CONTROL_BLFXLStaPic");
    EXPECT_EQ(v.directionFirstPicture, "kuosandown.bmp");
    EXPECT_EQ(v.directionSecondPicture, "julong.bmp");
}

TEST_F(LightingPanelTest, NoSupportedModesOffersNothingToChoose) {
    supportModes({});
    readPanel();
    EXPECT_TRUE(panel.view().modeNames.empty());
    EXPECT_EQ(panel.view().selectedEntry, -1);
    // Entry 0 does not exist in an empty list, and choosing it is ignored instead of writing a
    // mode.
    panel.modeEntryChosen(0);
    EXPECT_TRUE(frames().empty());
}

TEST_F(LightingPanelTest, ModeWithoutAListEntryShowsNoSelection) {
    // Replaces just the mode byte. Mode 5 is not among the supported modes, so it has no list
    // position.
    pokeParams(0, {5});
    readPanel();
    EXPECT_EQ(panel.view().selectedEntry, -1);
}

TEST_F(LightingPanelTest, ChoosingAModeWritesAndShowsItsControls) {
    readPanel();
    activate();
    keys.setOverlay(1058, 1);
    // Mode 6 sends its mode byte alone, while mode 1 further down also resends the multicolour
    // flag at byte 4 in the same bracket. Either way the choice removes the colours left on the
    // keys.
    panel.modeEntryChosen(2);  // mode 6
    EXPECT_EQ(frames(), bracket({writeParams(0, {6})}));
    EXPECT_TRUE(keys.overlays.empty());
    auto v = panel.view();
    EXPECT_EQ(v.selectedEntry, 2);
    EXPECT_TRUE(v.isVisible(ctl::LightSlider));
    EXPECT_TRUE(v.isVisible(ctl::SecondColourButton));
    EXPECT_FALSE(v.isVisible(ctl::SpeedSlider));
    EXPECT_FALSE(v.isVisible(ctl::DirectionFirst));
    EXPECT_FALSE(v.isVisible(ctl::MainColourButton));

    keyboard->clearLog();
    panel.modeEntryChosen(0);  // mode 1, single colour
    EXPECT_EQ(frames(), bracket({writeParams(0, {1}), writeParams(4, {0})}));
    keyboard->clearLog();
    // Seven modes give entries 0 to 6, so 7 is the first position past the end.
    panel.modeEntryChosen(7);  // no such entry
    EXPECT_TRUE(frames().empty());
}

TEST_F(LightingPanelTest, DirectionPicturesAndPlacesFollowTheMode) {
    readPanel();
    activate();
    choose(12);
    auto v = panel.view();
    EXPECT_EQ(std::string(v.directionLayout.caption), "CONTROL_BLFXStatic3");
    EXPECT_EQ(std::string(v.directionLayout.first), "CONTROL_BLFXLStaPic3");
    EXPECT_EQ(std::string(v.directionLayout.second), "CONTROL_BLFXRStaPic3");
    // In these names the last part is the button state: updown.bmp is the up arrow pressed,
    // downup.bmp the down arrow released. Direction 0xFF presses the first button and 0 the
    // second.
    EXPECT_EQ(v.directionFirstPicture, "updown.bmp");
    EXPECT_EQ(v.directionSecondPicture, "downup.bmp");
    panel.directionClicked(ctl::DirectionSecond);
    EXPECT_EQ(frames(), bracket({writeParams(3, {0})}));
    // The view was copied into v, so it has to be fetched again after each action.
    v = panel.view();
    EXPECT_EQ(v.directionFirstPicture, "upup.bmp");
    EXPECT_EQ(v.directionSecondPicture, "downdown.bmp");

    // The direction belongs to the profile and not to the mode: the second one, chosen under mode
    // 12, stays pressed under modes 18 and 1 with other pictures.
    choose(18);
    v = panel.view();
    EXPECT_EQ(std::string(v.directionLayout.caption), "CONTROL_BLFXStatic");
    EXPECT_EQ(v.directionFirstPicture, "kuosan.bmp");
    EXPECT_EQ(v.directionSecondPicture, "julongdown.bmp");

    choose(1);
    v = panel.view();
    EXPECT_EQ(std::string(v.directionLayout.first), "CONTROL_BLFXLStaPic2");
    EXPECT_EQ(v.directionFirstPicture, "leftup.bmp");
    EXPECT_EQ(v.directionSecondPicture, "rightdown.bmp");
}

TEST_F(LightingPanelTest, SlidersWriteOnlyChanges) {
    readPanel();  // brightness 2, speed 3
    // Both positions equal the current state, speed because 5 - 2 is the stored 3, so nothing is
    // sent. Moving speed to position 0 later writes 5 - 0 = 5. The panel is not switched on here,
    // and the sliders write all the same.
    panel.sliderMoved(ctl::LightSlider, 2);
    panel.sliderMoved(ctl::SpeedSlider, 2);
    EXPECT_TRUE(frames().empty());
    panel.sliderMoved(ctl::LightSlider, 5);
    panel.sliderMoved(ctl::SpeedSlider, 0);
    EXPECT_EQ(frames(), (std::vector<sim::Frame>{testing::beginFrame(), writeParams(1, {5}),
                                                 testing::endFrame(), testing::beginFrame(),
                                                 writeParams(2, {5}), testing::endFrame()}));
    EXPECT_EQ(panel.view().speedPicture, "6.bmp");
    EXPECT_EQ(panel.view().brightnessPicture, "5.bmp");
}

TEST_F(LightingPanelTest, PickingAColourTurnsMulticolourOff) {
    pokeParams(4, {1});
    readPanel();
    activate();
    EXPECT_EQ(panel.view().multicolourPicture, "sjsdown.bmp");
    // The flag goes out before the colour, in one bracket. The second colour button writes the
    // same bytes 5 to 7 as the view's single colour. Switching multicolour back on sends the flag
    // alone.
    panel.colourPicked(ctl::SecondColourButton, rgb(40, 50, 60));
    EXPECT_EQ(frames(), bracket({writeParams(4, {0}), writeParams(5, {40, 50, 60})}));
    EXPECT_EQ(panel.view().multicolourPicture, "sjsup.bmp");
    EXPECT_EQ(panel.view().colour, rgb(40, 50, 60));
    keyboard->clearLog();
    panel.multicolourClicked();
    EXPECT_EQ(frames(), bracket({writeParams(4, {1})}));
    EXPECT_EQ(panel.view().multicolourPicture, "sjsdown.bmp");
}

TEST_F(LightingPanelTest, Mode17PicturesAndWrite) {
    readPanel();
    activate();
    choose(17);
    // Green is number 2, written to byte 17, and the third picture gets the ok ending.
    panel.mode17Clicked(ctl::Mode17Green);
    EXPECT_EQ(frames(), bracket({writeParams(17, {2})}));
    EXPECT_EQ(panel.view().mode17Pictures,
              (std::array<std::string, 4>{"hong.bmp", "huang.bmp", "lvok.bmp", "lan.bmp"}));
}

TEST(ColourEdit, NumbersOfTwoHundredFiftySixOrMoreBecome255) {
    // A null pointer stands for no correction, so the typed text stays. The value decides and not
    // the number of digits: 0099 is left alone, and a number too long for any integer type still
    // becomes 255.
    const std::pair<const char*, const char*> cases[] = {
        {"300", "255"},  {"256", "255"},   {"99999999999999999999999", "255"},
        {"12", nullptr}, {"255", nullptr}, {"0099", nullptr},
        {"", nullptr},   {"0", nullptr},
    };
    for (const auto& [typed, shown] : cases) {
        auto c = LightingPanel::colourEditCorrection(typed);
        if (shown) {
            EXPECT_EQ(c, std::optional<std::string>(shown)) << typed;
        } else {
            EXPECT_FALSE(c.has_value()) << typed;
        }
    }
}

TEST_F(LightingPanelTest, UserModePaintsKeysAndShowsTheirColours) {
    std::ofstream(userFileName(folder.path(), 0)) << "[Mode0]\ntool=0\ncolor=1,2,3\n1022=0,0,0,0\n";
    readPanel();
    activate();
    // The mode list is filled before the user mode is loaded from the file written above, and mode
    // 20 is chosen last so that the keys show the loaded colours.
    user.fillModeList();
    user.loadUserMode(false);
    choose(20);
    EXPECT_EQ(keys.overlays.at(1058), rgb(255, 0, 0));  // every key shows its colour
    EXPECT_TRUE(panel.view().isVisible(ctl::UserModeList));
    EXPECT_EQ(panel.view().toolPaintPicture, "user1down.bmp");
    EXPECT_EQ(panel.view().toolBasePicture, "user2up.bmp");
    EXPECT_FALSE(panel.keyClicked(1000));  // G1 opens key assignment
    EXPECT_TRUE(frames().empty());
    // A colour takes three bytes, so this key's offset is 64 * 3 = 192. The painted colour 1,2,3
    // comes from the file's color line, and the true result means the panel used the click.
    EXPECT_TRUE(panel.keyClicked(1058));
    EXPECT_EQ(frames(), bracket({testing::writeKeyColours(64 * 3, {1, 2, 3})}));
    EXPECT_EQ(keys.overlays.at(1058), rgb(1, 2, 3));
    panel.toolClicked(ctl::UserToolBase);
    EXPECT_EQ(panel.view().toolPaintPicture, "user1up.bmp");
    EXPECT_EQ(panel.view().toolBasePicture, "user2down.bmp");
}

TEST_F(LightingPanelTest, PreviewTintsTheKeysOnlyWhileActive) {
    readPanel();
    panel.previewTick();
    EXPECT_TRUE(keys.overlays.empty());
    activate();
    choose(4);
    panel.previewTick();
    EXPECT_EQ(keys.overlays.at(1022), rgb(255, 5, 0));  // W[2]: first step of mode 4
    choose(17);
    // Choosing a mode already cleared the keys, so a colour is set again to show that the tick
    // itself removes it in mode 17.
    keys.setOverlay(1022, 1);
    panel.previewTick();
    EXPECT_TRUE(keys.overlays.empty());
}

TEST_F(LightingPanelTest, ProfileSwitchReadsAndLeavesTheActivePanel) {
    // Offset 84 is 2 * 42, the block of profile 2; its mode 4 is entry 1 of the list.
    pokeParams(84, {4, 1, 1});
    readPanel();
    activate();
    panel.profileSwitched(2);
    EXPECT_EQ(state.currentProfile, 2);
    EXPECT_EQ(state.mode, 4);
    EXPECT_FALSE(state.panelActive);
    EXPECT_EQ(wskb(), "0");
    EXPECT_EQ(panel.view().selectedEntry, 1);
}

TEST_F(LightingPanelTest, RestoreDefaultsSetsThePanelAndWritesTheFactoryBytes) {
    // This template must exist before the restore, which copies it to the user file of profile 1.
    std::ofstream(folder / "UserDengColor_3.userd") << "[MODENAME]\n0=T\n";
    readPanel();
    panel.restoreDefaults(1);
    auto v = panel.view();
    EXPECT_EQ(v.selectedEntry, 0);
    EXPECT_EQ(v.brightnessPosition, 5);
    EXPECT_EQ(v.directionSecondPicture, "rightdown.bmp");
    EXPECT_EQ(v.colour, kWhite);
    EXPECT_EQ(v.multicolourPicture, "sjsdown.bmp");
    EXPECT_EQ(v.reportPressed, 0);
    std::ifstream in(userFileName(folder.path(), 1));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "[MODENAME]\n0=T\n");
    auto f = frames();
    // Begin, eight colour frames and end fill places 0 to 9; the second bracket is 10 to 12, which
    // puts the parameter frame at 11.
    ASSERT_EQ(f.size(), 13u);  // eight colour frames in a bracket, then the parameters
    // Bytes 5 and 6 hold the offset, low byte first. Colours take 512 bytes per profile, so
    // profile 1 starts at 512, while its parameters start at 42.
    EXPECT_EQ(f[1][5] | f[1][6] << 8, 512);  // profile 1's colours
    EXPECT_EQ(f[11][3], 0x06);
    EXPECT_EQ(f[11][5], 42);
    EXPECT_EQ(f[11][4], 35);
    // Restoring profile 1 does not make it current, neither in the state nor on the link.
    EXPECT_EQ(state.currentProfile, 0);
    EXPECT_EQ(link.currentProfile(), 0);
}

TEST_F(LightingPanelTest, ConnectReadLoadsAndSendsTheUserModeInsideItsBracket) {
    std::ofstream(userFileName(folder.path(), 0))
        << "[PRESENTMODE]\nmode=1\n[MODENAME]\n0=A\n1=B\n2=C\n[Mode1]\n0=1,2,3,0\n";
    // The saved 1 makes the panel come up switched on after the read, without a click.
    std::ofstream(folder / "wskb.ini") << "[KEYCOLOR]\nDengCheck=1\n";
    ASSERT_EQ(panel.readAndRedraw(true), 0);
    auto f = frames();
    ASSERT_EQ(f.size(), 16u);
    std::vector<int> commands;
    for (const auto& frame : f)
        commands.push_back(frame[3]);
    // The user mode opens a bracket of its own inside the outer one: the second 0x01 and the first
    // 0x02 enclose the eight colour frames. The three parameter reads follow before the outer end.
    EXPECT_EQ(commands, (std::vector<int>{0x03, 0x01, 0x01, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                          0x11, 0x11, 0x02, 0x05, 0x05, 0x05, 0x02}));
    EXPECT_EQ(f[3][8], 1);  // slot 0 of user mode 1
    auto v = panel.view();
    EXPECT_EQ(v.userModeNames, (std::vector<std::string>{"A", "B", "C"}));
    // The index comes from mode=1 in the PRESENTMODE section.
    EXPECT_EQ(v.userModeIndex, 1);
    EXPECT_TRUE(v.active);
    EXPECT_TRUE(v.isVisible(ctl::DirectionFirst));
}

TEST_F(LightingPanelTest, KeyboardResetLeavesThePanelAndStartsTheUserFilesAgainAfterTheSwitch) {
    std::ofstream(folder / "UserDengColor_3.userd") << "[MODENAME]\n0=T\n";
    // When the document refused to switch, the user files stay as they were.
    for (const bool switched : {true, false}) {
        SCOPED_TRACE(switched ? "switched" : "not switched");
        // Written anew in each round, because the first round replaces all three files with the
        // template.
        for (int p = 0; p < 3; ++p)
            std::ofstream(userFileName(folder.path(), p)) << "[MODENAME]\n0=X\n";
        pokeParams(42, {4});
        readPanel();
        activate();
        // The lighting is left and profile 1 read in both rounds; the flag decides just whether
        // the user files start again.
        panel.keyboardReset(1, switched);
        EXPECT_FALSE(state.panelActive);
        EXPECT_EQ(wskb(), "0");
        EXPECT_EQ(state.currentProfile, 1);
        EXPECT_EQ(state.mode, 4);
        const std::string want = switched ? "[MODENAME]\n0=T\n" : "[MODENAME]\n0=X\n";
        if (switched) {
            // The template names one mode, and the two missing names show as "0".
            EXPECT_EQ(panel.view().userModeNames, (std::vector<std::string>{"T", "0", "0"}));
        }
        // A reset covers the files of all three profiles, not just the one that becomes current.
        for (int p = 0; p < 3; ++p) {
            std::ifstream in(userFileName(folder.path(), p));
            std::string text((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
            EXPECT_EQ(text, want) << "profile " << p;
        }
        // Loaded without sending: only the parameters were read.
        for (const auto& frame : frames())
            EXPECT_NE(frame[3], 0x11);
    }
}

}  // namespace
}  // namespace qm::lighting
