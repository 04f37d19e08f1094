// The 212 named events made for the companion program: POSIX named semaphores
// "/<prefix>Main_01" ... "/<prefix>Main_212", mode 0600, value 0. They are
// machine-wide, so one held by another user cannot be opened; it is skipped
// and start-up goes on without it.
#pragma once

#include <semaphore.h>
#include <string>
#include <vector>

namespace qm::platform {

class NamedEvents {
  public:
    static constexpr int kCount = 212;
    static constexpr const char* kDefaultPrefix = "Quillmap_Event_";

    // Tests pass their own prefix so that they never touch the real names.
    explicit NamedEvents(std::string prefix = kDefaultPrefix);
    ~NamedEvents();
    NamedEvents(const NamedEvents&) = delete;
    NamedEvents& operator=(const NamedEvents&) = delete;

    // Creates (or opens, if one of ours is left over) every event, unsignalled.
    // Returns how many are open; the ones that could not be had are skipped.
    int create();
    // Closes every event and removes the names this object created.
    void close();

    int openCount() const;
    // Event number 1..212 is open.
    bool isOpen(int number) const;

    // "/" + prefix + "Main_%02d".
    static std::string eventName(const std::string& prefix, int number);

  private:
    struct Event {
        sem_t* handle = SEM_FAILED;
        bool created = false;
    };

    std::string prefix_;
    std::vector<Event> events_;
};

}  // namespace qm::platform
