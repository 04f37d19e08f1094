/*
 * Turns the options of a mode into the list of control ids to show. Controls are grouped by
 * option, and the same groups build both the per-mode list and the full list of controls that
 * depend on the mode, so an id added to a group reaches both.
 */
#include "lighting/PanelControls.h"

#include "lighting/ModeCatalogue.h"

namespace qm::lighting::control {

namespace {

const std::vector<int> kSpeed = {SpeedStatic, SpeedSlider};
const std::vector<int> kDirection = {DirectionStatic, DirectionFirst, DirectionSecond};
const std::vector<int> kSecondGroup = {SecondColourStatic, SecondColourButton, SecondMulticolour,
                                       SecondMulticolourStatic};
const std::vector<int> kMainGroup = {MainColourStatic, MainColourButton, MainMulticolour,
                                     MainMulticolourStatic};
const std::vector<int> kMode17 = {Mode17Red, Mode17Yellow, Mode17Green, Mode17Blue};
const std::vector<int> kUser = {UserPaintStatic, UserPaintButton, UserBaseStatic, UserBaseButton,
                                UserToolStatic,  UserToolPaint,   UserToolBase,   UserModeList};

void append(std::vector<int>& to, const std::vector<int>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

// Built on the first call from the groups above and kept for the rest of the program, so the
// returned reference stays valid. A call from another file's static initialiser could come before
// those groups are filled.
const std::vector<int>& modeDependentControls() {
    static const std::vector<int> all = [] {
        std::vector<int> v = {ModeList, LightStatic, LightSlider};
        for (const auto* g : {&kSpeed, &kDirection, &kSecondGroup, &kMainGroup, &kMode17, &kUser}) {
            append(v, *g);
        }
        return v;
    }();
    return all;
}

const std::vector<int>& alwaysHiddenControls() {
    static const std::vector<int> hidden = [] {
        std::vector<int> v = {1157, 1158, 1180, 1181, 1182, 1183, 1184};
        for (int id = 1186; id <= 1193; ++id)
            v.push_back(id);
        v.push_back(1207);
        for (int id = 1211; id <= 1218; ++id)
            v.push_back(id);
        return v;
    }();
    return hidden;
}

// The mode list and brightness controls come first, then one group per option. Mode 1 has speed,
// direction and main colours, giving 3 + 2 + 3 + 4 = 12 ids; mode 6 gives 3 + 4 = 7.
std::vector<int> controlsShownFor(int mode) {
    const ModeOptions o = modeOptions(mode);
    std::vector<int> v;
    if (!o.known)
        return v;
    v = {ModeList, LightStatic, LightSlider};
    if (o.speed)
        append(v, kSpeed);
    if (o.direction != DirectionKind::None)
        append(v, kDirection);
    if (o.colours == ColourGroup::Second)
        append(v, kSecondGroup);
    if (o.colours == ColourGroup::Main)
        append(v, kMainGroup);
    if (o.mode17Colours)
        append(v, kMode17);
    if (o.userColours)
        append(v, kUser);
    return v;
}

// The ids are not consecutive, so the index comes from a search: 1147 gives 0 and 1168 gives 1.
int reportIndexOf(int controlId) {
    for (int i = 0; i < 4; ++i) {
        if (ReportButtons[i] == controlId)
            return i;
    }
    return -1;
}

}  // namespace qm::lighting::control
