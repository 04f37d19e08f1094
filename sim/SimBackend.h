// The simulated HID bus: a HidBackend whose devices are emulated keyboards
// (any number, either model) and one decoy device, 0c45:5000, that a host
// must leave alone.
//
// Paths: "sim:<keyboard name>#vid_0c45&pid_5004&mi_01" (command interface),
// "...&mi_02" (event interface), "...&mi_00" (boot keyboard) and "...&mi_03"
// (vendor usage 0x91); model B uses vid_320f&pid_5000. The decoy is
// "sim:decoy#vid_0c45&pid_5000&mi_01". Each path is one top-level collection.
//
// Hotplug: a keyboard plugged in or pulled out (by a test, or by the boot loader)
// and the decoy coming or going are announced to every watch, as the kernel's
// uevents are on the real bus.
//
//   SimBackend bus;
//   auto kb = bus.addKeyboard(Variant::A);   // plugged in, named "A"
//   auto h = bus.open(kb->path(SimInterface::Command), {.read = true, .write = true});
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/hid/HidBackend.h"
#include "platform/hid/HidHotplugListeners.h"
#include "sim/SimKeyboard.h"

namespace qm::sim {

class SimBackend : public platform::HidBackend {
  public:
    SimBackend();
    ~SimBackend() override;

    // The keyboard of `--demo`: one keyboard of the model, its memories kept
    // in stateFilePath and shared with every process that uses the same file
    // (loaded now, factory state when missing, unreadable or damaged; each
    // change saved at once, see SimKeyboard); after CMD_ENTER_BOOT it comes
    // back after three seconds.
    static std::unique_ptr<SimBackend> createDemo(Variant variant,
                                                  const std::string& stateFilePath);

    // Plugs in a new keyboard. An empty name gives "A" or "B", then "A2", "A3"...
    // Null when the name is taken or holds anything but letters, digits and '-'.
    std::shared_ptr<SimKeyboard> addKeyboard(Variant variant, const std::string& name = {});
    // Null when no keyboard has that name.
    std::shared_ptr<SimKeyboard> keyboard(const std::string& name) const;
    // Takes the keyboard off the bus for good, as a device node vanishes when
    // the host re-enumerates its USB devices after a resume: it leaves as an
    // unplug does and its name is free again. False when there is none.
    bool removeKeyboard(const std::string& name);

    void setDecoyPresent(bool present);
    // enumerate() returns false while set (the host's enumeration failure path).
    void setEnumerateFails(bool fail);
    // While cleared, watchHotplug() gives null, as on a machine without uevents.
    void setHotplugAvailable(bool available);

    bool enumerate(std::vector<std::string>& paths) override;
    std::unique_ptr<platform::HidHandle> open(const std::string& path,
                                              const platform::HidOpenFlags& flags,
                                              int* error = nullptr) override;
    bool probe(const std::string& path) override;
    std::unique_ptr<platform::HidHotplugWatch> watchHotplug(
        std::function<void()> onChange) override;

    static constexpr const char* kDecoyPath = "sim:decoy#vid_0c45&pid_5000&mi_01";

  private:
    struct Target {
        std::shared_ptr<SimKeyboard> keyboard;
        SimInterface kind = SimInterface::Command;
        bool decoy = false;
    };
    bool find(const std::string& path, Target& target) const;

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<SimKeyboard>> keyboards_;
    bool decoyPresent_ = true;
    bool enumerateFails_ = false;
    bool hotplugAvailable_ = true;
    const std::shared_ptr<platform::HidHotplugListeners> hotplug_ =
        platform::HidHotplugListeners::create();
};

}  // namespace qm::sim
