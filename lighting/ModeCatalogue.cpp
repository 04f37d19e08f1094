#include "lighting/ModeCatalogue.h"

namespace qm::lighting {

ModeOptions modeOptions(int mode) {
    ModeOptions o;
    if (mode < 1 || mode > 20 || mode == 19)
        return o;
    o.known = true;
    o.brightness = true;
    o.speed = (mode >= 1 && mode <= 5) || (mode >= 7 && mode <= 15);
    switch (mode) {
        case 1:
        case 2:
        case 3:
            o.direction = DirectionKind::LeftRight;
            break;
        case 12:
            o.direction = DirectionKind::UpDown;
            break;
        case 18:
            o.direction = DirectionKind::OutwardInward;
            break;
        default:
            break;
    }
    switch (mode) {
        case 1:
        case 2:
        case 3:
        case 5:
        case 7:
        case 8:
        case 9:
        case 10:
        case 13:
        case 14:
        case 15:
            o.colours = ColourGroup::Main;
            break;
        case 6:
        case 16:
            o.colours = ColourGroup::Second;
            break;
        default:
            break;
    }
    o.mode17Colours = mode == 17;
    o.userColours = mode == 20;
    return o;
}

bool modeWritesMulticolour(int mode) {
    switch (mode) {
        case 1:
        case 2:
        case 3:
        case 5:
        case 7:
        case 8:
        case 9:
        case 13:
        case 14:
        case 15:
            return true;
        default:
            return false;
    }
}

}  // namespace qm::lighting
