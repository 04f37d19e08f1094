/*
 * Creates and drives a row of small controls on the main window: two arrows to step through three
 * profiles, three bars for the active one and three lock lights. An arrow click only emits
 * stepRequested(); the display changes when showProfile() is called with the result. layout()
 * gives the controls their places and pictures and can run again without losing the state shown.
 * The last lock states are kept so that refreshTexts() can describe the lights again in another
 * language.
 */
#include "ui/ProfileStrip.h"

#include "app/SkinLayout.h"
#include "ui/KeyViewButtons.h"
#include "ui/SkinButton.h"

namespace qm::ui {

namespace {

// Index 0 is left and 1 is right in every array about the arrows, including arrows_ and
// arrowLooks_.
constexpr const char* kArrowKeys[2] = {"LEFT_ARROW", "RIGHT_ARROW"};
constexpr const char* kArrowSides[2] = {"LEFT", "RIGHT"};
// The position is the profile number, 0 to 2, that showProfile() compares with.
constexpr const char* kBarKeys[3] = {"FLIP_0", "FLIP_1", "FLIP_2"};
// The order num, caps, scroll is repeated in the names below and in the on[] arrays of showLocks()
// and describeLight(); change all of them together.
constexpr const char* kLightKeys[3] = {"LOCK_NUM", "LOCK_CAPS", "LOCK_SCROLL"};
constexpr const char* kLightNames[3] = {"MAIN_ACC_NUM_LOCK", "MAIN_ACC_CAPS_LOCK",
                                        "MAIN_ACC_SCROLL_LOCK"};

// A look that only shows a state: no click, no focus; the window under it
// still takes a drag.
SkinButton* makeIndicator(QWidget* window, const char* key) {
    auto* b = new SkinButton(window);
    b->setObjectName(key);
    b->setFocusPolicy(Qt::NoFocus);
    b->setAttribute(Qt::WA_TransparentForMouseEvents);
    return b;
}

}  // namespace

ProfileStrip::ProfileStrip(QWidget* window, const MainSurfaces& surfaces, Text text)
    : QObject(window), surfaces_(surfaces), text_(std::move(text)) {
    for (int side = 0; side < 2; ++side) {
        auto* arrow = new SkinButton(window);
        arrow->setObjectName(kArrowKeys[side]);
        // side is captured by value, as the loop variable is gone when a click comes. Left asks
        // for -1 and right for +1.
        connect(arrow, &QAbstractButton::clicked, this,
                [this, side] { emit stepRequested(side == 0 ? -1 : +1); });
        arrows_[side] = arrow;
    }
    for (int p = 0; p < 3; ++p) {
        bars_[p] = makeIndicator(window, kBarKeys[p]);
    }
    for (int l = 0; l < 3; ++l) {
        lights_[l] = makeIndicator(window, kLightKeys[l]);
    }
    // Nothing shown pressed until the keyboard says which profile is active.
    showProfile(-1);
    showLocks({}, false);
}

// Bars and lights are placed before the arrow sheet is loaded. If loading fails, the result is
// false and neither the arrows' looks nor the bars' and lights' pictures are set.
bool ProfileStrip::layout(const app::SkinLayout& skin, const QString& arrowPicture) {
    for (int p = 0; p < 3; ++p) {
        const app::ControlPlacement at = skin.skinnedButton(kBarKeys[p]);
        bars_[p]->setGeometry(at.x, at.y, at.w, at.h);
        bars_[p]->setPictureOrigin(QPoint(at.pictureX, at.pictureY));
    }
    for (int l = 0; l < 3; ++l) {
        const app::ControlPlacement at = skin.skinnedButton(kLightKeys[l]);
        lights_[l]->setGeometry(at.x, at.y, at.w, at.h);
        lights_[l]->setPictureOrigin(QPoint(at.pictureX, at.pictureY));
    }
    SkinSurface sheet;
    // The sheet is small; the surface's margin leaves any cut inside it.
    if (!sheet.load(arrowPicture, QSize(1, 1))) {
        return false;
    }
    for (int side = 0; side < 2; ++side) {
        // For the left arrow the three picture keys become UP_ARROW_LEFT1, DOWN_ARROW_LEFT1 and
        // UP_ARROW_LEFT2.
        const std::string s = kArrowSides[side];
        // Row 1 of the sheet: released and pressed; row 2: the dimmed look.
        const app::ControlPlacement released =
            skin.skinnedButtonWithPicture(kArrowKeys[side], "UP_ARROW_" + s + "1");
        const app::ControlPlacement pressed =
            skin.skinnedButtonWithPicture(kArrowKeys[side], "DOWN_ARROW_" + s + "1");
        const app::ControlPlacement dimmed =
            skin.skinnedButtonWithPicture(kArrowKeys[side], "UP_ARROW_" + s + "2");
        // All three looks are cut at the released picture's size, so the button does not change
        // size between states.
        const QSize size(released.w, released.h);
        auto& looks = arrowLooks_[side];
        int n = 0;
        // Fills the looks as 0 released, 1 pressed, 2 dimmed; the indexes given to setSurfaces()
        // rely on this order. The cells go into a member because the sheet is local to this
        // function.
        for (const app::ControlPlacement* at : {&released, &pressed, &dimmed}) {
            looks[n++] = sheet.cell(SkinSurface::cutRect(QPoint(at->pictureX, at->pictureY), size));
        }
        SkinButton* arrow = arrows_[side];
        arrow->setGeometry(released.x, released.y, released.w, released.h);
        // Each look is a surface of the button's own size, cut at its corner.
        arrow->setPictureOrigin(QPoint(1, 1));
        arrow->setSurfaces({&looks[0], &looks[0], &looks[1], &looks[2], nullptr});
    }
    // Hands back the current selection, so laying out again keeps the active profile's bar lit.
    for (SkinButton* bar : bars_) {
        bar->setSelectionPair(&surfaces_.normal, &surfaces_.down, true, bar->isSelected());
    }
    for (SkinButton* light : lights_) {
        light->setSelectionPair(&surfaces_.normal, &surfaces_.down, true, light->isSelected());
    }
    return true;
}

// There is no wrap-around: profile 0 turns off the left arrow, profile 2 the right one, and
// profile 1 leaves both on. With -1 no bar is selected and both arrows are off.
void ProfileStrip::showProfile(int profile) {
    for (int p = 0; p < 3; ++p) {
        bars_[p]->setSelected(p == profile);
    }
    // Without the range test, -1 would enable the right arrow, since it is less than 2, and a 7
    // would enable the left one.
    const bool known = profile >= 0 && profile <= 2;
    arrows_[0]->setEnabled(known && profile > 0);
    arrows_[1]->setEnabled(known && profile < 2);
}

// A light is lit only when the states are known, so on its own a dark light means either off or
// unknown; the accessible description tells the two apart.
void ProfileStrip::showLocks(const LockStates& locks, bool known) {
    locks_ = locks;
    locksKnown_ = known;
    const bool on[3] = {locks.num, locks.caps, locks.scroll};
    for (int l = 0; l < 3; ++l) {
        lights_[l]->setSelected(known && on[l]);
        describeLight(l);
    }
}

// Unlike describeLight(), this calls text_ without testing it, so it needs a strip that was given
// a text source.
void ProfileStrip::refreshTexts() {
    const char* arrowNames[2] = {"MAIN_ACC_PREVIOUS_PROFILE", "MAIN_ACC_NEXT_PROFILE"};
    for (int side = 0; side < 2; ++side) {
        arrows_[side]->setTooltipText(text_(arrowNames[side]), true);
        arrows_[side]->setName(text_(arrowNames[side]));
    }
    for (int l = 0; l < 3; ++l) {
        lights_[l]->setName(text_(kLightNames[l]));
        describeLight(l);
    }
}

// Unknown wins over the stored bits: with locksKnown_ false, a set caps bit still reads as
// unknown. The early return matters because the constructor gets here through showLocks() even
// when no text source was given.
void ProfileStrip::describeLight(int which) {
    if (!text_) {
        return;
    }
    const bool on[3] = {locks_.num, locks_.caps, locks_.scroll};
    const char* state = !locksKnown_ ? "MAIN_ACC_LOCK_UNKNOWN"
                        : on[which]  ? "MAIN_ACC_LOCK_ON"
                                     : "MAIN_ACC_LOCK_OFF";
    lights_[which]->setAccessibleDescription(text_(state));
}

}  // namespace qm::ui
