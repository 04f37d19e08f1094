// The main window's profile button 1005 names the active onboard profile (its
// caption) and "PROFILE_TIP" + that name (its tooltip). A click still opens the
// profile manager; a right-click anywhere on the button, or a click on the small
// arrow at its right end, drops down the profile menu: the default profile, a
// separator and the three profiles with the active one checked. Choosing an
// entry runs the main window's command 9000..9003, which switches profiles.
#pragma once

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace qm::ui {

class MainWindow;
class SkinButton;

class ProfileMenu : public QObject {
    Q_OBJECT
  public:
    // Width of the arrow zone at the button's right end.
    static constexpr int kArrowZone = 22;
    // Width of the folder sign at its left end.
    static constexpr int kFolderZone = 26;

    explicit ProfileMenu(MainWindow& window);

    // Caption and tooltip from the keyboard's active profile.
    void refresh();
    // Drops the menu down under the button; it is open until an entry is chosen
    // or it is dismissed.
    void popup();
    QMenu* menu() const { return menu_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    SkinButton* button() const;

    MainWindow& window_;
    // Held rather than looked up in the window: the button still sends events
    // to the filter while it is destroyed, after the window's own part is gone.
    QPointer<QWidget> button_;
    QPointer<QMenu> menu_;
};

// Installs the menu on button 1005 and the hook that refreshes its caption.
void attachProfileMenu(MainWindow& window);

}  // namespace qm::ui
