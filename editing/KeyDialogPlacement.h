// Where the key dialog opens: beside the key button that was clicked, on the
// first side where it fits on the screen, trying right-below, right-above,
// left-below and left-above; right-below when none fits.
#pragma once

namespace qm::editing {

struct ScreenRect {
    int left = 0;
    int top = 0;
    int right = 0;  // exclusive
    int bottom = 0;
};

struct ScreenPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

// The dialog's top-left corner. The button and the result are in coordinates
// relative to the screen's top-left corner.
ScreenPoint placeBesideButton(const ScreenRect& button, int dialogWidth, int dialogHeight,
                              int screenWidth, int screenHeight);

// The top-left corner that centres the dialog on the screen.
ScreenPoint centreOnScreen(int dialogWidth, int dialogHeight, int screenWidth, int screenHeight);

}  // namespace qm::editing
