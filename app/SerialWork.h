// Runs work one piece at a time, in the order it came, on the thread that
// calls run(). A piece may open a message box, whose own event loop can bring
// more work: that work waits until the piece has returned, so the keyboard's
// events are handled in the order they happened and never inside one another.
#pragma once

#include <deque>
#include <functional>

namespace qm::app {

class SerialWork {
  public:
    void run(std::function<void()> work);
    // Drops the work that waits (the exit path).
    void clear() { waiting_.clear(); }
    bool busy() const { return running_; }
    // Called each time the last waiting piece has finished.
    void setIdleHandler(std::function<void()> idle) { idle_ = std::move(idle); }

  private:
    std::deque<std::function<void()>> waiting_;
    bool running_ = false;
    std::function<void()> idle_;
};

}  // namespace qm::app
