#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "lighting/LightingParams.h"
#include "lighting/ModeCatalogue.h"
#include "lighting/ParamArea.h"
#include "tests/lighting/LightingSimSupport.h"

namespace qm::lighting {
namespace {

using testing::bracket;
using testing::writeParams;

class ParamWrites : public testing::LightingOnSim {
  protected:
    LightingParams params{state, port, folder / "wskb.ini"};
};

struct ActionCase {
    const char* name;
    int profile;
    std::function<void(LightingState&)> before;
    std::function<bool(LightingParams&)> action;
    std::vector<sim::Frame> expected;  // empty: nothing sent
};

TEST_F(ParamWrites, EveryUserActionWritesItsFieldsInOneBracket) {
    const ActionCase cases[] = {
        {"mode 4 writes only the mode", 0, nullptr,
         [](LightingParams& p) { return p.chooseMode(4); }, bracket({writeParams(0, {4})})},
        {"mode 5 adds the multicolour flag", 0, [](LightingState& s) { s.multicolour = true; },
         [](LightingParams& p) { return p.chooseMode(5); },
         bracket({writeParams(0, {5}), writeParams(4, {1})})},
        {"mode 14 in profile 1, single colour", 1, nullptr,
         [](LightingParams& p) { return p.chooseMode(14); },
         bracket({writeParams(42, {14}), writeParams(46, {0})})},
        {"mode 10 has colours but no flag write", 0, nullptr,
         [](LightingParams& p) { return p.chooseMode(10); }, bracket({writeParams(0, {10})})},
        {"mode 20", 2, nullptr, [](LightingParams& p) { return p.chooseMode(20); },
         bracket({writeParams(84, {20})})},
        {"mode 19 writes nothing",
         0,
         nullptr,
         [](LightingParams& p) { return p.chooseMode(19); },
         {}},
        {"mode 21 writes nothing",
         0,
         nullptr,
         [](LightingParams& p) { return p.chooseMode(21); },
         {}},
        {"brightness 3", 1, nullptr, [](LightingParams& p) { return p.setBrightnessPosition(3); },
         bracket({writeParams(43, {3})})},
        {"brightness unchanged",
         0,
         [](LightingState& s) { s.brightness = 3; },
         [](LightingParams& p) { return p.setBrightnessPosition(3); },
         {}},
        {"speed position 2 writes 3", 0, nullptr,
         [](LightingParams& p) { return p.setSpeedPosition(2); }, bracket({writeParams(2, {3})})},
        {"speed position 3 writes 2", 2, nullptr,
         [](LightingParams& p) { return p.setSpeedPosition(3); }, bracket({writeParams(86, {2})})},
        {"speed unchanged",
         0,
         [](LightingState& s) { s.speed = 4; },
         [](LightingParams& p) { return p.setSpeedPosition(1); },
         {}},
        {"first direction", 0, nullptr,
         [](LightingParams& p) { return p.setDirection(kDirectionFirst); },
         bracket({writeParams(3, {0xFF})})},
        {"second direction, even if already chosen", 1, [](LightingState& s) { s.direction = 0; },
         [](LightingParams& p) { return p.setDirection(kDirectionSecond); },
         bracket({writeParams(45, {0x00})})},
        {"colour turns multicolour off first", 0, [](LightingState& s) { s.multicolour = true; },
         [](LightingParams& p) { return p.pickColour(rgb(1, 2, 3)); },
         bracket({writeParams(4, {0}), writeParams(5, {1, 2, 3})})},
        {"multicolour on", 2, nullptr, [](LightingParams& p) { return p.setMulticolour(true); },
         bracket({writeParams(88, {1})})},
        {"multicolour off", 0, nullptr, [](LightingParams& p) { return p.setMulticolour(false); },
         bracket({writeParams(4, {0})})},
        {"mode-17 blue", 1, nullptr, [](LightingParams& p) { return p.setMode17Colour(3); },
         bracket({writeParams(59, {3})})},
        {"report rate in profile 2", 2, nullptr,
         [](LightingParams& p) { return p.setReportRate(1); }, bracket({writeParams(99, {1})})},
        {"report rate already chosen is written again", 0,
         [](LightingState& s) { s.reportRate = 2; },
         [](LightingParams& p) { return p.setReportRate(2); }, bracket({writeParams(15, {2})})},
        {"report rate out of range",
         0,
         nullptr,
         [](LightingParams& p) { return p.setReportRate(4); },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state = LightingState{};
        params.setCurrentProfile(c.profile);
        if (c.before)
            c.before(state);
        keyboard->clearLog();
        bool sent = c.action(params);
        EXPECT_EQ(sent, !c.expected.empty());
        EXPECT_EQ(frames(), c.expected);
    }
}

TEST_F(ParamWrites, ChangesReachTheKeyboardsBlockAndTheState) {
    params.setCurrentProfile(1);
    params.pickColour(rgb(10, 20, 30));
    params.setSpeedPosition(0);
    auto p = keyboardParams();
    EXPECT_EQ(p[42 + 4], 0);
    EXPECT_EQ(p[42 + 5], 10);
    EXPECT_EQ(p[42 + 6], 20);
    EXPECT_EQ(p[42 + 7], 30);
    EXPECT_EQ(p[42 + 2], 5);
    EXPECT_EQ(state.colour, rgb(10, 20, 30));
    EXPECT_FALSE(state.multicolour);
    EXPECT_EQ(state.speed, 5);
}

TEST_F(ParamWrites, RestoreDefaultsWritesThirtyFiveBytesAndLeavesTheTail) {
    std::vector<uint8_t> tail = {1, 2, 3, 4, 5, 6, 7};
    pokeParams(42 + 35, tail);
    params.restoreDefaults(1);
    std::vector<uint8_t> expected(35, 0);
    expected[0] = 1;
    expected[1] = 5;
    expected[2] = 3;
    expected[4] = expected[5] = expected[6] = expected[7] = 0xFF;
    EXPECT_EQ(frames(), bracket({writeParams(42, expected)}));
    auto p = keyboardParams();
    EXPECT_EQ(std::vector<uint8_t>(p.begin() + 77, p.begin() + 84), tail);
}

TEST_F(ParamWrites, FailedWritesLeaveTheUsersChoiceInTheState) {
    keyboard->unplug();
    link.setDevicePresent(false);
    params.setBrightnessPosition(4);
    EXPECT_EQ(state.brightness, 4);
}

class ParamReads : public testing::LightingOnSim {
  protected:
    void writeWskb(const std::string& text) { std::ofstream(folder / "wskb.ini") << text; }
    LightingParams params{state, port, folder / "wskb.ini"};
};

TEST_F(ParamReads, ReadSendsInfoThenThreeBlockReadsInOneBracket) {
    ASSERT_EQ(params.read(), 0);
    using testing::request;
    EXPECT_EQ(frames(), (std::vector<sim::Frame>{request(0x03, 44, 0), testing::beginFrame(),
                                                 request(0x05, 56, 0), request(0x05, 56, 42),
                                                 request(0x05, 56, 84), testing::endFrame()}));
}

TEST_F(ParamReads, DecodesTheCurrentProfilesBlock) {
    supportModes({5, 0, 1});
    std::vector<uint8_t> block(42, 0);
    block[0] = 7;     // mode
    block[1] = 2;     // brightness
    block[2] = 4;     // speed value
    block[3] = 0;     // second direction
    block[4] = 0x80;  // any non-zero is multicolour
    block[5] = 0x11;
    block[6] = 0x22;
    block[7] = 0x33;
    block[15] = 9;  // above 3: taken as 3
    block[17] = 7;  // above 3: red
    block[18] = 1;
    block[19] = 1;
    block[25] = 1;
    block[26] = 2;
    block[27] = 3;
    block[28] = 0;
    block[30] = 4;
    block[33] = 5;
    pokeParams(84, block);
    params.setCurrentProfile(2);
    state.singleKeyTrigger = true;
    ASSERT_EQ(params.read(), 0);

    EXPECT_EQ(state.mode, 7);
    EXPECT_EQ(state.brightness, 2);
    EXPECT_EQ(state.speed, 4);
    EXPECT_EQ(state.direction, 0);
    EXPECT_TRUE(state.multicolour);
    EXPECT_EQ(state.colour, 0x00332211u);
    EXPECT_EQ(state.reportRate, 3);
    EXPECT_EQ(state.mode17Colour, 0);
    EXPECT_TRUE(state.mode7Option);
    EXPECT_FALSE(state.singleKeyTrigger);
    EXPECT_TRUE(state.gridTrigger);
    EXPECT_EQ(state.secondColour, rgb(1, 2, 3));
    EXPECT_FALSE(state.secondMulticolour);
    EXPECT_EQ(state.thirdColour, rgb(4, 0, 0));
    EXPECT_TRUE(state.thirdMulticolour);
    ASSERT_EQ(state.modeTable.size(), 2u);
    EXPECT_EQ(state.modeTable[0].listIndex, 0);
    EXPECT_EQ(state.modeTable[0].mode, 5);
    EXPECT_EQ(state.modeTable[1].listIndex, 1);
    EXPECT_EQ(state.modeTable[1].mode, 1);
    EXPECT_FALSE(state.supportsUserMode());
    EXPECT_EQ(std::vector<uint8_t>(params.lastRead().begin() + 84, params.lastRead().end()), block);
}

TEST(ParamDecode, OptionsOutsideTheirValuesAreIgnored) {
    LightingState s;
    s.mode7Option = true;
    s.singleKeyTrigger = true;
    ProfileParamBlock b{};
    b[0] = 3;
    b[18] = 0;  // not mode 7: ignored
    b[19] = 2;  // neither kind: ignored
    LightingParams::decode(b, s);
    EXPECT_TRUE(s.mode7Option);
    EXPECT_TRUE(s.singleKeyTrigger);
    EXPECT_FALSE(s.gridTrigger);
    b[0] = 7;
    b[18] = 2;  // mode 7 but not 0 or 1
    LightingParams::decode(b, s);
    EXPECT_TRUE(s.mode7Option);
    b[18] = 0;
    LightingParams::decode(b, s);
    EXPECT_FALSE(s.mode7Option);
}

TEST_F(ParamReads, NoAnswerToTheInformationBlockLeavesAnEmptyModeList) {
    supportModes({1, 2, 3});
    ASSERT_EQ(params.read(), 0);
    state.brightness = 4;
    keyboard->dropAnswers(1000);
    EXPECT_EQ(params.read(), -1);
    EXPECT_TRUE(state.modeTable.empty());
    EXPECT_EQ(state.supportedModes, (std::array<uint8_t, 32>{}));
    EXPECT_EQ(state.brightness, 4);
}

TEST_F(ParamReads, AFailedBlockReadKeepsTheStateAsChosen) {
    state.brightness = 4;
    keyboard->rejectCommand(0x05, 255);
    EXPECT_EQ(params.read(), 0);
    EXPECT_EQ(state.brightness, 4);
}

TEST_F(ParamReads, PanelFlagFromWskb) {
    struct Case {
        const char* file;  // nullptr: no file
        bool before;
        bool afterRead;
        bool afterConnectRead;
    };
    const Case cases[] = {
        {nullptr, false, false, false},
        {nullptr, true, true, false},
        {"[KEYCOLOR]\nDengCheck=1\n", false, true, true},
        {"[KEYCOLOR]\nDengCheck=0\n", true, true, false},
        {"[keycolor]\n dengcheck = 1 \n", false, true, true},
        {"[KEYCOLOR]\nDengCheck=2\n", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "(none)");
        std::filesystem::remove(folder / "wskb.ini");
        if (c.file)
            writeWskb(c.file);
        state.panelActive = c.before;
        params.read();
        EXPECT_EQ(state.panelActive, c.afterRead);
        state.panelActive = c.before;
        params.readOnConnect(nullptr);
        EXPECT_EQ(state.panelActive, c.afterConnectRead);
    }
}

TEST_F(ParamReads, ConnectVariantRunsTheUserModeInsideItsBracket) {
    using testing::request;
    int calls = 0;
    auto onUserMode = [&] {
        ++calls;
        port.begin();
        port.writeKeyColours(std::vector<uint8_t>{9, 9, 9}.data(), 3, 0);
        port.end();
    };
    supportModes({1, 20});
    ASSERT_EQ(params.readOnConnect(onUserMode), 0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(frames(),
              (std::vector<sim::Frame>{
                  request(0x03, 44, 0), testing::beginFrame(), testing::beginFrame(),
                  testing::writeKeyColours(0, {9, 9, 9}), testing::endFrame(), request(0x05, 56, 0),
                  request(0x05, 56, 42), request(0x05, 56, 84), testing::endFrame()}));

    supportModes({1, 2});
    keyboard->clearLog();
    ASSERT_EQ(params.readOnConnect(onUserMode), 0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(frames().size(), 6u);
}

TEST(ModeCatalogue, OptionsPerMode) {
    EXPECT_EQ(modeOptions(6).colours, ColourGroup::Second);
    EXPECT_FALSE(modeOptions(6).speed);
    EXPECT_EQ(modeOptions(12).direction, DirectionKind::UpDown);
    EXPECT_EQ(modeOptions(18).direction, DirectionKind::OutwardInward);
    EXPECT_FALSE(modeOptions(18).speed);
    EXPECT_EQ(modeOptions(4).colours, ColourGroup::None);
    EXPECT_TRUE(modeOptions(17).mode17Colours);
    EXPECT_TRUE(modeOptions(20).userColours);
    for (int m : {0, 19, 21, 255, -1})
        EXPECT_FALSE(modeOptions(m).known) << m;
}

}  // namespace
}  // namespace qm::lighting
