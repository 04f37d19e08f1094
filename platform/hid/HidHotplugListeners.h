// The hotplug callbacks registered with one backend. The backend calls
// announce() whenever an interface may have arrived or left; every callback
// runs, under the list's lock, so that a watch once destroyed is never called
// again. Held by shared pointer: whatever announces on the backend's behalf
// (an emulated keyboard, the uevent thread) may outlive the backend's own
// reference.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/hid/HidBackend.h"

namespace qm::platform {

class HidHotplugListeners : public std::enable_shared_from_this<HidHotplugListeners> {
  public:
    static std::shared_ptr<HidHotplugListeners> create();

    // Registers onChange until the returned watch is destroyed.
    std::unique_ptr<HidHotplugWatch> add(std::function<void()> onChange);
    void announce();

  private:
    HidHotplugListeners() = default;
    void remove(uint64_t id);

    struct Listener {
        uint64_t id;
        std::function<void()> onChange;
    };
    class Watch;

    std::mutex mutex_;
    std::vector<Listener> listeners_;
    uint64_t nextId_ = 0;
};

}  // namespace qm::platform
