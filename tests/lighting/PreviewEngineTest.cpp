#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "lighting/PreviewEngine.h"

namespace qm::lighting {
namespace {

// Hands out a fixed cycle of hues so the reactive modes replay exactly.
class ScriptedHues : public HueSource {
  public:
    explicit ScriptedHues(std::vector<int> hues) : hues_(std::move(hues)) {}
    int nextHue() override {
        int h = hues_[next_ % hues_.size()];
        ++next_;
        return h;
    }
    int reseeds = 0;
    void reseed() override { ++reseeds; }

  private:
    std::vector<int> hues_;
    size_t next_ = 0;
};

// Key buttons used below (dialog 102 control ids) and their colour slots.
constexpr int kEsc = 1022, kF1 = 1010, kF4 = 1013, kF6 = 1015, kF9 = 1025, kF10 = 1026, kF12 = 1028,
              kPause = 1093, kScroll = 1092, kOne = 1030, kTwo = 1031, kFive = 1034, kEight = 1037,
              kGrave = 1029, kQ = 1044, kU = 1050, kZ = 1071, kComma = 1078, kRightAlt = 1086,
              kLeftShift = 1082, kEnter = 1070, kRightCtrl = 1089, kNum7 = 1108;

class PreviewEngineTest : public ::testing::Test {
  protected:
    PreviewEngineTest() {
        state.panelActive = true;
        state.direction = kDirectionFirst;
    }
    const PreviewFrame& ticks(int n) {
        const PreviewFrame* f = nullptr;
        for (int i = 0; i < n; ++i)
            f = &engine.tick(state);
        return *f;
    }
    Colour tintOf(const PreviewFrame& f, int id) {
        auto t = f.tintOf(id);
        EXPECT_TRUE(t.has_value()) << "no tint on " << id;
        return t.value_or(0xFFFFFFFF);
    }

