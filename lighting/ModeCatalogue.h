// What the lighting panel offers for each mode number the keyboard stores.
#pragma once

namespace qm::lighting {

enum class DirectionKind { None, LeftRight, UpDown, OutwardInward };
enum class ColourGroup { None, Main, Second };

struct ModeOptions {
    bool known = false;  // 1..18 and 20; anything else offers nothing
    bool brightness = false;
    bool speed = false;
    DirectionKind direction = DirectionKind::None;
    ColourGroup colours = ColourGroup::None;
    bool mode17Colours = false;
    bool userColours = false;
};

ModeOptions modeOptions(int mode);

// Choosing one of these modes also writes the multicolour flag.
bool modeWritesMulticolour(int mode);

}  // namespace qm::lighting
