/*
 * Answers what the panel offers for a mode from one constant table indexed by mode number. Both
 * public functions look the row up through rowOf, which turns a number outside the table and a row
 * marked unknown into the same null result, so neither has to check the range.
 */
#include "lighting/ModeCatalogue.h"

#include <array>

namespace qm::lighting {

namespace {

// One row per mode number: what the panel offers and whether choosing the mode
// also writes the multicolour flag. Every mode that writes the flag offers the
// main colours; mode 10 offers them without writing it.
struct ModeRow {
    // False marks a number inside the table that is no mode, such as 0 or 19.
    bool known;
    bool speed;
    DirectionKind direction;
    ColourGroup colours;
    bool writesMulticolour;
};

using D = DirectionKind;
using C = ColourGroup;

// clang-format off
constexpr std::array<ModeRow, 21> kModes = {{
    /*  0 */ {false, false, D::None,          C::None,   false},
    /*  1 */ {true,  true,  D::LeftRight,     C::Main,   true},
    /*  2 */ {true,  true,  D::LeftRight,     C::Main,   true},
    /*  3 */ {true,  true,  D::LeftRight,     C::Main,   true},
    /*  4 */ {true,  true,  D::None,          C::None,   false},
    /*  5 */ {true,  true,  D::None,          C::Main,   true},
    /*  6 */ {true,  false, D::None,          C::Second, false},
    /*  7 */ {true,  true,  D::None,          C::Main,   true},
    /*  8 */ {true,  true,  D::None,          C::Main,   true},
    /*  9 */ {true,  true,  D::None,          C::Main,   true},
    /* 10 */ {true,  true,  D::None,          C::Main,   false},
    /* 11 */ {true,  true,  D::None,          C::None,   false},
    /* 12 */ {true,  true,  D::UpDown,        C::None,   false},
    /* 13 */ {true,  true,  D::None,          C::Main,   true},
    /* 14 */ {true,  true,  D::None,          C::Main,   true},
    /* 15 */ {true,  true,  D::None,          C::Main,   true},
    /* 16 */ {true,  false, D::None,          C::Second, false},
    /* 17 */ {true,  false, D::None,          C::None,   false},
    /* 18 */ {true,  false, D::OutwardInward, C::None,   false},
    /* 19 */ {false, false, D::None,          C::None,   false},
    /* 20 */ {true,  false, D::None,          C::None,   false},
}};
// clang-format on

const ModeRow* rowOf(int mode) {
    // The range tests must come before the table access, since the mode may be any byte the
    // keyboard stored.
    if (mode < 0 || mode >= static_cast<int>(kModes.size()) || !kModes[mode].known) {
        return nullptr;
    }
    return &kModes[mode];
}

}  // namespace

// An unknown mode returns the defaults, with everything off. Mode 12 gives brightness, speed and
// an UpDown direction but no colours.
ModeOptions modeOptions(int mode) {
    ModeOptions o;
    const ModeRow* row = rowOf(mode);
    if (row == nullptr) {
        return o;
    }
    o.known = true;
    o.brightness = true;
    o.speed = row->speed;
    o.direction = row->direction;
    o.colours = row->colours;
    // These two groups belong to a single mode each, so they are derived from the number instead
    // of taking a table column.
    o.mode17Colours = mode == 17;
    o.userColours = mode == 20;
    return o;
}

bool modeWritesMulticolour(int mode) {
    const ModeRow* row = rowOf(mode);
    return row != nullptr && row->writesMulticolour;
}

}  // namespace qm::lighting
