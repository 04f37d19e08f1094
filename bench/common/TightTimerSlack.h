// The emulated keyboard paces its reports with timed waits, which the kernel may
// end up to the timer slack (50 us) late; a real keyboard's answer wakes the
// reader by its interrupt. Threads inherit the slack, so an emulation started
// under this guard keeps its 1 ms per report to the microsecond.
#pragma once

#include <sys/prctl.h>

namespace qm::bench {

class TightTimerSlack {
  public:
    TightTimerSlack() : previous_(::prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0)) {
        ::prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
    }
    ~TightTimerSlack() {
        if (previous_ > 0) {
            ::prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(previous_), 0, 0, 0);
        }
    }
    TightTimerSlack(const TightTimerSlack&) = delete;
    TightTimerSlack& operator=(const TightTimerSlack&) = delete;

  private:
    int previous_;
};

}  // namespace qm::bench
