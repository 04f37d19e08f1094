// Timers on the controller's thread: a timer calls its work every period until
// stopped (a single shot stops itself in its work). The GUI runs them on its
// event loop, the controller's tests fire them by hand.
#pragma once

#include <functional>
#include <memory>

namespace qm::app {

class Timer {
  public:
    virtual ~Timer() = default;
    // (Re)starts with this period; 0 fires as soon as the thread is free.
    virtual void start(int ms) = 0;
    virtual void stop() = 0;
    virtual bool active() const = 0;
};

class TimerSource {
  public:
    virtual ~TimerSource() = default;
    virtual std::unique_ptr<Timer> create(std::function<void()> work) = 0;
};

}  // namespace qm::app
