#include "platform/NamedEvents.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <string_view>

namespace qm::platform {

NamedEvents::NamedEvents(std::string prefix, uid_t uid) : prefix_(std::move(prefix)), uid_(uid) {}

NamedEvents::~NamedEvents() {
    close();
}

std::string NamedEvents::eventName(const std::string& prefix, uid_t uid, int number) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "_Main_%02d", number);
    return "/" + prefix + std::to_string(uid) + suffix;
}

namespace {

// name is "<stem>Main_" followed by the two or three digits of an event number.
bool isEventOf(std::string_view name, std::string_view stem) {
    constexpr std::string_view kMain = "Main_";
    if (name.size() < stem.size() + kMain.size() || name.substr(0, stem.size()) != stem ||
        name.substr(stem.size(), kMain.size()) != kMain) {
        return false;
    }
    std::string_view digits = name.substr(stem.size() + kMain.size());
    if (digits.size() < 2 || digits.size() > 3) {
        return false;
    }
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

}  // namespace

int NamedEvents::removeLeftovers(const std::string& prefix, uid_t uid, const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return 0;
    }
    const std::string withUid = prefix + std::to_string(uid) + "_";
    constexpr std::string_view kFilePrefix = "sem.";
    std::vector<std::string> ours;
    while (const dirent* entry = ::readdir(dir)) {
        std::string_view file = entry->d_name;
        if (file.substr(0, kFilePrefix.size()) != kFilePrefix) {
            continue;
        }
        std::string_view name = file.substr(kFilePrefix.size());
        if (!isEventOf(name, withUid) && !isEventOf(name, prefix)) {
            continue;
        }
        // The name alone proves nothing: anyone may create any name. Only a
        // file this user owns is one of ours.
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) || st.st_uid != uid) {
            continue;
        }
        ours.emplace_back("/" + std::string(name));
    }
    ::closedir(dir);
    int removed = 0;
    for (const std::string& name : ours) {
        removed += ::sem_unlink(name.c_str()) == 0 ? 1 : 0;
    }
    return removed;
}

int NamedEvents::create() {
    close();
    events_.resize(kCount);
    for (int number = 1; number <= kCount; ++number) {
        Event& event = events_[static_cast<size_t>(number - 1)];
        std::string name = eventName(prefix_, uid_, number);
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
            // Left over from a copy of ours that was not cleared at start (another
            // copy held the one-copy lock): open it if we may, and bring it back
            // to unsignalled.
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
            ::sem_unlink(eventName(prefix_, uid_, number).c_str());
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
