/*
 * Keeps a locked list of callbacks, each tied to the life of a watch: add() stores one and returns
 * its Watch, whose destructor removes it again. Because announce() holds the same mutex while
 * calling, a callback that adds or destroys a watch on this list would lock it twice.
 */
#include "platform/hid/HidHotplugListeners.h"

#include <algorithm>

namespace qm::platform {

class HidHotplugListeners::Watch : public HidHotplugWatch {
  public:
    Watch(std::shared_ptr<HidHotplugListeners> listeners, uint64_t id)
        : listeners_(std::move(listeners)), id_(id) {}
    ~Watch() override { listeners_->remove(id_); }

  private:
    // Shared ownership keeps the list alive until its last watch has removed itself.
    std::shared_ptr<HidHotplugListeners> listeners_;
    uint64_t id_;
};

std::shared_ptr<HidHotplugListeners> HidHotplugListeners::create() {
    return std::shared_ptr<HidHotplugListeners>(new HidHotplugListeners());
}

std::unique_ptr<HidHotplugWatch> HidHotplugListeners::add(std::function<void()> onChange) {
    std::lock_guard lock(mutex_);
    // Ids only count up, so removing one watch cannot hit a later listener.
    const uint64_t id = nextId_++;
    listeners_.push_back({id, std::move(onChange)});
    return std::make_unique<Watch>(shared_from_this(), id);
}

void HidHotplugListeners::announce() {
    std::lock_guard lock(mutex_);
    for (const Listener& listener : listeners_) {
        listener.onChange();
    }
}

void HidHotplugListeners::remove(uint64_t id) {
    std::lock_guard lock(mutex_);
    std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
}

}  // namespace qm::platform
