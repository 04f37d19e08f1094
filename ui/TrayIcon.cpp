/*
 * Holds the tip, note, icon number and menu apart from Qt's tray icon, so they can be set before
 * there is a tray to show them. add() stores them and tries createWhenPossible(); if that has to
 * wait, the appeared() signal leads to another try through showInTheNewTray(). Menu choices and
 * clicks on the icon leave as command(). While the icon is kIconApp and an access check is set, a
 * timer keeps the tip current through refreshTip().
 */
#include "ui/TrayIcon.h"

#include "ui/AppIcons.h"
#include "ui/MainWindowIds.h"

namespace qm::ui {

TrayIcon::TrayIcon(Text text, QObject* parent) : QObject(parent), text_(std::move(text)) {
    const struct {
        int id;
        bool separatorBefore;
    } items[] = {{ids::kCmdOpen, false}, {ids::kCmdAbout, false},      {ids::kCmdUpdate, false},
                 {ids::kCmdUndo, false}, {ids::kCmdAutoSwitch, false}, {ids::kCmdExit, true}};
    for (const auto& item : items) {
        if (item.separatorBefore) {
            menu_.addSeparator();
        }
        // Created without a label: menu() finds each action by the id in its data and sets the
        // text.
        QAction* action = menu_.addAction(QString());
        action->setData(item.id);
        connect(action, &QAction::triggered, this, [this, id = item.id] { emit command(id); });
    }
    menu_.setDefaultAction(menu_.actions().first());
    // The per-user autostart switch sits before the separator above Exit.
    autostart_ = new QAction(&menu_);
    autostart_->setCheckable(true);
    // With Open to Auto-switch at 0 to 4, the separator at 5 and Exit at 6, size() - 2 is 5, the
    // separator. An item added after Exit would shift this.
    menu_.insertAction(menu_.actions().at(menu_.actions().size() - 2), autostart_);
    // Qt has already flipped the tick when this runs, so a failed set() puts back the real state.
    // setChecked() does not emit triggered, so this cannot loop.
    connect(autostart_, &QAction::triggered, this, [this](bool on) {
        if (!autostartToggle_.set(on, nullptr, text_)) {
            autostart_->setChecked(autostartToggle_.enabled());
        }
    });
    // Only sets the pace; refreshTip() starts and stops the timer.
    accessTimer_.setInterval(3000);
    connect(&accessTimer_, &QTimer::timeout, this, [this] { refreshTip(); });
    connect(&menu_, &QMenu::aboutToShow, this, [this] { menu(); });
    connect(&availability_, &TrayAvailability::appeared, this, &TrayIcon::showInTheNewTray);
}

void TrayIcon::createWhenPossible() {
    if (tray_) {
        return;
    }
    // On X11 Qt's icon waits for a tray itself and embeds itself when one
    // comes. Elsewhere only the D-Bus watcher can take it, and Qt settles for
    // the process whether icons go over D-Bus when the first is made.
    if (!TrayAvailability::x11Platform() && !TrayAvailability::statusNotifierWatcherPresent()) {
        return;
    }
    tray_ = std::make_unique<QSystemTrayIcon>();
    // The tray icon does not take ownership of the menu, which stays a member here.
    tray_->setContextMenu(&menu_);
    tray_->setToolTip(shownToolTip());
    tray_->setIcon(appIcon(resource_));
    connect(tray_.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason r) {
                // Trigger is a plain click, so single and double clicks both ask for Open.
                if (r == QSystemTrayIcon::DoubleClick || r == QSystemTrayIcon::Trigger) {
                    emit command(ids::kCmdOpen);
                }
            });
    tray_->show();
}

void TrayIcon::showInTheNewTray() {
    if (!added_) {
        return;
    }
    // Does nothing when the icon already exists, as on X11 where it was made before the tray came;
    // the signal is still sent.
    createWhenPossible();
    emit trayAppeared();
}

void TrayIcon::setTip(const QString& tip) {
    tip_ = tip;
    if (tray_) {
        tray_->setToolTip(shownToolTip());
    }
}

void TrayIcon::setNote(const QString& note) {
    note_ = note;
    // Setting the same tip again rebuilds the shown text with the new note; tip_ itself never
    // contains the note.
    setTip(tip_);
}

QString TrayIcon::shownToolTip() const {
    return note_.isEmpty() ? tip_ : tip_ + QLatin1Char('\n') + note_;
}

QMenu* TrayIcon::menu() {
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
            case ids::kCmdUndo:
                action->setText(text_("MENU_UNDO"));
                break;
            case ids::kCmdAutoSwitch:
                action->setText(text_("MENU_AUTOSWITCH"));
                break;
            default:
                break;
        }
    }
    autostart_->setText(text_("MENU_AUTOSTART"));
    // Read afresh at each showing, so a change made elsewhere is picked up.
    autostart_->setChecked(autostartToggle_.enabled());
    return &menu_;
}

// An empty function turns the check off: refreshTip() then stops the timer.
void TrayIcon::setAccessCheck(std::function<bool()> refused) {
    refused_ = std::move(refused);
    refreshTip();
}

void TrayIcon::refreshTip() {
    const bool noKeyboard = resource_ == ids::kIconApp;
    // The check runs only while kIconApp is set and a function was given.
    const bool refused = noKeyboard && refused_ && refused_();
    setTip(text_(refused ? "KEYBOARD_TRAY_NO_ACCESS" : "KEYBOARD_TRAY_DESC"));
    if (noKeyboard && refused_) {
        // Starting a running timer would begin its 3 seconds again, so it is left alone.
        if (!accessTimer_.isActive()) {
            accessTimer_.start();
        }
    } else {
        accessTimer_.stop();
    }
}

bool TrayIcon::add(const QString& tip, int resource) {
    setTip(tip);
    setIcon(resource);
    // With a check set, its result replaces the tip passed in. setIcon() may not have refreshed
    // it, as it does so only on a change to or from kIconApp.
    if (refused_) {
        refreshTip();
    }
    menu();
    added_ = true;
    createWhenPossible();
    // Tells whether a tray is there, not whether the icon was made: on X11 it is made either way.
    return availability_.present();
}

void TrayIcon::remove() {
    added_ = false;
    accessTimer_.stop();
    if (tray_) {
        tray_->hide();
    }
}

void TrayIcon::setIcon(int resource) {
    // Read before resource_ is overwritten, to notice a move to or from kIconApp.
    const bool wasNoKeyboard = resource_ == ids::kIconApp;
    resource_ = resource;
    if (tray_) {
        tray_->setIcon(appIcon(resource));
    }
    if (refused_ && wasNoKeyboard != (resource == ids::kIconApp)) {
        refreshTip();
    }
}

}  // namespace qm::ui
