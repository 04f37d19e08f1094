// SIGTERM (a session manager at logout, kill), SIGINT (Ctrl+C) and SIGHUP (the
// terminal went away) turned from asynchronous signals into readable bytes:
// the handler only writes the signal number into a pipe, and the program's
// event loop reads the pipe and runs its normal exit path, which no signal
// handler could do safely.
//
// A signal the process was started with ignored (nohup's SIGHUP) stays
// ignored. After the first signal has been taken, the default actions come
// back, so that a second one ends a process whose exit path hangs.
#pragma once

#include <csignal>
#include <vector>

namespace qm::platform {

class TerminationSignals {
  public:
    static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

    // Installs the handlers; one object per process. ok() is false when the
    // pipe could not be made (the signals then keep their default actions).
    TerminationSignals();
    // Puts the earlier actions back and closes the pipe.
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    bool ok() const { return readFd_ >= 0; }
    // Readable when a signal has arrived (non-blocking, close-on-exec).
    int fd() const { return readFd_; }
    // The signals handled here (those not inherited as ignored).
    const std::vector<int>& handled() const { return handled_; }

    // Reads every signal number waiting in the pipe; empty when none is.
    std::vector<int> take();
    // Default actions again for every handled signal.
    void restoreDefaults();

  private:
    int readFd_ = -1;
    std::vector<int> handled_;
    struct sigaction previous_[3] = {};
};

}  // namespace qm::platform
