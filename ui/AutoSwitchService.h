// Automatic profile switching inside the tray program: reads the rules from
// the settings file and follows every change to it (the command line edits the
// same file), runs the desktop backend in this event loop while the feature is
// on, and hands each window in front to the rules, which switch through the
// target. With the feature off no backend is open, so it costs nothing; with
// it on, nothing runs until the desktop reports a focus change. A decision
// that waits for the program to be able to switch is made when the program
// says its conditions changed (switchConditionsChanged), never by asking again.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <string>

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
    // The settings file the rules live in.
    const platform::SettingsStore& store() const { return store_; }
    const autoswitch::BackendChoice& backend() const { return backend_; }
    // "X11", "none: <why>", "X11: <why it could not be opened>".
    QString backendStatus() const;
    bool backendOpen() const { return source_ != nullptr || kwin_ != nullptr; }
    // The feature is on and watching, the keyboard is there, but the program
    // cannot switch now (unapplied edits, one of its dialogs open).
    bool paused() const { return paused_; }
    // Whether this desktop's backend can list the windows open now (X11, sway
    // and i3 can; KWin's script reports the active window only).
    bool canListOpenWindows() const;
    // For the dialog's picker; empty when the backend cannot list windows.
    // With the feature off a connection is opened just for the question.
    std::vector<autoswitch::ActiveWindow> openWindows();

  public Q_SLOTS:
    // Takes the rules as the settings file holds them now (the dialog's saves;
    // the file watch brings other programs' changes).
    void reloadSettings();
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
    void pausedChanged(bool paused);

  private Q_SLOTS:
    void readBackendEvents();
    void settleTimeElapsed();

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
    void refreshPaused();

    const platform::SettingsStore& store_;
    autoswitch::BackendChoice backend_;
    QString scriptFolder_;
    QString backendProblem_;
    // Said once: every reload reads the same bad lines again.
    std::vector<std::string> reportedWarnings_;
    autoswitch::SwitchTarget& target_;
    QTimer settleTimer_;
    bool paused_ = false;
    QtSettleTimer settleTimerAdapter_{settleTimer_};
    autoswitch::AutoSwitcher switcher_;
    QFileSystemWatcher watcher_;
    std::unique_ptr<autoswitch::ActiveWindowSource> source_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::unique_ptr<KWinActiveWindow> kwin_;
};

}  // namespace qm::ui
