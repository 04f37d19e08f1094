// Every way a desktop session ends the program leads to the one exit path the
// tray's Exit runs (companion events removed, tray icon gone, threads stopped):
// SIGTERM, SIGINT and SIGHUP through a self-pipe read by the event loop; the
// session manager's logout (commitDataRequest, then its end of the loop); and
// any other end of the event loop.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

#include "platform/TerminationSignals.h"

class QSessionManager;

namespace qm::ui {

class SessionEnd : public QObject {
    Q_OBJECT
  public:
    // exitPath must be safe to run more than once (the later runs do nothing).
    explicit SessionEnd(std::function<void()> exitPath, QObject* parent = nullptr);

    // Signals are acted on from here on; until then they wait in the pipe, so
    // that one coming while the window is being set up is not lost.
    void arm();

    // The signal that started the exit, 0 while none has come.
    int signalReceived() const { return signalReceived_; }

  private slots:
    void runExitOnSignal();
    void declineSessionRestart(QSessionManager& manager);
    void runExitBeforeTheLoopEnds();

  private:
    std::function<void()> exitPath_;
    platform::TerminationSignals signals_;
    std::unique_ptr<QSocketNotifier> notifier_;
    int signalReceived_ = 0;
};

}  // namespace qm::ui
