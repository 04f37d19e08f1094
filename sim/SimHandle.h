// An open interface of the simulated bus: a keyboard's interface, or the
// stand-alone decoy device (0c45:5000) that takes every write and never sends
// a report.
#pragma once

#include <memory>
#include <vector>

#include "platform/hid/HidBackend.h"
#include "sim/SimInterfaces.h"

namespace qm::sim {

class SimKeyboard;
struct SimPort;

class SimHandle : public platform::HidHandle {
  public:
    // A keyboard's interface; `port` comes from the keyboard's attach.
    SimHandle(std::shared_ptr<SimKeyboard> keyboard, std::shared_ptr<SimPort> port);
    // The decoy device.
    SimHandle(platform::HidAttributes attributes, std::shared_ptr<SimPort> port);
    ~SimHandle() override;

    platform::HidAttributes attributes() const override { return attributes_; }
    const std::vector<uint8_t>& reportDescriptor() const override;
    int collectionIndex() const override { return 0; }

    platform::HidIoResult read(uint8_t* buffer, size_t length, size_t* transferred,
                               int timeoutMs) override;
    platform::HidIoResult write(const uint8_t* buffer, size_t length, size_t* transferred,
                                int timeoutMs) override;
    void cancel() override;
    int lastError() const override;

    // How many reads and writes are blocked on this handle right now.
    int blockedCalls() const;

  private:
    std::shared_ptr<SimKeyboard> keyboard_;
    std::shared_ptr<SimPort> port_;
    platform::HidAttributes attributes_;
};

}  // namespace qm::sim
