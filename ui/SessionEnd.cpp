#include "ui/SessionEnd.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSessionManager>
#include <cstdio>
#include <cstring>

namespace qm::ui {

SessionEnd::SessionEnd(std::function<void()> exitPath, QObject* parent)
    : QObject(parent), exitPath_(std::move(exitPath)) {
    if (signals_.ok()) {
        notifier_ = std::make_unique<QSocketNotifier>(signals_.fd(), QSocketNotifier::Read);
        notifier_->setEnabled(false);
        connect(notifier_.get(), &QSocketNotifier::activated, this, &SessionEnd::runExitOnSignal);
    }
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // DirectConnection: the manager is only valid during the emission.
        connect(gui, &QGuiApplication::commitDataRequest, this, &SessionEnd::declineSessionRestart,
                Qt::DirectConnection);
    }
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
            &SessionEnd::runExitBeforeTheLoopEnds);
}

void SessionEnd::arm() {
    if (notifier_ && signalReceived_ == 0) {
        notifier_->setEnabled(true);
    }
}

void SessionEnd::runExitOnSignal() {
    const std::vector<int> numbers = signals_.take();
    if (numbers.empty() || signalReceived_ != 0) {
        return;
    }
    signalReceived_ = numbers.front();
    const char* name = sigabbrev_np(signalReceived_);
    std::fprintf(stderr, "quillmap: exiting on SIG%s\n", name != nullptr ? name : "?");
    // A second signal ends the process at once, should this exit hang.
    signals_.restoreDefaults();
    notifier_->setEnabled(false);
    exitPath_();
}

void SessionEnd::declineSessionRestart(QSessionManager& manager) {
    // The autostart entry starts the program at login with --start; a restart
    // by the session as well would be a second start, which opens the window
    // of the first copy.
    manager.setRestartHint(QSessionManager::RestartNever);
    // Nothing is kept back for the exit: settings, colours and lighting are
    // written when they change, and key assignments reach the profile file and
    // the keyboard together through Apply, as with the tray's Exit. The program
    // runs on until the session ends it (a signal or the end of the loop).
}

void SessionEnd::runExitBeforeTheLoopEnds() {
    exitPath_();
}

}  // namespace qm::ui
