// MainWindowLink for the Qt main window: the device threads' messages, timers
// and tray-icon changes are carried onto the UI thread with queued invocations;
// send() blocks until the UI thread handled the message, as SendMessage does.
// Once closing() was called every later request is dropped, so a thread that
// reports during the exit path cannot wait for a UI thread that waits for it.
#pragma once

#include <QObject>
#include <QPointer>
#include <atomic>

#include "device/MainWindowLink.h"

namespace qm::ui {

// What the link delivers to; the main window implements it (tests: a recorder).
class WindowMessageTarget {
  public:
    virtual ~WindowMessageTarget() = default;
    virtual intptr_t windowMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) = 0;
    virtual void startWindowTimer(uint32_t id, uint32_t ms) = 0;
    virtual void showTrayIcon(int resource) = 0;
    virtual void hideMainWindow() = 0;
};

class QtMainWindowLink : public device::MainWindowLink {
  public:
    // context lives on the UI thread; target is called there only.
    QtMainWindowLink(QObject* context, WindowMessageTarget& target);

    intptr_t send(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;
    void post(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;
    void setTimer(uint32_t id, uint32_t ms) override;
    void setTrayIcon(int resource) override;
    void hideWindow() override;
    bool initComplete() const override { return initComplete_.load(); }

    void setInitComplete(bool done) { initComplete_.store(done); }
    void closing() { closing_.store(true); }

  private:
    bool onUiThread() const;
    template <class F>
    void queue(F&& f);

    QPointer<QObject> context_;
    WindowMessageTarget& target_;
    std::atomic<bool> initComplete_{false};
    std::atomic<bool> closing_{false};
};

}  // namespace qm::ui
