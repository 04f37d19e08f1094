/*
 * Builds a tray icon with a context menu and reports what the user chose as one command signal
 * carrying the item's id. The menu is built once without texts; menu() fills them in by id each
 * time it is about to open, so they follow the language text_ currently gives.
 */
#include "ui/CTrayIcon.h"

#include "ui/AppIcons.h"
#include "ui/MainWindowIds.h"

namespace qm::ui {

CTrayIcon::CTrayIcon(Text text, QObject* parent) : QObject(parent), text_(std::move(text)) {
    const struct {
        int id;
        bool separatorBefore;
    } items[] = {{ids::kCmdOpen, false},
                 {ids::kCmdAbout, false},
                 {ids::kCmdUpdate, false},
                 {ids::kCmdExit, true}};
    for (const auto& item : items) {
        if (item.separatorBefore) {
            menu_.addSeparator();
        }
        QAction* action = menu_.addAction(QString());
        // The id is stored in the action for menu() to find its text, and copied into the lambda
        // because the items array is gone after the constructor.
        action->setData(item.id);
        connect(action, &QAction::triggered, this, [this, id = item.id] { emit command(id); });
    }
    menu_.setDefaultAction(menu_.actions().first());
    connect(&menu_, &QMenu::aboutToShow, this, [this] { menu(); });
    tray_.setContextMenu(&menu_);
    // A single or double click acts as the open item; other reasons, such as the one for the
    // context menu, send no command.
    connect(&tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::DoubleClick || r == QSystemTrayIcon::Trigger) {
            emit command(ids::kCmdOpen);
        }
    });
}

bool CTrayIcon::available() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

QMenu* CTrayIcon::menu() {
    // A separator is in the list too; it carries no data and reads as 0.
    for (QAction* action : menu_.actions()) {
        switch (action->data().toInt()) {
            case ids::kCmdOpen:
                action->setText(text_("MENU_11"));
                break;
            case ids::kCmdAbout:
                action->setText(text_("MENU_22"));
                break;
            case ids::kCmdExit:
                action->setText(text_("MENU_33"));
                break;
            case ids::kCmdUpdate:
                action->setText(text_("MENU_5"));
                break;
            default:
                break;
        }
    }
    return &menu_;
}

// Tip, icon and texts are set even when the desktop has no tray; the icon is then not shown and
// false tells the caller so.
bool CTrayIcon::add(const QString& tip, int resource) {
    tray_.setToolTip(tip);
    setIcon(resource);
    menu();
    if (!available()) {
        return false;
    }
    tray_.show();
    return true;
}

void CTrayIcon::remove() {
    tray_.hide();
}

// The number is kept beside the picture, since a QIcon cannot tell which resource it came from.
void CTrayIcon::setIcon(int resource) {
    resource_ = resource;
    tray_.setIcon(appIcon(resource));
}

}  // namespace qm::ui
