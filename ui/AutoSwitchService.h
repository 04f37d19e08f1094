// Automatic profile switching inside the tray program: reads the rules from
// the settings file and follows every change to it (the command line edits the
// same file), runs the desktop backend in this event loop while the feature is
// on, and hands each window in front to the rules, which switch through the
// target. With the feature off no backend is open, so it costs nothing; with
// it on, nothing runs until the desktop reports a focus change (and, while a
// decision waits for the program to be able to switch, a check each second).
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

#include "autoswitch/ActiveWindowSource.h"
#include "autoswitch/AutoSwitcher.h"
#include "autoswitch/BackendChoice.h"
#include "platform/SettingsStore.h"

namespace qm::ui {

class KWinActiveWindow;

class AutoSwitchService : public QObject {
    Q_OBJECT

  public:
    // scriptFolder: a private folder for the KWin script.
    AutoSwitchService(const platform::SettingsStore& store, autoswitch::SwitchTarget& target,
                      autoswitch::BackendChoice backend, QString scriptFolder,
                      QObject* parent = nullptr);
    ~AutoSwitchService() override;

    // Loads the rules, starts watching the settings file and, when the feature
    // is on, opens the backend.
    void start();

    const autoswitch::AutoSwitchSettings& settings() const { return switcher_.settings(); }
    const autoswitch::BackendChoice& backend() const { return backend_; }
    // "X11", "none: <why>", "X11: <why it could not be opened>".
    QString backendStatus() const;
    bool backendOpen() const { return source_ != nullptr || kwin_ != nullptr; }
    // For the dialog's picker; empty when the backend cannot list windows.
    std::vector<autoswitch::ActiveWindow> openWindows();

  public Q_SLOTS:
    // The program's ability to switch may have changed (an apply, a dialog,
    // the keyboard): a held decision is made now.
    void switchConditionsChanged();

  Q_SIGNALS:
    void settingsChanged();
    // Every window in front the backend reported, for diagnosis and tests.
    void activeWindowSeen(const QString& description);
    // A window stayed in front, but the program could not switch: the
    // decision waits for switchConditionsChanged().
    void decisionHeld();

  private Q_SLOTS:
    void reloadSettings();
    void readBackendEvents();
    void settleTimeElapsed();
    void checkHeldDecision();

  private:
    class QtSettleTimer : public autoswitch::SettleTimer {
      public:
        explicit QtSettleTimer(QTimer& timer) : timer_(timer) {}
        void start(int ms) override { timer_.start(ms); }
        void stop() override { timer_.stop(); }

      private:
        QTimer& timer_;
    };

    void openBackend();
    void closeBackend();
    void windowInFront(const autoswitch::ActiveWindow& window);
    void watchSettingsFile();

    const platform::SettingsStore& store_;
    autoswitch::BackendChoice backend_;
    QString scriptFolder_;
    QString backendProblem_;
    QTimer settleTimer_;
    // Runs only while a decision waits: the program does not announce every
    // change of what blocks a switch (an apply, a dialog closed, the keyboard
    // back), so it is asked again each second until the decision is made.
    QTimer heldTimer_;
    QtSettleTimer settleTimerAdapter_{settleTimer_};
    autoswitch::AutoSwitcher switcher_;
    QFileSystemWatcher watcher_;
    std::unique_ptr<autoswitch::ActiveWindowSource> source_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::unique_ptr<KWinActiveWindow> kwin_;
};

}  // namespace qm::ui
