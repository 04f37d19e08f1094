// The 212 named events made for the companion program: POSIX named semaphores
// "/<prefix><uid>_Main_01" ... "/<prefix><uid>_Main_212", mode 0600, value 0.
// Semaphore names are machine-wide; the uid in the name gives every user a set
// of their own, so one user's copy never meets (or is blocked by) another's.
// One that still cannot be had is skipped and start-up goes on without it.
#pragma once

#include <semaphore.h>
#include <sys/types.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace qm::platform {

class NamedEvents {
  public:
    static constexpr int kCount = 212;
    static constexpr const char* kDefaultPrefix = "Quillmap_Event_";
    // Where the C library keeps named semaphores, as files "sem.<name>".
    static constexpr const char* kSemaphoreFolder = "/dev/shm";

    // Tests pass their own prefix so that they never touch the real names.
    explicit NamedEvents(std::string prefix = kDefaultPrefix, uid_t uid = ::getuid());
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

    // "/" + prefix + uid + "_Main_%02d".
    static std::string eventName(const std::string& prefix, uid_t uid, int number);

    // Removes what a copy of this user left behind when it did not reach its
    // exit path (killed, crashed): the names "<prefix><uid>_Main_<2 or 3
    // digits>", and those of the earlier naming without the uid
    // ("<prefix>Main_<digits>"), each only when the file in folder is owned by
    // uid. Another user's names are never touched. Call it only while holding
    // the one-copy lock, so that no running copy of ours owns them. Returns
    // how many were removed.
    static int removeLeftovers(const std::string& prefix, uid_t uid,
                               const std::string& folder = kSemaphoreFolder);

  private:
    struct Event {
        sem_t* handle = SEM_FAILED;
        bool created = false;
    };

    std::string prefix_;
    uid_t uid_;
    std::vector<Event> events_;
};

}  // namespace qm::platform
