// What the main window shows around its profile buttons and above the
// numeric pad: the arrows that step to the previous and next profile, the
// bar lit under the profile shown pressed, and the host's lock lights. The
// arrows and bars follow the controller (through the window); the lights
// follow HostLockLights.
#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <functional>

#include "ui/HostLockLights.h"
#include "ui/SkinSurface.h"

namespace qm::app {
class SkinLayout;
}

namespace qm::ui {

class SkinButton;
struct MainSurfaces;

class ProfileStrip : public QObject {
    Q_OBJECT
  public:
    using Text = std::function<QString(const char* key)>;
    ProfileStrip(QWidget* window, const MainSurfaces& surfaces, Text text);

    // Places everything from the skin; the arrows' looks are cut from the
    // arrow picture at the skin's BUTTONINFO2 points. False when that picture
    // cannot be read.
    bool layout(const app::SkinLayout& skin, const QString& arrowPicture);
    // Profile 0..2 shown pressed: its bar lit, the arrows dimmed at the ends.
    void showProfile(int profile);
    void showLocks(const LockStates& locks, bool known);
    // Names and descriptions for screen readers, from the language file.
    void refreshTexts();

    SkinButton* previousArrow() const { return arrows_[0]; }
    SkinButton* nextArrow() const { return arrows_[1]; }
    SkinButton* bar(int profile) const { return bars_.at(profile); }
    // 0 Num Lock, 1 Caps Lock, 2 Scroll Lock.
    SkinButton* light(int which) const { return lights_.at(which); }

  signals:
    // An arrow was pressed: -1 previous, +1 next.
    void stepRequested(int step);

  private:
    void describeLight(int which);

    const MainSurfaces& surfaces_;
    Text text_;
    std::array<SkinButton*, 2> arrows_{};
    std::array<SkinButton*, 3> bars_{};
    std::array<SkinButton*, 3> lights_{};
    // Released, pressed and dimmed looks of the left and the right arrow.
    std::array<std::array<SkinSurface, 3>, 2> arrowLooks_;
    LockStates locks_;
    bool locksKnown_ = false;
};

}  // namespace qm::ui
