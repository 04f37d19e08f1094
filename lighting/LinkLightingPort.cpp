/*
 * Each method hands its arguments unchanged to the matching protocol command on the held link and
 * returns that command's result as it is. No bracket is opened here, so callers must pair begin
 * and end themselves.
 */
#include "lighting/LinkLightingPort.h"

#include "protocol/CommandSet.h"

namespace qm::lighting {

int LinkLightingPort::readInfo(protocol::DeviceInfoBlock& block) {
    return protocol::cmdReadInfo(link_, block);
}
int LinkLightingPort::begin() {
    return protocol::cmdBegin(link_);
}
int LinkLightingPort::end() {
    return protocol::cmdEnd(link_);
}
int LinkLightingPort::readParams(uint8_t* destination, int n, int offset) {
    return protocol::cmdReadParams(link_, destination, n, offset);
}
int LinkLightingPort::writeParams(const uint8_t* source, int n, int offset) {
    return protocol::cmdWriteParams(link_, source, n, offset);
}
int LinkLightingPort::writeKeyColours(const uint8_t* source, int n, int keyIndex) {
    return protocol::cmdWriteKeyColours(link_, source, n, keyIndex);
}

}  // namespace qm::lighting
