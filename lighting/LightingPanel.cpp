/*
 * Turns the events of the lighting panel into calls on the parameters, the user lighting and the
 * preview, and describes the outcome as a PanelView. Most settings live in the shared
 * LightingState, which view() reads anew on each call, so the window has to fetch a new view after
 * an event. The mode names and the selected entry are kept in the panel itself and are rebuilt by
 * redraw(), which must follow a change of the mode table. Overlays do not pass through the view:
 * the handlers send them straight to the key sink.
 */
#include "lighting/LightingPanel.h"

#include <algorithm>
#include <cctype>

#include "lighting/LightingDefaults.h"
#include "lighting/ModeCatalogue.h"
#include "lighting/PanelControls.h"
#include "platform/IniFile.h"

namespace qm::lighting {

namespace {

// Indexed by mode17Colour 0..3, in the same order as the control ids that mode17Clicked counts
// from Mode17Red.
constexpr const char* kMode17Plain[4] = {"hong.bmp", "huang.bmp", "lv.bmp", "lan.bmp"};
constexpr const char* kMode17Chosen[4] = {"hongok.bmp", "huangok.bmp", "lvok.bmp", "lanok.bmp"};

// Brightness starts at picture 0 and speed at picture 6, so position 2 is "2.bmp" for one and
// "8.bmp" for the other.
std::string positionPicture(int first, int position) {
    return std::to_string(first + std::clamp(position, 0, 5)) + ".bmp";
}

std::string onOffPicture(bool on) {
    return on ? "sjsdown.bmp" : "sjsup.bmp";
}

// Pictures of the two direction controls: {first, second}, the chosen one
// in its "down" form.
std::pair<std::string, std::string> directionPictures(int mode, int direction) {
    // Any value other than kDirectionSecond shows as the first direction, so one of the two is
    // always drawn as chosen.
    const bool first = direction != kDirectionSecond;
    if (mode == 12) {
        return {first ? "updown.bmp" : "upup.bmp", first ? "downup.bmp" : "downdown.bmp"};
    }
    if (mode == 18) {
        return {first ? "kuosandown.bmp" : "kuosan.bmp", first ? "julong.bmp" : "julongdown.bmp"};
    }
    return {first ? "leftdown.bmp" : "leftup.bmp", first ? "rightup.bmp" : "rightdown.bmp"};
}

}  // namespace

// Mode 18 has direction pictures of its own but shares the default layout with the modes not named
// here.
DirectionLayout directionLayoutFor(int mode) {
    if (mode >= 1 && mode <= 3) {
        return {"CONTROL_BLFXStatic2", "CONTROL_BLFXLStaPic2", "CONTROL_BLFXRStaPic2"};
    }
    if (mode == 12) {
        return {"CONTROL_BLFXStatic3", "CONTROL_BLFXLStaPic3", "CONTROL_BLFXRStaPic3"};
    }
    return {"CONTROL_BLFXStatic", "CONTROL_BLFXLStaPic", "CONTROL_BLFXRStaPic"};
}

bool PanelView::isVisible(int controlId) const {
    return std::find(visibleControls.begin(), visibleControls.end(), controlId) !=
           visibleControls.end();
}

// Both callbacks may be empty: the mode names are then empty strings, and turnOn() skips the
// profile check.
LightingPanel::LightingPanel(LightingParams& params, UserLighting& user, PreviewEngine& preview,
                             KeyOverlaySink& keys, ModeNameLookup modeName,
                             MakeProfileWorking makeProfileWorking)
    : params_(params),
      user_(user),
      preview_(preview),
      keys_(keys),
      modeName_(std::move(modeName)),
      makeProfileWorking_(std::move(makeProfileWorking)) {}

int LightingPanel::chosenMode() const {
    return params_.state().mode;
}

// Changes nothing. Values out of range are clamped for display only and stay as they are in the
// state.
PanelView LightingPanel::view() const {
    const LightingState& s = params_.state();
    PanelView v;
    v.active = s.panelActive;
    v.switchPicture = s.panelActive ? "dengdown.bmp" : "dengup.bmp";
    if (s.panelActive)
        v.visibleControls = control::controlsShownFor(s.mode);

    v.modeNames = modeNames_;
    v.selectedEntry = selectedEntry_;
    v.reportPressed = std::clamp(s.reportRate, 0, 3);
    v.brightnessPosition = std::clamp(s.brightness, 0, 5);
    v.brightnessPicture = positionPicture(0, v.brightnessPosition);
    // The stored speed runs against the slider: speed 3 is position 2 with "8.bmp", and speed 0 is
    // position 5 with "11.bmp".
    v.speedPosition = std::clamp(5 - s.speed, 0, 5);
    v.speedPicture = positionPicture(6, v.speedPosition);
    v.colour = s.colour;
    v.multicolourPicture = onOffPicture(s.multicolour);
    const int chosen = (s.mode17Colour >= 0 && s.mode17Colour <= 3) ? s.mode17Colour : 0;
    for (int i = 0; i < 4; ++i)
        v.mode17Pictures[i] = i == chosen ? kMode17Chosen[i] : kMode17Plain[i];

    v.directionLayout = directionLayoutFor(s.mode);
    auto [first, second] = directionPictures(s.mode, s.direction);
    v.directionFirstPicture = first;
    v.directionSecondPicture = second;

    v.userModeNames = user_.modeNames();
    v.userModeIndex = user_.userModeIndex();
    v.baseColour = user_.baseColour();
    v.paintColour = user_.paintColour();
    const bool baseTool = user_.tool() == UserLighting::BaseColour;
    v.toolPaintPicture = baseTool ? "user1up.bmp" : "user1down.bmp";
    v.toolBasePicture = baseTool ? "user2down.bmp" : "user2up.bmp";
    return v;
}

// Redraws whatever the read returned, then passes that result on.
int LightingPanel::readAndRedraw(bool onConnect) {
    int result;
    if (onConnect) {
        // The user lighting is loaded from inside readOnConnect, which decides when the callback
        // runs; a plain read leaves it alone.
        result = params_.readOnConnect([this] {
            user_.fillModeList();
            user_.loadUserMode(true);
        });
    } else {
        result = params_.read();
    }
    redraw();
    return result;
}

void LightingPanel::redraw() {
    const LightingState& s = params_.state();
    modeNames_.clear();
    for (const auto& e : s.modeTable)
        modeNames_.push_back(modeName_ ? modeName_(e.mode) : "");
    // Stays -1 when the table lacks the current mode, so no entry is selected.
    selectedEntry_ = -1;
    for (const auto& e : s.modeTable) {
        if (e.mode == s.mode) {
            // This is the entry's listIndex, while modeEntryChosen takes its number as a place in
            // modeTable; the two numberings have to agree.
            selectedEntry_ = e.listIndex;
            break;
        }
    }
    // Unlike view(), this corrects the state itself.
    if (s.mode17Colour < 0 || s.mode17Colour > 3)
        params_.state().mode17Colour = 0;
    if (s.panelActive && s.mode == kUserDefinedMode)
        user_.showUserColours(keys_);
}

void LightingPanel::writePanelFlag(bool on) {
    platform::IniFile(params_.wskbIniPath(), kWskbIniOptions)
        .writeString("KEYCOLOR", "DengCheck", on ? "1" : "0");
}

// Once the flag is down, keyClicked() returns false, so key clicks are no longer used for
// painting.
void LightingPanel::turnOff() {
    params_.state().panelActive = false;
    writePanelFlag(false);
    keys_.clearOverlays();
    keys_.showKeyFunctions();
}

void LightingPanel::turnOn() {
    // Painting and the preview work on the keyboard's current profile; when
    // the document will not switch to it the panel stays off.
    if (makeProfileWorking_ && !makeProfileWorking_())
        return;
    // Set only after the check above, so a refusal leaves the state, the stored flag and the
    // overlays untouched.
    params_.state().panelActive = true;
    writePanelFlag(true);
    keys_.clearOverlays();
    if (chosenMode() == kUserDefinedMode)
        user_.showUserColours(keys_);
}

void LightingPanel::switchClicked() {
    if (params_.state().panelActive) {
        turnOff();
    } else {
        turnOn();
    }
}

// Does nothing when the panel is already off, which also spares a write of the ini file.
void LightingPanel::leaveIfActive() {
    if (params_.state().panelActive)
        turnOff();
}

void LightingPanel::modeEntryChosen(int entry) {
    const auto& table = params_.state().modeTable;
    // Covers an empty table and a list without a selection (-1).
    if (entry < 0 || entry >= static_cast<int>(table.size()))
        return;
    const int mode = table[entry].mode;
    // Has to come before showUserColours(), or it would wipe the colours just painted.
    keys_.clearOverlays();
    params_.chooseMode(mode);
    if (mode == kUserDefinedMode)
        user_.showUserColours(keys_);
    selectedEntry_ = entry;
    preview_.modeChosen();
}

void LightingPanel::sliderMoved(int controlId, int position) {
    if (controlId == control::LightSlider) {
        params_.setBrightnessPosition(position);
    } else if (controlId == control::SpeedSlider) {
        params_.setSpeedPosition(position);
    }
}

void LightingPanel::directionClicked(int controlId) {
    if (controlId == control::DirectionFirst) {
        params_.setDirection(kDirectionFirst);
    } else if (controlId == control::DirectionSecond) {
        params_.setDirection(kDirectionSecond);
    }
}

// Both colour buttons set the same single colour; other ids are ignored.
void LightingPanel::colourPicked(int controlId, Colour colour) {
    if (controlId != control::MainColourButton && controlId != control::SecondColourButton)
        return;
    params_.pickColour(colour);
}

void LightingPanel::multicolourClicked() {
    params_.setMulticolour(!params_.state().multicolour);
}

void LightingPanel::mode17Clicked(int controlId) {
    // Relies on consecutive control ids: Mode17Red gives 0, the next id gives 1.
    if (controlId >= control::Mode17Red && controlId <= control::Mode17Blue) {
        params_.setMode17Colour(controlId - control::Mode17Red);
    }
}

void LightingPanel::reportClicked(int index) {
    params_.setReportRate(index);
}

// Returns the text to put in the box, or nothing when the typed text may stay. "300" grows through
// 3 and 30 to 300 and yields "255"; "25x9" stops at the x with 25 and is left alone, as is an
// empty box.
std::optional<std::string> LightingPanel::colourEditCorrection(const std::string& typed) {
    // The boxes take digits only; read the leading number as the dialog would.
    size_t i = 0;
    while (i < typed.size() && std::isspace(static_cast<unsigned char>(typed[i])))
        ++i;
    long value = 0;
    for (; i < typed.size() && std::isdigit(static_cast<unsigned char>(typed[i])); ++i) {
        value = value * 10 + (typed[i] - '0');
        // Leaving at the first value past 255 also keeps a long run of digits from overflowing.
        if (value >= 256)
            return std::string("255");
    }
    return std::nullopt;
}

// True means the click was used up by the lighting panel; false leaves it to key assignment. The
// chosen mode goes along because painting is a matter of the user-defined mode.
bool LightingPanel::keyClicked(int controlId) {
    // The G keys always open key assignment.
    if (!params_.state().panelActive || isGKeyButton(controlId))
        return false;
    user_.paintKey(controlId, chosenMode(), &keys_);
    return true;
}

void LightingPanel::userModeChosen(int index) {
    user_.selectUserMode(index, &keys_);
}

bool LightingPanel::userModeRenamed(const std::string& name) {
    return user_.renameUserMode(name);
}

void LightingPanel::toolClicked(int controlId) {
    if (controlId == control::UserToolPaint) {
        user_.setTool(UserLighting::PaintColour);
    } else if (controlId == control::UserToolBase) {
        user_.setTool(UserLighting::BaseColour);
    }
}

void LightingPanel::paintColourPicked(Colour colour) {
    user_.setPaintColour(colour);
}

void LightingPanel::baseColourPicked(Colour colour) {
    user_.setBaseColour(colour, &keys_);
}

// Applies one preview step to the keys. Unchanged sends nothing, so the overlays of the previous
// step stay.
void LightingPanel::previewTick() {
    const PreviewFrame& f = preview_.tick(params_.state());
    switch (f.kind) {
        case PreviewFrame::Kind::Unchanged:
            break;
        case PreviewFrame::Kind::Clear:
            keys_.clearOverlays();
            break;
        case PreviewFrame::Kind::Tints:
            for (size_t i = 0; i < kTintableCount; ++i) {
                // Untinted buttons are skipped, not cleared, and keep the overlay they had. The
                // index i is the one tintIndexOf() returns.
                if (f.tinted[i])
                    keys_.setOverlay(kTintableButtons[i], f.colour[i]);
            }
            break;
    }
}

void LightingPanel::profileSwitched(int profile) {
    // The profile must be current before the read, and the read must come before the test for the
    // user-defined mode, which looks at the state.
    params_.setCurrentProfile(profile);
    params_.read();
    if (params_.state().supportsUserMode()) {
        user_.fillModeList();
        user_.loadUserMode(true);
    }
    redraw();
    // Comes last because redraw() can paint user colours while the panel is on; turning it off
    // removes them and brings the key functions back.
    leaveIfActive();
}

void LightingPanel::restoreDefaults(int profile) {
    // Fills the state with the default values first, so the next view shows them. Brightness 5 is
    // the top position, speed 3 is slider position 2, and the second direction in mode 1 gives
    // "leftup.bmp" and "rightdown.bmp".
    LightingState& s = params_.state();
    s.mode = 1;
    s.brightness = 5;
    s.speed = 3;
    s.direction = kDirectionSecond;
    s.colour = kWhite;
    s.multicolour = true;
    s.reportRate = 0;
    s.mode17Colour = 0;
    selectedEntry_ = -1;
    for (const auto& e : s.modeTable) {
        if (e.mode == 1) {
            selectedEntry_ = e.listIndex;
            break;
        }
    }
    restoreProfileDefaults(params_, user_, profile);
}

void LightingPanel::keyboardReset(int activeProfile, bool documentSwitched) {
    // With the panel off first, the redraw at the end paints no user colours.
    leaveIfActive();
    if (documentSwitched && params_.state().supportsUserMode())
        user_.resetAfterKeyboardReset(activeProfile);
    // Has to precede the read, so that the parameters read are those of the profile now active.
    params_.setCurrentProfile(activeProfile);
    readAndRedraw(false);
}

}  // namespace qm::lighting
