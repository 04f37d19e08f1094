// The keyboard commands the lighting code needs, behind an interface of its
// own so the rules can be tested against a recorder and bound to the real
// command set (LinkLightingPort) in the programs.
#pragma once

#include <cstdint>

#include "protocol/DeviceInfoBlock.h"

namespace qm::lighting {

class LightingPort {
  public:
    virtual ~LightingPort() = default;

    virtual int readInfo(protocol::DeviceInfoBlock& block) = 0;
    virtual int begin() = 0;
    virtual int end() = 0;
    // Always delivers 56 bytes into destination.
    virtual int readParams(uint8_t* destination, int n, int offset) = 0;
    virtual int writeParams(const uint8_t* source, int n, int offset) = 0;
    // Colours of the current profile, three bytes per key from keyIndex on.
    virtual int writeKeyColours(const uint8_t* source, int n, int keyIndex) = 0;

    virtual int keyCount() const = 0;
    // The profile that key-colour writes address.
    virtual void setCurrentProfile(int profile) = 0;
};

}  // namespace qm::lighting
