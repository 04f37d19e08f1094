// Runs work on the thread of the main window's controller, later and in the
// order it was posted. Any thread may post; posting never waits. The GUI posts
// through its event loop, the controller's tests through a queue they run by
// hand.
#pragma once

#include <functional>

namespace qm::app {

class Poster {
  public:
    virtual ~Poster() = default;
    virtual void post(std::function<void()> work) = 0;
};

}  // namespace qm::app
