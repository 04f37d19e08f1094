// LightingPort over the keyboard link's command functions.
#pragma once

#include "lighting/LightingPort.h"
#include "protocol/KeyboardLink.h"

namespace qm::lighting {

// Holds no lighting data of its own: key count and current profile live in the link, so anything
// else using the same link shares that profile.
class LinkLightingPort : public LightingPort {
  public:
    explicit LinkLightingPort(protocol::KeyboardLink& link) : link_(link) {}

    int readInfo(protocol::DeviceInfoBlock& block) override;
    int begin() override;
    int end() override;
    int readParams(uint8_t* destination, int n, int offset) override;
    int writeParams(const uint8_t* source, int n, int offset) override;
    int writeKeyColours(const uint8_t* source, int n, int keyIndex) override;
    int keyCount() const override { return link_.keyCount(); }
    void setCurrentProfile(int profile) override { link_.setCurrentProfile(profile); }

  private:
    // Held by reference and not owned; the link must outlive this port.
    protocol::KeyboardLink& link_;
};

}  // namespace qm::lighting
