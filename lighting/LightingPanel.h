// The model behind the lighting panel of the main window: which controls show
// for the chosen mode, what every click changes and writes (at once, each in
// its own bracket), and everything the widget needs to draw itself. The
// widget shows view() and forwards clicks; the key buttons are reached
// through a KeyOverlaySink.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lighting/KeyOverlaySink.h"
#include "lighting/LightingParams.h"
#include "lighting/PreviewEngine.h"
#include "lighting/UserLighting.h"

namespace qm::lighting {

// Skin keys whose x and y place the direction caption and its two pictures.
struct DirectionLayout {
    const char* caption;
    const char* first;
    const char* second;
};
DirectionLayout directionLayoutFor(int mode);

struct PanelView {
    bool active = false;
    std::string switchPicture;  // dengdown.bmp on, dengup.bmp off
    std::vector<int> visibleControls;
    bool isVisible(int controlId) const;

    std::vector<std::string> modeNames;
    int selectedEntry = -1;  // -1: no selection

    int reportPressed = 0;
    int brightnessPosition = 0;
    std::string brightnessPicture;
    int speedPosition = 0;
    std::string speedPicture;

    Colour colour = 0;               // both colour buttons
    std::string multicolourPicture;  // both toggles: sjsdown.bmp on, sjsup.bmp off
    std::array<std::string, 4> mode17Pictures;

    DirectionLayout directionLayout{};
    std::string directionFirstPicture;
    std::string directionSecondPicture;

    // The user mode controls.
    std::vector<std::string> userModeNames;
    int userModeIndex = 0;
    Colour baseColour = 0;
    Colour paintColour = 0;
    std::string toolPaintPicture;  // control 1164
    std::string toolBasePicture;   // control 1165
};

class LightingPanel {
  public:
    using ModeNameLookup = std::function<std::string(int mode)>;
    // Asks the configuration document to make the keyboard's current profile
    // the working one; false when it refuses.
    using MakeProfileWorking = std::function<bool()>;

    LightingPanel(LightingParams& params, UserLighting& user, PreviewEngine& preview,
                  KeyOverlaySink& keys, ModeNameLookup modeName,
                  MakeProfileWorking makeProfileWorking);

    PanelView view() const;
    const LightingState& state() const { return params_.state(); }

    // --- reading and redrawing
    // Reads the parameters (the connect variant also loads and sends the user
    // mode inside its bracket) and redraws. Returns the read's result.
    int readAndRedraw(bool onConnect);
    void redraw();

    // --- the controls
    void switchClicked();
    void modeEntryChosen(int entry);
    void sliderMoved(int controlId, int position);
    void directionClicked(int controlId);
    void colourPicked(int controlId, Colour colour);
    void multicolourClicked();
    void mode17Clicked(int controlId);
    void reportClicked(int index);
    // What a red, green or blue box must show after the user typed `typed`:
    // "255" for a number of 256 or more, nothing when the text may stay.
    static std::optional<std::string> colourEditCorrection(const std::string& typed);

    // A key button, Fn or G key clicked. True when the click belongs to the
    // lighting panel (it is active and the key is no G key); the key is then
    // painted if the user mode is chosen.
    bool keyClicked(int controlId);
    // True when such a click paints the key (the user-defined mode is chosen);
    // in every other mode it does nothing while the panel is on.
    bool keyClicksPaint() const { return chosenMode() == kUserDefinedMode; }

    // --- the user mode controls
    void userModeChosen(int index);
    bool userModeRenamed(const std::string& name);
    void toolClicked(int controlId);
    void paintColourPicked(Colour colour);
    void baseColourPicked(Colour colour);

    // --- the preview timer
    void previewTick();

    // --- sequences of the main window
    // Another onboard profile: its parameters and user mode, then the panel
    // is switched off if it was on.
    void profileSwitched(int profile);
    // Turns the panel off as the switch does, if it is on.
    void leaveIfActive();
    // Factory parameters (and the template user file) for one profile.
    void restoreDefaults(int profile);
    // The lighting side of a keyboard reset, after the key assignments were
    // reset and the document was asked to take the keyboard's profile: the
    // panel is left, the user files come from the template when the document
    // switched, and the parameters are read again for that profile.
    void keyboardReset(int activeProfile, bool documentSwitched);

  private:
    void turnOff();
    void turnOn();
    void writePanelFlag(bool on);
    int chosenMode() const;

    LightingParams& params_;
    UserLighting& user_;
    PreviewEngine& preview_;
    KeyOverlaySink& keys_;
    ModeNameLookup modeName_;
    MakeProfileWorking makeProfileWorking_;

    std::vector<std::string> modeNames_;
    int selectedEntry_ = -1;
};

}  // namespace qm::lighting
