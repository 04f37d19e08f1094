// The tray icon (notification-area icon): its tip, its icon (128, 141 or 142) and its menu
// (Open, About, Exit, plus the firmware update), relabelled from the language
// file each time it is shown. A double-click sends Open to the main window.
#pragma once

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>
#include <functional>

#include "ui/AutostartToggle.h"

namespace qm::ui {

class TrayIcon : public QObject {
    Q_OBJECT
  public:
    using Text = std::function<QString(const char* key)>;

    TrayIcon(Text text, QObject* parent = nullptr);

    // Shows the icon when the desktop has a tray; false when it has none.
    bool add(const QString& tip, int resource);
    void remove();
    void setIcon(int resource);
    int icon() const { return resource_; }
    bool visible() const { return tray_.isVisible(); }
    static bool available();

    // Relabels the menu from the language file (what a right click does first)
    // and checks the autostart item when the entry is there.
    QMenu* menu();
    QAction* autostartAction() const { return autostart_; }

    // Says whether a supported keyboard is plugged in but refuses us. While no
    // keyboard is shown (icon 128) the tip then names the udev rule; the
    // check runs again every few seconds, as a keyboard may come at any time.
    void setAccessCheck(std::function<bool()> refused);
    QString toolTip() const { return tray_.toolTip(); }

  signals:
    void command(int id);

  private:
    void refreshTip();

    Text text_;
    AutostartToggle autostartToggle_;
    QAction* autostart_ = nullptr;
    std::function<bool()> refused_;
    QTimer accessTimer_;
    QSystemTrayIcon tray_;
    QMenu menu_;
    int resource_ = 128;
};

}  // namespace qm::ui
