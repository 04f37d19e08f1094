// The window in front on KDE Plasma (X11 and Wayland alike): KWin runs a small
// script of ours, loaded over D-Bus (org.kde.KWin /Scripting), that calls back
// into our own D-Bus object each time a window is activated, with the window's
// resource class, resource name and pid. The script is unloaded when this
// object goes, so nothing of ours stays inside KWin after exit.
//
// Only calls from the bus name that owns org.kde.KWin are taken: any program
// of the session can reach our object, but only KWin knows the window in front.
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>

#include <memory>

#include "autoswitch/ActiveWindowSource.h"

namespace qm::ui {

class KWinActiveWindow : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.github.quillmap.AutoSwitch")

  public:
    static constexpr const char* kObjectPath = "/io/github/quillmap/AutoSwitch";
    static constexpr const char* kPluginName = "quillmap-autoswitch";

    // Registers our object on bus, writes the script into scriptFolder (a
    // private folder of ours), and has KWin load and run it. Null with *error
    // when KWin is not on the bus or refuses the script.
    static std::unique_ptr<KWinActiveWindow> start(QDBusConnection bus, const QString& scriptFolder,
                                                   autoswitch::ActiveWindowHandler handler,
                                                   QString* error);
    ~KWinActiveWindow() override;

    // The script KWin runs; service is our unique bus name.
    static QString scriptText(const QString& service);

  public Q_SLOTS:
    // Called by the script.
    Q_SCRIPTABLE void windowActivated(const QString& resourceClass, const QString& resourceName,
                                      int pid);

  private:
    KWinActiveWindow(QDBusConnection bus, autoswitch::ActiveWindowHandler handler);

    QDBusConnection bus_;
    autoswitch::ActiveWindowHandler handler_;
    QString scriptPath_;
    bool loaded_ = false;
};

}  // namespace qm::ui
