// How the lighting models reach the key buttons of the main window: colour
// overlays (the preview and the user colours) and the way back to showing the
// keys' functions. The main window implements it; tests record.
#pragma once

#include "lighting/Colour.h"

namespace qm::lighting {

class KeyOverlaySink {
  public:
    virtual ~KeyOverlaySink() = default;
    // Removes the colour overlay of every key button (G keys, key buttons, Fn).
    virtual void clearOverlays() = 0;
    virtual void setOverlay(int controlId, Colour colour) = 0;
    // The key buttons show their key assignments again.
    virtual void showKeyFunctions() = 0;
};

}  // namespace qm::lighting
