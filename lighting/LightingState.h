// The in-memory mirror of the current profile's lighting parameters, shared by
// the lighting panel, the per-key lighting and the on-screen preview.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "lighting/Colour.h"

namespace qm::lighting {

inline constexpr int kDirectionFirst = 0xFF;   // left, up or outward
inline constexpr int kDirectionSecond = 0x00;  // right, down or inward
inline constexpr int kUserDefinedMode = 20;

// One entry of the panel's mode list: its position and the mode it stands for.
struct ModeEntry {
    int listIndex;
    int mode;
};

struct LightingState {
    std::array<uint8_t, 32> supportedModes{};
    std::vector<ModeEntry> modeTable;
    int currentProfile = 0;

    int mode = 0;
    int brightness = 0;
    int speed = 0;  // the device value; the slider shows 5 - speed
    int direction = kDirectionFirst;
    bool multicolour = false;
    Colour colour = 0;
    int reportRate = 0;
    int mode17Colour = 0;
    bool singleKeyTrigger = false;
    bool gridTrigger = false;
    bool mode7Option = false;
    Colour secondColour = 0;
    bool secondMulticolour = false;
    Colour thirdColour = 0;
    bool thirdMulticolour = false;

    bool panelActive = false;

    // Per-key lighting is offered only when the keyboard lists the user mode.
    bool supportsUserMode() const {
        for (uint8_t m : supportedModes) {
            if (m == kUserDefinedMode)
                return true;
        }
        return false;
    }
};

}  // namespace qm::lighting
