// Whether the desktop has a tray for our icon now, and a signal the moment one
// appears, without polling: on X11 the owner of the _NET_SYSTEM_TRAY_S<n>
// selection (Qt's xcb platform follows the selection and the tray's MANAGER
// message on the root window and reports each change through its native
// interface); over D-Bus the org.kde.StatusNotifierWatcher name, whose owner
// changes a QDBusServiceWatcher reports.
//
// Qt decides once per process, the first time a tray icon is made, whether its
// icons go over D-Bus; so where there is no X11 tray, nothing here asks Qt
// about the tray before the D-Bus watcher is there.
#pragma once

#include <QDBusServiceWatcher>
#include <QObject>

class QScreen;

namespace qm::ui {

class TrayAvailability : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* kWatcherService = "org.kde.StatusNotifierWatcher";

    explicit TrayAvailability(QObject* parent = nullptr);

    // A tray is there now.
    bool present() const;
    // A StatusNotifierWatcher owns its name on the session bus now.
    static bool statusNotifierWatcherPresent();
    // The platform has the X11 tray (the xembed protocol).
    static bool x11Platform();

  signals:
    // A tray came (once per coming; it may go and come again).
    void appeared();

  private slots:
    void reportX11TrayChange(QScreen* screen);
    void reportWatcherRegistered(const QString& service);

  private:
    QDBusServiceWatcher watcher_;
};

}  // namespace qm::ui
