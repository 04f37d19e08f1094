// The on-screen imitation of the keyboard's lighting modes. Every 50 ms tick of
// the main window computes one step from the lighting state and the engine's
// own phases; the result is a tint (or none) per key button. It never talks to
// the keyboard; brightness and speed do not affect it.
//
// Reactive modes 13 to 16 keep a moving front as four bit sets over the key
// grid (a byte per column, bit r = row r, bit 6 = a row just below the grid).
// A set that moves diagonally steps every bit one column sideways and,
// separately, one row up or down, so a single lit key grows into one quarter
// of a diamond outline: the four quarters together make the ripple of mode 13
// and the slanted line of mode 16 (27 ticks across, 27 back).
//
// Mode 14 plays a fixed script: twenty groups sweeping diagonally from Esc
// (group g holds the grid keys with column + row = g + 1; the first group also
// takes column + row = 0 and the last everything from 20 on), then 31 steps
// over sixteen mirrored pairs closing in on the home row, a wait until L has
// faded, a ripple from O until the left Ctrl lights, and a wait until that has
// faded.
#pragma once

#include <array>
#include <cstdint>

#include "lighting/HueSource.h"
#include "lighting/LightingState.h"
#include "lighting/PreviewFrame.h"
#include "lighting/PreviewTables.h"

namespace qm::lighting {

class PreviewEngine {
  public:
    explicit PreviewEngine(HueSource& hues);

    // The user chose an entry of the mode list: the reactive state starts over
    // before the next step.
    void modeChosen() { resetPending_ = true; }

    // One tick of the preview timer. Returns Unchanged while the panel is
    // inactive or when called again from inside a running step.
    const PreviewFrame& tick(const LightingState& state);

    // Per-key preview state, by colour slot (for diagnosis and tests).
    int levelOfSlot(int slot) const { return level_[slot]; }
    int hueOfSlot(int slot) const { return hue_[slot]; }
    int phaseOf(int mode) const { return phase_[mode]; }
    int scriptPhase() const { return scriptPhase_; }
    uint8_t frontUnion(int column) const;

  private:
    using Front = std::array<std::array<uint8_t, preview::kGridColumns>, 4>;

    void step(const LightingState& s);
    void resetReactive(int mode);
    void startFront(int mode);

    void tintGridColumn(int column, Colour c);
    void tintGridRow(int row, Colour c);
    void tintAllGrid(Colour c);
    void tintRing(int ring, Colour c);

    void light(int slot, bool multicolour);
    void lightFront(bool multicolour);
    void moveFront(int mode);
    void fadeAndTintPath(const LightingState& s, preview::Fade rule);
    void reactive(const LightingState& s);
    void runScript(const LightingState& s);

    HueSource& hues_;
    PreviewFrame frame_;
    const PreviewFrame idle_{};  // always Unchanged
    bool running_ = false;
    bool resetPending_ = false;

    std::array<int, 21> phase_{};
    std::array<uint8_t, kKeySlotCount> level_{};
    std::array<uint8_t, kKeySlotCount> hue_{};

    int randomPlace_ = 0;                            // mode 10
    std::array<int, preview::kPathSize> pathHue_{};  // mode 11
    bool pathHueReady_ = false;

    Front front_{};
    int frontMode_ = 0;
    int dropBase_ = 0;  // mode 15

    int scriptPhase_ = 0;  // mode 14
    int scriptStep_ = 0;
    int scriptHue_ = 0;
    bool leftCtrlLit_ = false;
};

}  // namespace qm::lighting
