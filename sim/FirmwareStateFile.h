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
// (a temporary file beside it, then rename), never through a symbolic link:
// the file lives in the per-user folder. Reading takes only a regular file of
// exactly the size a state of the model has.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/AtomicFile.h"
#include "sim/KeyboardFirmware.h"

namespace qm::sim {

// The size of a state file of the model.
size_t firmwareStateSize(Variant variant);

struct FirmwareStateRead {
    enum class Outcome {
        Loaded,
        Missing,
        Unreadable,  // there, but not a regular file, too large or not readable
        Damaged,     // read, but not an intact state of the model
    };
    Outcome outcome = Outcome::Missing;
    std::string problem;    // what was wrong, with the path, for Unreadable and Damaged
    struct stat status {};  // of the file read, for Loaded and Damaged
};

// Loads the file into firmware (untouched unless Loaded).
FirmwareStateRead readFirmwareState(KeyboardFirmware& firmware, const std::string& path);
platform::AtomicWriteResult writeFirmwareState(const KeyboardFirmware& firmware,
                                               const std::string& path);

// What a state file holds, copied from one firmware to another of the same model.
void copyStoredMemories(const KeyboardFirmware& from, KeyboardFirmware& to);
// The bytes of the stored memories that differ between before and after,
// written into target: what one transfer changed, laid over what another
// program saved meanwhile.
void applyStoredChanges(const KeyboardFirmware& before, const KeyboardFirmware& after,
                        KeyboardFirmware& target);
// True when the stored memories of the two differ.
bool storedMemoriesDiffer(const KeyboardFirmware& a, const KeyboardFirmware& b);

std::vector<uint8_t> encodeFirmwareState(const KeyboardFirmware& firmware);
// All or nothing: false (firmware untouched) unless the bytes are a complete,
// intact state of the firmware's model.
bool decodeFirmwareState(const std::vector<uint8_t>& bytes, KeyboardFirmware& firmware);

// CRC-32 (IEEE), as stored at the end of the file.
uint32_t firmwareStateCrc32(const uint8_t* data, size_t length);

bool saveFirmwareState(const KeyboardFirmware& firmware, const std::string& path);
bool loadFirmwareState(KeyboardFirmware& firmware, const std::string& path);

}  // namespace qm::sim
