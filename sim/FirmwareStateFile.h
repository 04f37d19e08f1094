// The emulated keyboard's memories in a file, so that the demo remembers what
// was applied. Binary, little-endian, version 1:
//   "QMKS"  magic
//   u16     format version (1)
//   u8      model letter 'A' or 'B'
//   u8      active profile 0..2
//   then for Params, Keymaps, Macros, KeyColors in this order:
//   u32     byte count (must equal the model's size of that memory)
//   bytes
//   u32     CRC-32 (IEEE) of everything before it
// The information block's other bytes and the factory key matrix are the
// firmware's own and are not stored. Saving replaces the file atomically
// (a temporary file beside it, then rename).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/KeyboardFirmware.h"

namespace qm::sim {

std::vector<uint8_t> encodeFirmwareState(const KeyboardFirmware& firmware);
// All or nothing: false (firmware untouched) unless the bytes are a complete,
// intact state of the firmware's model.
bool decodeFirmwareState(const std::vector<uint8_t>& bytes, KeyboardFirmware& firmware);

// CRC-32 (IEEE), as stored at the end of the file.
uint32_t firmwareStateCrc32(const uint8_t* data, size_t length);

bool saveFirmwareState(const KeyboardFirmware& firmware, const std::string& path);
bool loadFirmwareState(KeyboardFirmware& firmware, const std::string& path);

}  // namespace qm::sim
