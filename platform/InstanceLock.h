// One copy per user: an exclusive flock on ZT40Q73C.lock in the private runtime
// folder, held for the life of the process. The kernel drops the lock when the
// process ends, however it ends, so a crashed copy never blocks the next start.
#pragma once

#include <string>

namespace qm::platform {

class InstanceLock {
  public:
    enum class State {
        Acquired,       // this object holds the lock
        HeldElsewhere,  // another open of the file (normally another copy) holds it
        Failed,         // the lock file could not be opened or locked
    };

    static constexpr const char* kFileName = "ZT40Q73C.lock";

    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Tries once, without waiting, to take the lock in folder. A second call
    // releases whatever the first took.
    State acquire(const std::string& folder);
    void release();

    bool held() const { return fd_ >= 0; }
    // errno of the last Failed acquire.
    int lastError() const { return error_; }

  private:
    int fd_ = -1;
    int error_ = 0;
};

}  // namespace qm::platform
