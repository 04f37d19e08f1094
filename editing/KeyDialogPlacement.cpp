/*
 * Turns the button, dialog and screen sizes into a top-left corner, keeping no state. Four tests
 * find the sides with room, and the first placement that fits is returned, so the order of the ifs
 * is the order of preference.
 */
#include "editing/KeyDialogPlacement.h"

#include <algorithm>

namespace qm::editing {

namespace {

// v moved into 0..limit - size (0 when the size exceeds the limit).
int keepOnScreen(int v, int size, int limit) {
    // The inner max keeps the upper bound from going below the lower one, which std::clamp
    // forbids. With limit 1000 and size 300, 900 becomes 700.
    return std::clamp(v, 0, std::max(0, limit - size));
}

}  // namespace

ScreenPoint placeBesideButton(const ScreenRect& button, int dialogWidth, int dialogHeight,
                              int screenWidth, int screenHeight) {
    // An exact fit counts: a button ending at 700 on a 1000 wide screen has room for a 300 wide
    // dialog.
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
    const int slidX = keepOnScreen(button.left, dialogWidth, screenWidth);
    const int slidY = keepOnScreen(button.top, dialogHeight, screenHeight);
    // Sliding can show the whole dialog only when it is no larger than the screen along that axis.
    const bool wholeWidth = dialogWidth <= screenWidth;
    const bool wholeHeight = dialogHeight <= screenHeight;
    if (below && wholeWidth) {
        return {slidX, button.bottom};
    }
    if (above && wholeWidth) {
        return {slidX, button.top - dialogHeight};
    }
    if (right && wholeHeight) {
        return {button.right, slidY};
    }
    if (left && wholeHeight) {
        return {button.left - dialogWidth, slidY};
    }
    // Both axes are clamped here, so the dialog may cover the button.
    return {keepOnScreen(rightBelow.x, dialogWidth, screenWidth),
            keepOnScreen(rightBelow.y, dialogHeight, screenHeight)};
}

ScreenPoint centreOnScreen(int dialogWidth, int dialogHeight, int screenWidth, int screenHeight) {
    return {(screenWidth - dialogWidth) / 2, (screenHeight - dialogHeight) / 2};
}

}  // namespace qm::editing
