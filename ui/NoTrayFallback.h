// Where the window must open by itself because there is no tray to reach it.
//
// Without /Start (or with --open) nothing changes from a desktop with a tray
// except the message: the window opens once the device monitor had its first
// look, and, when there still is no tray, says that the tray is missing.
//
// With /Start the program waits quietly for a grace time: at login the
// autostart entries start beside the panel, which may take a few seconds more
// to offer its tray. The icon shows the moment a tray appears (TrayIcon); only
// when none has come when the grace time ends does the window open with the
// message. Ten seconds covers a slow login's panel and is still short enough
// that a user without any tray is not left wondering whether the program runs.
#pragma once

#include <QObject>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>

namespace qm::ui {

class MainWindow;

class NoTrayFallback : public QObject {
    Q_OBJECT
  public:
    static constexpr std::chrono::milliseconds kGrace{10000};

    struct Actions {
        std::function<void()> openWindow;          // what the tray's Open does
        std::function<void()> sayNoTray;           // the no-tray message
        std::function<bool()> trayPresent;         // asks afresh
        std::function<bool()> ended;               // the exit path ran
        std::atomic<bool>* startHidden = nullptr;  // the start-hidden flag
    };

    // open: --open was given; startSwitch: /Start was given.
    NoTrayFallback(Actions actions, bool open, bool startSwitch, QObject* parent = nullptr);

    bool waiting() const { return grace_.isActive(); }

  public slots:
    // A tray appeared: the wait is over, the window stays as it is.
    void stopWaiting();

  private slots:
    void openAfterFirstLook();
    void openUnlessATrayCame();

  private:
    Actions actions_;
    QTimer firstLook_;
    QTimer grace_;
    std::chrono::steady_clock::time_point started_;
};

}  // namespace qm::ui
