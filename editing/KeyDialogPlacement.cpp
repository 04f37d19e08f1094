#include "editing/KeyDialogPlacement.h"

namespace qm::editing {

ScreenPoint placeBesideButton(const ScreenRect& button, int dialogWidth, int dialogHeight,
                              int screenWidth, int screenHeight) {
    const bool right = screenWidth - button.right >= dialogWidth;
    const bool left = button.left >= dialogWidth;
    const bool below = screenHeight - button.bottom >= dialogHeight;
    const bool above = button.top >= dialogHeight;
    const ScreenPoint rightBelow{button.right, button.bottom};
    if (right && below) {
        return rightBelow;
    }
    if (right && above) {
        return {button.right, button.top - dialogHeight};
    }
    if (left && below) {
        return {button.left - dialogWidth, button.bottom};
    }
    if (left && above) {
        return {button.left - dialogWidth, button.top - dialogHeight};
    }
    return rightBelow;
}

ScreenPoint centreOnScreen(int dialogWidth, int dialogHeight, int screenWidth, int screenHeight) {
    return {(screenWidth - dialogWidth) / 2, (screenHeight - dialogHeight) / 2};
}

}  // namespace qm::editing
