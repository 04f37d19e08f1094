/*
 * Turns a lighting state into one frame of key tints per timer tick. Control runs from tick to
 * step, which picks the mode: computed patterns read colour tables at a running phase, while mode
 * 10 and the reactive modes raise keys to full level and then fade them along the key path. A
 * reactive step has a fixed order: relaunch or script, light the front, move it, fade and tint.
 * Levels and hues are shared by those modes and indexed by colour slot, whereas the frame uses
 * tint indices; Layout translates positions into both.
 */
#include "lighting/PreviewEngine.h"

#include <vector>

namespace qm::lighting {

using namespace preview;

namespace {

// Both slots index level_, which runScript polls: L must reach 0 before the ripple starts, the
// left Ctrl before the script repeats.
constexpr int kLeftCtrlSlot = 105;
constexpr int kLSlot = 72;
constexpr int kRippleColumn = 9;  // mode 13: under F6
constexpr int kLineColumn = 1;    // mode 16: Esc
// Bit 6 lies one row past the six that lightFront reads, so a front standing here lights nothing
// until it moves up.
constexpr int kBelowGrid = 0x40;
constexpr int kTopRow = 0x01;
constexpr int kScriptGroups = 20;
// Two passes over the 16 pairs less the final step: step 30 takes pair 30 % 16 = 14, so the second
// pass stops at C and comma.
constexpr int kScriptPairSteps = 31;

// Mode 14's pairs: mirrored keys of the letter and number rows, outside in.
constexpr int kScriptPairs[16][2] = {
    {1044, 1053}, {1045, 1052}, {1046, 1051}, {1047, 1050},  // Q-P W-O E-I R-U
    {1058, 1067}, {1059, 1066}, {1060, 1065}, {1061, 1064},  // A-; S-L D-K F-J
    {1071, 1080}, {1072, 1079}, {1073, 1078}, {1074, 1077},  // Z-/ X-. C-, V-M
    {1030, 1039}, {1031, 1038}, {1032, 1037}, {1033, 1036},  // 1-0 2-9 3-8 4-7
};
constexpr int kScriptRippleColumn = 10;  // O
constexpr int kScriptRippleRow = 2;

// Directions of the four front sets: {columns, rows} per set.
constexpr int kDiagonal[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
constexpr int kVertical[4][2] = {{0, -1}, {0, -1}, {0, 1}, {0, 1}};

// Tint indices and slots of the tables, resolved once.
struct Layout {
    // A value of -1 marks a place without a tintable key, here and in the three arrays below; code
    // that indexes with these values tests for it first.
    std::array<std::array<int, kGridRows>, kGridColumns> gridIndex{};
    std::array<std::array<int, kGridRows>, kGridColumns> gridSlot{};
    std::array<int, kPathSize> pathIndex{};
    std::array<int, kPathSize> pathSlot{};
    std::array<std::vector<int>, kRingCount> ringIndex;
    std::array<std::vector<int>, kScriptGroups> groupSlots;

    Layout() {
        for (int c = 0; c < kGridColumns; ++c) {
            for (int r = 0; r < kGridRows; ++r) {
                int id = kGrid[c][r];
                auto i = id ? tintIndexOf(id) : std::nullopt;
                gridIndex[c][r] = i ? static_cast<int>(*i) : -1;
                gridSlot[c][r] = i ? slotOfButton(id) : -1;
                if (i) {
                    int sum = c + r;
                    // Q at column 2, row 2 has the sum 4 and goes to group 3. Merging both ends
                    // keeps g within 0..19.
                    int g = sum <= 1 ? 0 : (sum >= 20 ? kScriptGroups - 1 : sum - 1);
                    groupSlots[g].push_back(gridSlot[c][r]);
                }
            }
        }
        for (int p = 0; p < kPathSize; ++p) {
            auto i = kPath[p] ? tintIndexOf(kPath[p]) : std::nullopt;
            pathIndex[p] = i ? static_cast<int>(*i) : -1;
            pathSlot[p] = i ? slotOfButton(kPath[p]) : -1;
        }
        for (int r = 0; r < kRingCount; ++r) {
            for (int id : kRings[r]) {
                if (id == 0)
                    break;
                // Ring ids must be tintable: the optional is dereferenced directly, whereas grid
                // and path ids without a tint index become -1.
                ringIndex[r].push_back(static_cast<int>(*tintIndexOf(id)));
            }
        }
    }
};

// Built on the first call and shared by all engines; the constructor calls it so that this work
// does not fall into the first tick.
const Layout& layout() {
    static const Layout l;
    return l;
}

// Moves one bit set a step: sideways and vertically, separately, so that a
// diagonal mover keeps a 45-degree front closed. Bits leaving the grid are lost.
void moveSet(std::array<uint8_t, kGridColumns>& set, int dc, int dr) {
    // A fresh set receives the result, so a bit already moved is not moved again in the same pass.
    // With {-1, -1}, 0x40 in column 9 becomes 0x20 in column 9 and 0x40 in column 8.
    std::array<uint8_t, kGridColumns> next{};
    for (int c = 0; c < kGridColumns; ++c) {
        uint8_t bits = set[c];
        if (!bits)
            continue;
        if (dr != 0) {
            // The mask keeps row 6 and drops what would become bit 7; going up, row 0 falls off
            // the end of the shift.
            uint8_t v = dr > 0 ? static_cast<uint8_t>((bits << 1) & 0x7F) : bits >> 1;
            next[c] |= v;
        }
        if (dc != 0) {
            int to = c + dc;
            if (to >= 0 && to < kGridColumns)
                next[to] |= bits;
        }
    }
    set = next;
}

}  // namespace

PreviewEngine::PreviewEngine(HueSource& hues) : hues_(hues) {
    layout();
}

uint8_t PreviewEngine::frontUnion(int column) const {
    return front_[0][column] | front_[1][column] | front_[2][column] | front_[3][column];
}

const PreviewFrame& PreviewEngine::tick(const LightingState& state) {
    // A nested tick must not touch the frame the running step is building.
    if (!state.panelActive || running_) {
        return idle_;
    }
    running_ = true;
    hues_.reseed();
    // A choice made while the panel was inactive is still pending here, since the early return
    // leaves the flag alone.
    if (resetPending_) {
        resetPending_ = false;
        resetReactive(state.mode);
    }
    step(state);
    running_ = false;
    // Refers to the engine's own frame, which the next step overwrites.
    return frame_;
}

// Clears levels and hues too, which startFront alone does not: there, keys already lit stay lit
// and fade out. phase_, randomPlace_ and pathHue_ are kept, so the modes using them carry on from
// where they stood.
void PreviewEngine::resetReactive(int mode) {
    level_.fill(0);
    hue_.fill(0);
    scriptPhase_ = 0;
    scriptStep_ = 0;
    scriptHue_ = 0;
    startFront(mode);
}

// Records the mode so that reactive can tell when the front belongs to another one. In modes 13
// and 16 the four sets start on the same cell and separate as they move; modes 14 and 15 start
// empty and are fed later.
void PreviewEngine::startFront(int mode) {
    for (auto& set : front_)
        set.fill(0);
    frontMode_ = mode;
    dropBase_ = 0;
    if (mode == 13) {
        for (auto& set : front_)
            set[kRippleColumn] = kBelowGrid;
    } else if (mode == 16) {
        for (auto& set : front_)
            set[kLineColumn] = kTopRow;
    } else if (mode == 14) {
        scriptPhase_ = 0;
        scriptStep_ = 0;
    }
}

void PreviewEngine::tintGridColumn(int column, Colour c) {
    const auto& l = layout();
    for (int r = 0; r < kGridRows; ++r) {
        int i = l.gridIndex[column][r];
        if (i >= 0)
            frame_.set(i, c);
    }
}

void PreviewEngine::tintGridRow(int row, Colour c) {
    const auto& l = layout();
    for (int col = 0; col < kGridColumns; ++col) {
        int i = l.gridIndex[col][row];
        if (i >= 0)
            frame_.set(i, c);
    }
}

void PreviewEngine::tintAllGrid(Colour c) {
    for (int col = 0; col < kGridColumns; ++col)
        tintGridColumn(col, c);
}

void PreviewEngine::tintRing(int ring, Colour c) {
    for (int i : layout().ringIndex[ring])
        frame_.set(i, c);
}

void PreviewEngine::step(const LightingState& s) {
    const int mode = s.mode;
    const bool m = s.multicolour;
    const Colour c = s.colour;
    const int d = s.direction;
    const auto& l = layout();

    frame_.clearTints();
    frame_.kind = PreviewFrame::Kind::Tints;
    // Modes within 0..20 keep their own phase and resume it; others share entry 0. Toggling
    // multicolour may change the modulus, and advance brings the old phase into range: 150 in mode
    // 1 becomes (150 + 7) % 96 = 61.
    int& p = phase_[(mode >= 0 && mode < 21) ? mode : 0];

    switch (mode) {
        case 1:
            if (m) {
                // The step equals the column spacing, so the pattern shifts by exactly one column
                // per tick: leftward when direction is non-zero, rightward when it is 0.
                p = advance(p, 9, kWheelSize, d);
                for (int k = 0; k < kGridColumns; ++k) {
                    tintGridColumn(k, kWheel[(p + 9 * k) % kWheelSize]);
                }
            } else {
                p = advance(p, 7, kWaveSize, d);
                for (int k = 0; k < kGridColumns; ++k) {
                    tintGridColumn(k, scaled(c, kWave[(p + 7 * k) % kWaveSize]));
                }
            }
            break;
        case 2:
            if (m) {
                p = advance(p, 4, kWheelSize, d);
                for (int k = 0; k < kGridColumns; ++k) {
                    tintGridColumn(k, kWheel[(p + 5 * k) % kWheelSize]);
                }
            } else {
                p = advance(p, 4, kBreathSize, 0xFF);
                for (int k = 0; k < kGridColumns; ++k) {
                    // The phase itself runs forward only; direction decides whether the column
                    // offset is added or subtracted, and so which way the wave travels. With p = 0
                    // and direction 0, column 0 reads entry 123.
                    int at = advance(p, 5 * (k + 1), kBreathSize, d);
                    tintGridColumn(k, scaled(c, kBreath[at]));
                }
            }
            break;
        case 3: {
            if (m) {
                p = advance(p, 4, kWheelSize, d);
            } else {
                p = advance(p, 4, kWaveSize, d);
            }
            // Counts only tintable places, so gaps in the path do not cause jumps in the gradient.
            int j = 0;
            for (int place = 0; place < kPathSize; ++place) {
                int i = l.pathIndex[place];
                if (i < 0)
                    continue;
                frame_.set(i, m ? kWheel[(p + 5 * j) % kWheelSize]
                                : scaled(c, kWave[(p + 5 * j) % kWaveSize]));
                ++j;
            }
            break;
        }
        case 4:
            p = advance(p, 2, kWheelSize, d);
            tintAllGrid(kWheel[p]);
            break;
        case 5:
            // Direction is ignored: the breath curve mirrors itself and would look the same
            // backward.
            p = advance(p, 2, kBreathSize, 0xFF);
            for (int k = 0; k < kGridColumns; ++k) {
                tintGridColumn(k, scaled(m ? kWheel[(7 * k) % kWheelSize] : c, kBreath[p]));
            }
            break;
        case 6:
            if (m) {
                for (int r = 0; r < kRingCount; ++r)
                    tintRing(r, kWheel[5 * (r + 1)]);
            } else {
                tintAllGrid(c);
            }
            break;
        case 10:
            // Three places per tick cover the 96 places in 32 ticks, which is also how long a
            // Normal fade from 255 takes, so a key has just gone dark when its turn returns.
            for (int n = 0; n < 3; ++n) {
                randomPlace_ = (randomPlace_ + 1) % kPathSize;
                int slot = l.pathSlot[kRandomOrder[randomPlace_]];
                if (slot >= 0) {
                    level_[slot] = 255;
                    hue_[slot] = static_cast<uint8_t>(hues_.nextHue());
                }
            }
            fadeAndTintPath(s, Fade::Normal);
            break;
        case 11:
            if (!pathHueReady_) {
                int o = 33;
                for (int place = 0; place < kPathSize; ++place) {
                    pathHue_[place] = o;
                    o += 33;
                    // Place 63 starts at exactly 192, one past the wheel. That value is never used
                    // as an index, because the loop below advances and wraps it to 0 first.
                    if (o > kWheelSize)
                        o -= kWheelSize;
                }
                pathHueReady_ = true;
            }
            for (int place = 0; place < kPathSize; ++place) {
                int& o = pathHue_[place];
                o += 3;
                if (o >= kWheelSize)
                    o = 0;
                if (l.pathIndex[place] >= 0)
                    frame_.set(l.pathIndex[place], kWheel[o]);
            }
            break;
        case 12:
            p = advance(p, 3, kWheelSize, d);
            for (int r = 0; r < kGridRows; ++r)
                tintGridRow(r, kWheel[(p + 32 * r) % kWheelSize]);
            break;
        case 13:
        case 14:
        case 15:
        case 16:
            reactive(s);
            break;
        case 18:
            p = advance(p, 2, kWheelSize, d);
            for (int r = 0; r < kRingCount; ++r) {
                tintRing(r, kWheel[(p + 21 * (r + 1)) % kWheelSize]);
            }
            break;
        case kUserDefinedMode:
            // The tints were cleared above, but this kind makes the buttons keep what they show.
            frame_.kind = PreviewFrame::Kind::Unchanged;
            break;
        default:  // 7, 8, 9, 17 and anything unknown
            frame_.kind = PreviewFrame::Kind::Clear;
            break;
    }
}

// Only raises the level; fadeAndTintPath does the tinting. Negative slots are accepted because
// lightFront also passes cells without a key.
void PreviewEngine::light(int slot, bool multicolour) {
    if (slot < 0)
        return;
    level_[slot] = 255;
    if (multicolour)
        hue_[slot] = static_cast<uint8_t>(hues_.nextHue());
    if (slot == kLeftCtrlSlot)
        leftCtrlLit_ = true;
}

void PreviewEngine::lightFront(bool multicolour) {
    const auto& l = layout();
    for (int col = 0; col < kGridColumns; ++col) {
        uint8_t bits = frontUnion(col);
        for (int r = 0; r < kGridRows; ++r) {
            if (bits & (1u << r))
                light(l.gridSlot[col][r], multicolour);
        }
    }
}

void PreviewEngine::moveFront(int mode) {
    const auto& dir = mode == 15 ? kVertical : kDiagonal;
    for (int i = 0; i < 4; ++i)
        moveSet(front_[i], dir[i][0], dir[i][1]);
}

// Each slot may stand at only one path place, or it would fade twice per tick. Fading precedes
// tinting, so a key just lit at 255 first shows 235 under Normal.
void PreviewEngine::fadeAndTintPath(const LightingState& s, Fade rule) {
    const auto& l = layout();
    for (int place = 0; place < kPathSize; ++place) {
        int slot = l.pathSlot[place];
        if (slot < 0)
            continue;
        level_[slot] = static_cast<uint8_t>(faded(level_[slot], rule));
        Colour base = s.multicolour ? kHueWheel[hue_[slot]] : s.colour;
        // Level 0 is tinted as well: the frame leaves unlisted buttons alone, so a skipped key
        // would keep its last overlay.
        frame_.set(l.pathIndex[place], scaled(base, level_[slot]));
    }
}

void PreviewEngine::reactive(const LightingState& s) {
    const int mode = s.mode;
    // Catches a mode change that came without modeChosen; after a reset frontMode_ already
    // matches.
    if (frontMode_ != mode)
        startFront(mode);

    // Re-launches that keep the fronts of modes 13 and 16 going.
    if (mode == 13 || mode == 16) {
        int top = mode == 13 ? kRippleColumn : kLineColumn;
        int bottom = mode == 13 ? kRippleColumn : kGridColumns - 1;
        // In mode 13 the front climbs from bit 6 to row 0 in six moves. Refilling all four sets
        // then gives the downward pair a new start, and six moves later the test below sends the
        // upward pair off again.
        if (frontUnion(top) == kTopRow) {
            for (auto& set : front_)
                set[top] = kTopRow;
        }
        // Mode 16 tests column 22, past the last key: 21 columns and 6 rows from Esc make the 27
        // moves of one crossing.
        if (frontUnion(bottom) == kBelowGrid) {
            for (auto& set : front_)
                set[bottom] |= kBelowGrid;
        }
    }
    if (mode == 15) {
        // From base 0 the drops start in columns 3, 6 and 9 and the base becomes 16; the next tick
        // takes 19, 22 and 2. Only set 2 is seeded, and it moves straight down.
        int col = dropBase_;
        for (int n = 1; n <= 3; ++n) {
            col = (dropBase_ + 3 * n) % kGridColumns;
            front_[2][col] |= kTopRow;
        }
        dropBase_ = (col + 7) % kGridColumns;
    }

    leftCtrlLit_ = false;
    if (mode == 14)
        runScript(s);
    lightFront(s.multicolour);
    // Tested after lightFront, which sets the flag through light, and before moveFront changes the
    // sets.
    if (mode == 14 && scriptPhase_ == 3) {
        bool empty = true;
        for (int col = 0; col < kGridColumns; ++col)
            empty = empty && frontUnion(col) == 0;
        // An emptied front cannot reach the left Ctrl any more; do not stall.
        if (leftCtrlLit_ || empty)
            scriptPhase_ = 4;
    }
    moveFront(mode);
    Fade rule = mode == 13 ? Fade::Fast : (mode == 14 ? Fade::Medium : Fade::Normal);
    fadeAndTintPath(s, rule);
}

void PreviewEngine::runScript(const LightingState& s) {
    const auto& l = layout();
    switch (scriptPhase_) {
        case 0:
            for (int slot : l.groupSlots[scriptStep_]) {
                // Stays within 0..254 and advances even in single-colour mode. The hue is written
                // after light, which is told not to draw a random one.
                scriptHue_ = (scriptHue_ + 11) % 255;
                light(slot, false);
                if (s.multicolour)
                    hue_[slot] = static_cast<uint8_t>(scriptHue_);
            }
            if (++scriptStep_ == kScriptGroups) {
                scriptPhase_ = 1;
                scriptStep_ = 0;
            }
            break;
        case 1:
            if (scriptStep_ < kScriptPairSteps) {
                for (int id : kScriptPairs[scriptStep_ % 16]) {
                    int slot = slotOfButton(id);
                    scriptHue_ = (scriptHue_ + 1) % 255;
                    light(slot, false);
                    if (s.multicolour)
                        hue_[slot] = static_cast<uint8_t>(scriptHue_);
                }
                ++scriptStep_;
            } else if (level_[kLSlot] == 0) {
                // L belongs to pair 5 and is last lit at step 21; this waits out the rest of its
                // fade.
                scriptPhase_ = 2;
            }
            break;
        case 2:
            // The seed is lit in this same tick, as lightFront follows. The left Ctrl, ten columns
            // and three rows away, is reached after 13 moves.
            for (auto& set : front_)
                set[kScriptRippleColumn] |= 1u << kScriptRippleRow;
            scriptPhase_ = 3;
            break;
        case 3:
            break;  // decided after the front was lit
        case 4:
            if (level_[kLeftCtrlSlot] == 0) {
                scriptPhase_ = 0;
                // Must return to 0 here: scriptStep_ still holds 31 from the pairs, and phase 0
                // uses it to index the twenty groups.
                scriptStep_ = 0;
            }
            break;
    }
}

}  // namespace qm::lighting