    ScriptedHues hues{{200, 7, 100}};
    PreviewEngine engine{hues};
    LightingState state;
};

TEST_F(PreviewEngineTest, InactivePanelChangesNothing) {
    state.panelActive = false;
    state.mode = 4;
    const auto& f = ticks(3);
    EXPECT_EQ(f.kind, PreviewFrame::Kind::Unchanged);
    EXPECT_EQ(engine.phaseOf(4), 0);
    EXPECT_EQ(hues.reseeds, 0);
}

TEST_F(PreviewEngineTest, Mode4BackwardStepsTheWheelDownByTwoAndWraps) {
    state.mode = 4;
    state.direction = kDirectionSecond;
    const auto& f = ticks(1);
    ASSERT_EQ(f.kind, PreviewFrame::Kind::Tints);
    EXPECT_EQ(tintOf(f, kEsc), rgb(255, 0, 2));  // W[190]
    EXPECT_EQ(tintOf(f, kRightCtrl), rgb(255, 0, 2));
    EXPECT_FALSE(f.tintOf(kNum7).has_value());        // the number pad is not in the grid
    EXPECT_EQ(tintOf(ticks(1), kZ), rgb(255, 0, 6));  // W[188]
}

TEST_F(PreviewEngineTest, Mode5BreathesThePlainColour) {
    state.mode = 5;
    state.colour = rgb(200, 100, 0);
    EXPECT_EQ(tintOf(ticks(1), kQ), rgb(3, 1, 0));       // B[2] = 4
    EXPECT_EQ(tintOf(ticks(31), kQ), rgb(200, 100, 0));  // B[64] = 255
    EXPECT_EQ(tintOf(ticks(31), kQ), rgb(2, 1, 0));      // B[126] = 3
    EXPECT_EQ(tintOf(ticks(1), kQ), rgb(2, 1, 0));       // B[0] = 3
}

TEST_F(PreviewEngineTest, Mode5MulticolourGivesEachColumnItsHue) {
    state.mode = 5;
    state.multicolour = true;
    const auto& f = ticks(32);                         // B[64] = 255
    EXPECT_EQ(tintOf(f, kLeftShift), rgb(255, 1, 0));  // column 0: W[0]
    EXPECT_EQ(tintOf(f, kF1), rgb(255, 129, 0));       // column 3: W[21]
}

TEST_F(PreviewEngineTest, Mode6PlainColourIsStatic) {
    state.mode = 6;
    state.colour = rgb(10, 20, 30);
    for (int i = 0; i < 3; ++i) {
        const auto& f = ticks(1);
        EXPECT_EQ(tintOf(f, kEsc), rgb(10, 20, 30));
        EXPECT_EQ(tintOf(f, 1102), rgb(10, 20, 30));  // Right arrow
    }
}

TEST_F(PreviewEngineTest, Mode6MulticolourColoursTheRings) {
    state.mode = 6;
    state.multicolour = true;
    const auto& f = ticks(1);
    EXPECT_EQ(tintOf(f, kU), rgb(255, 14, 0));     // ring 0: W[5]
    EXPECT_EQ(tintOf(f, kPause), rgb(6, 255, 0));  // ring 11: W[60]
    EXPECT_EQ(tintOf(f, kEsc), rgb(94, 255, 0));   // ring 8: W[45]
}

TEST_F(PreviewEngineTest, Mode12RowsStayThirtyTwoApart) {
    state.mode = 12;
    auto f = ticks(1);
    EXPECT_EQ(tintOf(f, kEsc), rgb(255, 7, 0));          // row 0: W[3]
    EXPECT_EQ(tintOf(f, kGrave), rgb(206, 255, 0));      // row 1: W[35]
    EXPECT_EQ(tintOf(f, kRightCtrl), rgb(255, 0, 206));  // row 5: W[163]
    f = ticks(1);
    EXPECT_EQ(tintOf(f, kEsc), rgb(255, 18, 0));     // W[6]
    EXPECT_EQ(tintOf(f, kGrave), rgb(170, 255, 0));  // W[38]
}

TEST_F(PreviewEngineTest, Mode1WheelAndWave) {
    state.mode = 1;
    state.multicolour = true;
    auto f = ticks(1);
    EXPECT_EQ(tintOf(f, kLeftShift), rgb(255, 32, 0));  // column 0: W[9]
    EXPECT_EQ(tintOf(f, kF1), rgb(194, 255, 0));        // column 3: W[36]

    PreviewEngine backward{hues};
    state.direction = kDirectionSecond;
    f = backward.tick(state);
    EXPECT_EQ(tintOf(f, kLeftShift), rgb(255, 0, 24));  // W[183]
    EXPECT_EQ(tintOf(f, kEsc), rgb(255, 1, 0));         // W[(183 + 9) mod 192]

    PreviewEngine plain{hues};
    state.multicolour = false;
    state.direction = kDirectionFirst;
    state.colour = rgb(255, 0, 100);
    f = plain.tick(state);
    EXPECT_EQ(tintOf(f, kLeftShift), rgb(42, 0, 16));  // V[7] = 42
    EXPECT_EQ(tintOf(f, kQ), rgb(99, 0, 38));          // column 2: V[21] = 99
}

TEST_F(PreviewEngineTest, Mode2BreathIgnoresDirectionForThePhase) {
    state.mode = 2;
    state.colour = kWhite;
    state.direction = kDirectionSecond;
    auto f = ticks(1);                               // p = 4 either way
    EXPECT_EQ(tintOf(f, kLeftShift), rgb(3, 3, 3));  // B[127]
    EXPECT_EQ(tintOf(f, kEsc), rgb(7, 7, 7));        // B[122]

    PreviewEngine forward{hues};
    state.direction = kDirectionFirst;
    f = forward.tick(state);
    EXPECT_EQ(tintOf(f, kLeftShift), rgb(11, 11, 11));  // B[9]
    EXPECT_EQ(tintOf(f, kEsc), rgb(18, 18, 18));        // B[14]

    PreviewEngine wheel{hues};
    state.multicolour = true;
    f = wheel.tick(state);
    EXPECT_EQ(tintOf(f, kLeftShift), rgb(255, 10, 0));  // W[4]
    EXPECT_EQ(tintOf(f, kOne), rgb(255, 65, 0));        // column 2: W[14]
}

TEST_F(PreviewEngineTest, Mode3FollowsThePathCountingOnlyKeys) {
    state.mode = 3;
    state.multicolour = true;
    auto f = ticks(1);
    EXPECT_EQ(tintOf(f, kPause), rgb(255, 10, 0));   // key 0: W[4]
    EXPECT_EQ(tintOf(f, kScroll), rgb(255, 32, 0));  // key 1: W[9]
    EXPECT_EQ(tintOf(f, kEnter), rgb(24, 255, 0));   // key 87: W[(4 + 435) mod 192]

    PreviewEngine plain{hues};
    state.multicolour = false;
    state.colour = kWhite;
    f = plain.tick(state);
    EXPECT_EQ(tintOf(f, kPause), rgb(33, 33, 33));  // V[4]
}

TEST_F(PreviewEngineTest, Mode18RingsOutwardAndInward) {
    state.mode = 18;
    auto f = ticks(1);
    EXPECT_EQ(tintOf(f, kU), rgb(255, 152, 0));    // W[23]
    EXPECT_EQ(tintOf(f, kPause), rgb(2, 255, 0));  // W[(2 + 252) mod 192]

    PreviewEngine inward{hues};
    state.direction = kDirectionSecond;
    f = inward.tick(state);
    EXPECT_EQ(tintOf(f, kU), rgb(255, 109, 0));  // W[(190 + 21) mod 192]
}

TEST_F(PreviewEngineTest, Mode11GivesEachPlaceItsOffset) {
    state.mode = 11;
    auto f = ticks(1);
    EXPECT_EQ(tintOf(f, kPause), rgb(194, 255, 0));  // 33 + 3: W[36]
    EXPECT_EQ(tintOf(f, kScroll), rgb(0, 255, 14));  // 66 + 3: W[69]
    EXPECT_EQ(tintOf(f, kF10), rgb(255, 32, 0));     // 198 - 192 + 3: W[9]
}

TEST_F(PreviewEngineTest, ClearAndUserModes) {
    for (int mode : {7, 8, 9, 17, 19, 21, 0}) {
        state.mode = mode;
        EXPECT_EQ(ticks(1).kind, PreviewFrame::Kind::Clear) << mode;
    }
    state.mode = kUserDefinedMode;
    EXPECT_EQ(ticks(1).kind, PreviewFrame::Kind::Unchanged);
}

TEST_F(PreviewEngineTest, Mode10LightsThreePlacesPerTickInTheFixedOrder) {
    state.mode = 10;
    state.multicolour = true;
    auto f = ticks(1);
    // q runs 1, 2, 3: place 24 is empty, place 57 is Z, place 16 is grave.
    EXPECT_EQ(engine.levelOfSlot(86), 235);
    EXPECT_EQ(engine.hueOfSlot(86), 200);
    EXPECT_EQ(engine.levelOfSlot(21), 235);
    EXPECT_EQ(engine.hueOfSlot(21), 7);
    EXPECT_EQ(tintOf(f, kZ), rgb(235, 23, 0));  // W[8] at 235
    EXPECT_EQ(tintOf(f, kEsc), rgb(0, 0, 0));
    f = ticks(1);
    EXPECT_EQ(engine.levelOfSlot(86), 215);
}

TEST_F(PreviewEngineTest, Mode13RippleAlternatesFromBelowAndFromTheTop) {
    state.mode = 13;
    state.colour = kWhite;
    ticks(3);
    EXPECT_EQ(engine.levelOfSlot(93), 175);   // ,< at distance 2 from below F6's column
    EXPECT_EQ(engine.levelOfSlot(109), 175);  // right Alt
    ticks(3);
    EXPECT_EQ(engine.levelOfSlot(6), 0);  // F6 not yet
    auto f = ticks(1);
    EXPECT_EQ(engine.levelOfSlot(6), 175);  // tick 7: top reached, launched from the top
    EXPECT_EQ(tintOf(f, kF6), rgb(175, 175, 175));
    ticks(1);
    EXPECT_EQ(engine.levelOfSlot(29), 175);  // 8* right below
    ticks(10);
    EXPECT_EQ(engine.levelOfSlot(6), 9);  // tick 18: faded fast
    ticks(1);
    EXPECT_EQ(engine.levelOfSlot(6), 175);  // tick 19: launched from below 6 ticks earlier
}

TEST_F(PreviewEngineTest, Mode15DropsFallThreeAtATime) {
    state.mode = 15;
    state.colour = kWhite;
    ticks(1);
    for (int slot : {1, 4, 6})
        EXPECT_EQ(engine.levelOfSlot(slot), 235) << slot;  // F1 F4 F6
    ticks(1);
    for (int slot : {23, 26, 29})
        EXPECT_EQ(engine.levelOfSlot(slot), 235) << slot;  // 2@ 5% 8*
    ticks(1);
    for (int slot : {9, 12, 16})
        EXPECT_EQ(engine.levelOfSlot(slot), 235) << slot;  // F9 F12 Pause
    EXPECT_EQ(engine.levelOfSlot(44), 235);                // W: the first drops in row 2
}

TEST_F(PreviewEngineTest, Mode16LineRunsAcrossAndBackInFiftyFourTicks) {
    state.mode = 16;
    ticks(1);
    EXPECT_EQ(engine.levelOfSlot(0), 235);  // Esc
    ticks(2);
    EXPECT_EQ(engine.levelOfSlot(1), 235);   // F1
    EXPECT_EQ(engine.levelOfSlot(22), 235);  // 1!
    ticks(51);
    EXPECT_EQ(engine.levelOfSlot(0), 0);
    ticks(1);
    EXPECT_EQ(engine.levelOfSlot(0), 235);  // tick 55
}

TEST_F(PreviewEngineTest, Mode14ScriptRunsThroughItsPhasesAndStartsAgain) {
    state.mode = 14;
    state.multicolour = true;
    ticks(1);
    EXPECT_EQ(engine.levelOfSlot(0), 225);  // Esc, medium fade
    EXPECT_EQ(engine.hueOfSlot(0), 11);
    ticks(1);
    EXPECT_EQ(engine.hueOfSlot(21), 22);  // grave
    ticks(18);
    EXPECT_EQ(engine.scriptPhase(), 1);
    ticks(1);
    EXPECT_EQ(engine.levelOfSlot(43), 225);  // Q of the first pair
    std::vector<int> phases;
    for (int i = 0; i < 400 && phases.size() < 5; ++i) {
        ticks(1);
        if (phases.empty() || phases.back() != engine.scriptPhase()) {
            phases.push_back(engine.scriptPhase());
        }
    }
    EXPECT_EQ(phases, (std::vector<int>{1, 2, 3, 4, 0}));
}

TEST_F(PreviewEngineTest, ChoosingAModeResetsTheReactiveState) {
    state.mode = 10;
    ticks(2);
    EXPECT_NE(engine.levelOfSlot(86), 0);
    engine.modeChosen();
    state.mode = 4;
    ticks(1);
    EXPECT_EQ(engine.levelOfSlot(86), 0);
    EXPECT_EQ(engine.hueOfSlot(86), 0);
    EXPECT_EQ(engine.phaseOf(10), 0);  // mode 10 keeps no phase of its own
    // The front of mode 16 starts at Esc again.
    state.mode = 16;
    engine.modeChosen();
    ticks(1);
    EXPECT_EQ(engine.levelOfSlot(0), 235);
}

TEST_F(PreviewEngineTest, PhasesOfOtherModesSurviveAModeChange) {
    state.mode = 4;
    ticks(3);
    engine.modeChosen();
    state.mode = 12;
    ticks(1);
    engine.modeChosen();
    state.mode = 4;
    EXPECT_EQ(tintOf(ticks(1), kEsc), rgb(255, 26, 0));  // W[8]
}

// A hue source that ticks the engine again from inside a step, as a timer
// firing during a slow redraw would.
class ReenteringHues : public HueSource {
  public:
    int nextHue() override {
        if (engine && state)
            innerKind = engine->tick(*state).kind;
        return 5;
    }
    PreviewEngine* engine = nullptr;
    const LightingState* state = nullptr;
    std::optional<PreviewFrame::Kind> innerKind;
};

TEST(PreviewEngineGuard, ATickDuringAStepIsSkipped) {
    ReenteringHues hues;
    PreviewEngine engine{hues};
    LightingState state;
    state.panelActive = true;
    state.mode = 10;
    hues.engine = &engine;
    hues.state = &state;
    const auto& f = engine.tick(state);
    ASSERT_TRUE(hues.innerKind.has_value());
    EXPECT_EQ(*hues.innerKind, PreviewFrame::Kind::Unchanged);
    EXPECT_EQ(f.kind, PreviewFrame::Kind::Tints);
    EXPECT_EQ(engine.levelOfSlot(86), 235);  // Z lit once, not twice faded
}

}  // namespace
}  // namespace qm::lighting
