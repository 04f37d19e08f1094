// Feeds the emulated keyboard's state file (the --demo memory kept in the
// per-user folder) to decodeFirmwareState. Input: byte 0 (bit 0: variant B,
// bit 1: keep the file's own CRC), then the file; unless bit 1 is set the
// CRC-32 at the end is made to fit, so the fuzzer gets past it. Checks: all
// or nothing (a refused file leaves the firmware as it was); a loaded state
// encodes to exactly the bytes read.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "sim/FirmwareStateFile.h"
#include "sim/KeyboardFirmware.h"

using namespace qm;

namespace {

constexpr sim::Memory kMemories[] = {sim::Memory::Info,    sim::Memory::Params,
                                     sim::Memory::Keymaps, sim::Memory::DefaultKeymap,
                                     sim::Memory::Macros,  sim::Memory::KeyColours};

bool sameMemories(const sim::KeyboardFirmware& a, const sim::KeyboardFirmware& b) {
    for (sim::Memory m : kMemories) {
        if (a.memory(m) != b.memory(m)) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const sim::Variant variant = (data[0] & 1) ? sim::Variant::B : sim::Variant::A;
    std::vector<uint8_t> bytes(data + 1, data + size);
    if (!(data[0] & 2) && bytes.size() >= 4) {
        const uint32_t crc = sim::firmwareStateCrc32(bytes.data(), bytes.size() - 4);
        for (int i = 0; i < 4; ++i) {
            bytes[bytes.size() - 4 + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (8 * i));
        }
    }

    static const sim::KeyboardFirmware pristineA(sim::Variant::A);
    static const sim::KeyboardFirmware pristineB(sim::Variant::B);
    const sim::KeyboardFirmware& pristine = variant == sim::Variant::B ? pristineB : pristineA;
    // A firmware that is not factory-fresh, so a partial load would show.
    sim::KeyboardFirmware firmware(variant);
    firmware.poke(sim::Memory::Params, 0, {7, 3, 2});
    const sim::KeyboardFirmware before = firmware;

    if (!sim::decodeFirmwareState(bytes, firmware)) {
        QM_FUZZ_CHECK(sameMemories(firmware, before));
        return 0;
    }
    QM_FUZZ_CHECK(sim::encodeFirmwareState(firmware) == bytes);
    QM_FUZZ_CHECK(firmware.activeProfile() >= 0 && firmware.activeProfile() <= 2);
    QM_FUZZ_CHECK(firmware.memory(sim::Memory::DefaultKeymap) ==
                  pristine.memory(sim::Memory::DefaultKeymap));
    return 0;
}
