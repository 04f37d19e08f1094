// The tray icon (notification-area icon): its tip, its icon (128, 141 or 142) and its menu
// (Open, About, Exit, plus the firmware update), relabelled from the language
// file each time it is shown. A double-click sends Open to the main window.
//
// A tray that comes after the program is met as it comes: the icon shows the
// moment one appears (see TrayAvailability), whatever was set meanwhile.
#pragma once

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>
#include <functional>
#include <memory>

#include "ui/AutostartToggle.h"
#include "ui/TrayAvailability.h"

namespace qm::ui {

class TrayIcon : public QObject {
    Q_OBJECT
  public:
    using Text = std::function<QString(const char* key)>;

    TrayIcon(Text text, QObject* parent = nullptr);

    // Shows the icon, now when the desktop has a tray (true), else as soon as
    // one appears (false).
    bool add(const QString& tip, int resource);
    void remove();
    void setIcon(int resource);
    int icon() const { return resource_; }
    // Added and not removed: shown, or waiting for a tray.
    bool added() const { return added_; }
    bool visible() const { return tray_ && tray_->isVisible(); }
    // A tray is there now.
    bool trayPresent() const { return availability_.present(); }

    // Relabels the menu from the language file (what a right click does first)
    // and checks the autostart item when the entry is there.
    QMenu* menu();
    QAction* autostartAction() const { return autostart_; }

    // Says whether a supported keyboard is plugged in but refuses us. While no
    // keyboard is shown (icon 128) the tip then names the udev rule; the
    // check runs again every few seconds, as a keyboard may come at any time.
    void setAccessCheck(std::function<bool()> refused);
    QString toolTip() const { return tip_; }
    // A second line of the tip (automatic switching paused); empty for none.
    void setNote(const QString& note);
    QString shownToolTip() const;

  signals:
    void command(int id);
    // A tray appeared while the icon was added; it is shown there now.
    void trayAppeared();

  private slots:
    void showInTheNewTray();

  private:
    void refreshTip();
    void setTip(const QString& tip);
    // Makes Qt's icon once it can go somewhere (see TrayAvailability).
    void createWhenPossible();

    Text text_;
    AutostartToggle autostartToggle_;
    QAction* autostart_ = nullptr;
    std::function<bool()> refused_;
    QTimer accessTimer_;
    TrayAvailability availability_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    QMenu menu_;
    QString tip_;
    QString note_;
    int resource_ = 128;
    bool added_ = false;
};

}  // namespace qm::ui
