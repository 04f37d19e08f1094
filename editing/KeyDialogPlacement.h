// Where the key dialog opens: beside the key button that was clicked, never
// over it, so the user still sees which key is being changed. First a corner
// where it fits whole (right-below, right-above, left-below, left-above); else
// along one side of the key (below, above, right, left), slid along that side
// to stay on the screen; only a screen too small for any of these gets the
// right-below corner pulled back onto the screen.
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
