#include "ui/NoTrayFallback.h"

namespace qm::ui {

NoTrayFallback::NoTrayFallback(Actions actions, bool open, bool startSwitch, QObject* parent)
    : QObject(parent), actions_(std::move(actions)), started_(std::chrono::steady_clock::now()) {
    const bool trayNow = actions_.trayPresent();
    grace_.setSingleShot(true);
    connect(&grace_, &QTimer::timeout, this, &NoTrayFallback::openUnlessATrayCame);
    connect(&firstLook_, &QTimer::timeout, this, &NoTrayFallback::openAfterFirstLook);
    if (open || (!trayNow && !startSwitch)) {
        // The monitor sets the flag after its first look, having opened the
        // window itself if the keyboard was there; an Open before would call a
        // keyboard that is plugged in missing.
        actions_.startHidden->store(false);
        firstLook_.start(50);
    } else if (!trayNow) {
        grace_.start(kGrace);
    }
}

void NoTrayFallback::stopWaiting() {
    grace_.stop();
}

void NoTrayFallback::openAfterFirstLook() {
    const bool bounded = std::chrono::steady_clock::now() - started_ > std::chrono::seconds(5);
    if (!actions_.startHidden->load() && !bounded && !actions_.ended()) {
        return;
    }
    firstLook_.stop();
    if (actions_.ended()) {
        return;  // ended meanwhile (a signal, another copy's /Kill)
    }
    actions_.openWindow();
    if (!actions_.trayPresent()) {
        // After the window, so that the box is not hidden behind it.
        QTimer::singleShot(0, this, [this] {
            if (!actions_.ended()) {
                actions_.sayNoTray();
            }
        });
    }
}

void NoTrayFallback::openUnlessATrayCame() {
    if (actions_.ended() || actions_.trayPresent()) {
        return;
    }
    actions_.openWindow();
    QTimer::singleShot(0, this, [this] {
        if (!actions_.ended()) {
            actions_.sayNoTray();
        }
    });
}

}  // namespace qm::ui
