// The controller's timers on the GUI thread's event loop.
#pragma once

#include <QTimer>

#include "app/Timers.h"

namespace qm::ui {

// Repeats until stop(), since the timer is not made single-shot; start() on a running timer begins
// the interval anew.
class QtTimer : public app::Timer {
  public:
    explicit QtTimer(std::function<void()> work);
    void start(int ms) override { timer_.start(ms); }
    void stop() override { timer_.stop(); }
    bool active() const override { return timer_.isActive(); }

  private:
    QTimer timer_;
};

class QtTimerSource : public app::TimerSource {
  public:
    // The new timer belongs to the thread that calls this, and that thread's event loop fires it.
    std::unique_ptr<app::Timer> create(std::function<void()> work) override {
        return std::make_unique<QtTimer>(std::move(work));
    }
};

}  // namespace qm::ui
