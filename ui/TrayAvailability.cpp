#include "ui/TrayAvailability.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QSystemTrayIcon>

namespace qm::ui {

TrayAvailability::TrayAvailability(QObject* parent) : QObject(parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        watcher_.setConnection(bus);
        watcher_.setWatchMode(QDBusServiceWatcher::WatchForRegistration);
        watcher_.addWatchedService(kWatcherService);
        connect(&watcher_, &QDBusServiceWatcher::serviceRegistered, this,
                &TrayAvailability::reportWatcherRegistered);
    }
    if (x11Platform()) {
        // The signal is declared by the xcb plugin only, hence the string form;
        // the native interface is a QObject whose class Qt keeps private.
        auto* native = reinterpret_cast<QObject*>(QGuiApplication::platformNativeInterface());
        connect(native, SIGNAL(systemTrayWindowChanged(QScreen*)), this,
                SLOT(reportX11TrayChange(QScreen*)));
    }
}

bool TrayAvailability::x11Platform() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

bool TrayAvailability::statusNotifierWatcherPresent() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface() != nullptr &&
           bus.interface()->isServiceRegistered(kWatcherService).value();
}

bool TrayAvailability::present() const {
    if (statusNotifierWatcherPresent()) {
        return true;
    }
    // On X11 Qt looks for the selection owner afresh each time.
    return x11Platform() && QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayAvailability::reportX11TrayChange(QScreen*) {
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        emit appeared();
    }
}

void TrayAvailability::reportWatcherRegistered(const QString&) {
    emit appeared();
}

}  // namespace qm::ui
