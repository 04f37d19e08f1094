/*
 * Keeps the emulated keyboards and the decoy's presence behind one mutex and offers them as HID
 * paths. enumerate() lists the paths; open() and probe() resolve one through find(), and open()
 * then attaches a port to the keyboard and wraps both in a SimHandle. find() hands out a shared
 * pointer, so the work on the keyboard that follows runs without the bus lock. Arrivals and
 * departures go out through hotplug_, which the keyboards hold only weakly.
 */
#include "sim/SimBackend.h"

#include <cerrno>

#include "sim/SimHandle.h"
#include "sim/SimPort.h"

namespace qm::sim {

namespace {

constexpr auto kDemoBootReturn = std::chrono::seconds(3);
// The first two values repeat the vendor and product ids spelled out in kDecoyPath; change both
// together.
constexpr platform::HidAttributes kDecoyAttributes{0x0C45, 0x5000, 0x0100};

// Letters, digits and '-' only: a name must not bring its own "vid_", "pid_"
// or '#' into the path.
bool validName(const std::string& name) {
    for (char c : name) {
        const bool ok =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        if (!ok) {
            return false;
        }
    }
    // The loop lets an empty name through, so it is refused here.
    return !name.empty();
}

}  // namespace

SimBackend::SimBackend() = default;

SimBackend::~SimBackend() = default;

std::unique_ptr<SimBackend> SimBackend::createDemo(Variant variant,
                                                   const std::string& stateFilePath) {
    auto bus = std::make_unique<SimBackend>();
    auto kb = bus->addKeyboard(variant);
    kb->setBootReturnDelay(kDemoBootReturn);
    // The path has to be set before loadState(), which is not given one.
    kb->setStateFile(stateFilePath);
    kb->loadState();
    return bus;
}

std::shared_ptr<SimKeyboard> SimBackend::addKeyboard(Variant variant, const std::string& name) {
    // Held from choosing the name to adding the keyboard, so that two callers at once cannot both
    // get the same name.
    std::lock_guard<std::mutex> lock(mutex_);
    auto taken = [&](const std::string& n) {
        // Reserved even while the decoy is absent, since it can come back at any time.
        if (n == "decoy") {
            return true;
        }
        for (const auto& kb : keyboards_) {
            if (kb->name() == n) {
                return true;
            }
        }
        return false;
    };
    std::string chosen = name;
    if (chosen.empty()) {
        const std::string base(1, keyboardVariant(variant).letter);
        chosen = base;
        // The plain letter is tried first, then numbers from 2 up, taking the first gap: with "A"
        // and "A3" on the bus the next model A becomes "A2".
        for (int i = 2; taken(chosen); ++i) {
            chosen = base + std::to_string(i);
        }
    } else if (taken(chosen) || !validName(chosen)) {
        return nullptr;
    }
    auto kb = std::make_shared<SimKeyboard>(variant, chosen);
    // The keyboard may outlive the bus: it announces through a weak reference.
    kb->setBusChangeAnnouncer([listeners = std::weak_ptr(hotplug_)] {
        if (auto alive = listeners.lock()) {
            alive->announce();
        }
    });
    keyboards_.push_back(kb);
    hotplug_->announce();  // plugged in
    return kb;
}

std::shared_ptr<SimKeyboard> SimBackend::keyboard(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& kb : keyboards_) {
        if (kb->name() == name) {
            return kb;
        }
    }
    return nullptr;
}

bool SimBackend::removeKeyboard(const std::string& name) {
    std::shared_ptr<SimKeyboard> removed;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = keyboards_.begin(); it != keyboards_.end(); ++it) {
            if ((*it)->name() == name) {
                // This copy keeps the keyboard alive after the erase, for the unplug below. The
                // erase invalidates the iterator, so the loop must end here.
                removed = *it;
                keyboards_.erase(it);
                break;
            }
        }
    }
    if (!removed) {
        return false;
    }
    // Outside the bus lock: the unplug announces, and listeners enumerate.
    removed->unplug();
    hotplug_->announce();
    return true;
}

void SimBackend::setDecoyPresent(bool present) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Setting the state it already has announces nothing.
    if (decoyPresent_ != present) {
        decoyPresent_ = present;
        hotplug_->announce();
    }
}

void SimBackend::setHotplugAvailable(bool available) {
    std::lock_guard<std::mutex> lock(mutex_);
    hotplugAvailable_ = available;
}

std::unique_ptr<platform::HidHotplugWatch> SimBackend::watchHotplug(
    std::function<void()> onChange) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The flag is consulted only when a watch is requested; clearing it does not end watches
        // handed out before.
        if (!hotplugAvailable_) {
            return nullptr;
        }
    }
    return hotplug_->add(std::move(onChange));
}

void SimBackend::setEnumerateFails(bool fail) {
    std::lock_guard<std::mutex> lock(mutex_);
    enumerateFails_ = fail;
}

bool SimBackend::enumerate(std::vector<std::string>& paths) {
    paths.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    if (enumerateFails_) {
        return false;
    }
    if (decoyPresent_) {
        paths.emplace_back(kDecoyPath);
    }
    for (const auto& kb : keyboards_) {
        // An unplugged keyboard stays in the list and keeps its name, ready to come back; only its
        // paths vanish.
        if (!kb->plugged()) {
            continue;
        }
        for (SimInterface kind : simInterfacesInBusOrder()) {
            paths.push_back(kb->path(kind));
        }
    }
    return true;
}

// Succeeds for an unplugged keyboard too: open() leaves that case to attach(), and probe() asks
// plugged() itself. The target counts only when the result is true, as an absent decoy still sets
// its flag.
bool SimBackend::find(const std::string& path, Target& target) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (path == kDecoyPath) {
        target.decoy = true;
        return decoyPresent_;
    }
    for (const auto& kb : keyboards_) {
        for (SimInterface kind : simInterfacesInBusOrder()) {
            if (kb->path(kind) == path) {
                target.keyboard = kb;
                target.kind = kind;
                return true;
            }
        }
    }
    return false;
}

std::unique_ptr<platform::HidHandle> SimBackend::open(const std::string& path,
                                                      const platform::HidOpenFlags& flags,
                                                      int* error) {
    int ignored = 0;
    // Gives the code below a place to write the error even when the caller passed null.
    int& err = error != nullptr ? *error : ignored;
    err = 0;
    Target target;
    if (!find(path, target)) {
        err = ENOENT;
        return nullptr;
    }
    if (target.decoy) {
        return std::make_unique<SimHandle>(
            kDecoyAttributes,
            std::make_shared<SimPort>(SimInterface::Command, flags.read, flags.write));
    }
    auto port = target.keyboard->attach(target.kind, flags, &err);
    if (!port) {
        return nullptr;
    }
    return std::make_unique<SimHandle>(target.keyboard, std::move(port));
}

bool SimBackend::probe(const std::string& path) {
    Target target;
    if (!find(path, target)) {
        return false;
    }
    // The decoy is tested first because its target has no keyboard to ask.
    return target.decoy || target.keyboard->plugged();
}

}  // namespace qm::sim
