// An exclusive lock shared by the processes of the user, on a lock file: an
// flock, which the kernel drops when its holder ends however it ends. Unlike
// InstanceLock it waits, for a bounded time, and leaves a note in the file
// saying who holds it, so that a program that gives up can say whom it waited
// for instead of hanging.
#pragma once

#include <chrono>
#include <string>

namespace qm::platform {

class FileLock {
  public:
    enum class State {
        Acquired,
        TimedOut,  // another open of the file held it for the whole wait
        Failed,    // the lock file could not be opened or locked
    };

    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Opens (creating it with mode 0600, never through a symbolic link) and
    // locks path, waiting at most `wait`. On success the file holds `note`.
    // A second call releases whatever the first took.
    State acquire(const std::string& path, std::chrono::milliseconds wait,
                  const std::string& note = {});
    void release();

    bool held() const { return fd_ >= 0; }
    // errno of the last Failed acquire.
    int lastError() const { return error_; }
    // After TimedOut: the note of the holder, as it was when the wait ended.
    const std::string& holderNote() const { return holderNote_; }

    // "quillmap-cli, pid 1234": the note a process leaves.
    static std::string noteForThisProcess();

  private:
    int fd_ = -1;
    int error_ = 0;
    std::string holderNote_;
};

}  // namespace qm::platform
