#include "platform/NamedEvents.h"

#include <fcntl.h>
#include <cerrno>
#include <cstdio>

namespace qm::platform {

NamedEvents::NamedEvents(std::string prefix) : prefix_(std::move(prefix)) {}

NamedEvents::~NamedEvents() {
    close();
}

std::string NamedEvents::eventName(const std::string& prefix, int number) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "Main_%02d", number);
    return "/" + prefix + suffix;
}

int NamedEvents::create() {
    close();
    events_.resize(kCount);
    for (int number = 1; number <= kCount; ++number) {
        Event& event = events_[static_cast<size_t>(number - 1)];
        std::string name = eventName(prefix_, number);
        // Two tries: an old name may vanish between our create and our open.
        for (int attempt = 0; attempt < 2 && event.handle == SEM_FAILED; ++attempt) {
            event.handle = ::sem_open(name.c_str(), O_CREAT | O_EXCL, 0600, 0);
            if (event.handle != SEM_FAILED) {
                event.created = true;
                break;
            }
            if (errno != EEXIST) {
                break;
            }
            // Left over from a copy of ours that did not end cleanly, or another
            // user's: open it if we may, and bring it back to unsignalled.
            event.handle = ::sem_open(name.c_str(), 0);
            if (event.handle != SEM_FAILED) {
                while (::sem_trywait(event.handle) == 0) {
                }
            } else if (errno != ENOENT) {
                break;
            }
        }
    }
    return openCount();
}

void NamedEvents::close() {
    for (int number = 1; number <= static_cast<int>(events_.size()); ++number) {
        Event& event = events_[static_cast<size_t>(number - 1)];
        if (event.handle == SEM_FAILED) {
            continue;
        }
        ::sem_close(event.handle);
        if (event.created) {
            ::sem_unlink(eventName(prefix_, number).c_str());
        }
        event = Event{};
    }
    events_.clear();
}

int NamedEvents::openCount() const {
    int count = 0;
    for (const Event& event : events_) {
        count += event.handle != SEM_FAILED ? 1 : 0;
    }
    return count;
}

bool NamedEvents::isOpen(int number) const {
    return number >= 1 && number <= static_cast<int>(events_.size()) &&
           events_[static_cast<size_t>(number - 1)].handle != SEM_FAILED;
}

}  // namespace qm::platform
