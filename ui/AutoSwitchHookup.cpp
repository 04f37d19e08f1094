#include "ui/AutoSwitchHookup.h"

#include "ui/AutoSwitchDialog.h"
#include "ui/AutoSwitchService.h"
#include "ui/MainWindow.h"
#include "ui/TrayIcon.h"

namespace qm::ui {

AutoSwitchHookup::AutoSwitchHookup(MainWindow& window, AutoSwitchService& service)
    : window_(window) {
    attachAutoSwitchDialog(window, service);
    QObject::connect(&dialogs_, &DialogVisibilityWatch::dialogShownOrHidden, &service,
                     &AutoSwitchService::switchConditionsChanged);
    // Queued: the controller tells in the middle of its own work (an apply, a
    // keyboard event), and a switch must not start inside it.
    window.controller().setSwitchConditionsListener([&service] {
        QMetaObject::invokeMethod(
            &service, [&service] { service.switchConditionsChanged(); }, Qt::QueuedConnection);
    });
    QObject::connect(
        &service, &AutoSwitchService::pausedChanged, &window.tray(), [&window](bool paused) {
            window.tray().setNote(
                paused ? QString::fromStdString(window.context().language.text("AUTOSWITCH_PAUSED"))
                       : QString());
        });
    service.switchConditionsChanged();
}

AutoSwitchHookup::~AutoSwitchHookup() {
    window_.controller().setSwitchConditionsListener({});
}

}  // namespace qm::ui
