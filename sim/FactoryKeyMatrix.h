// The factory key-matrix image of each model: for every position of the key
// matrix, the entry that says which key sits there and what it does out of
// the box. Profile images start as copies of it, and it is what
// CMD_READ_DEFAULT_KEYMAP answers.
//
// Entries: plain keys {02 02 usage}, modifiers {02 01 mask}, media keys
// {03 usage-lo usage-hi}, macro keys {06 A2 n}, the Fn key {05 02 02}, empty
// positions {05 00 00}. Both models place the ISO "#" key (usage 0x32, not
// assignable) at position 99 and the backslash at position 106, so a host
// that copies entry 106 over entry 99 makes both act as backslash.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/KeyboardVariant.h"

namespace qm::sim {

// ImageSize bytes; the bytes past 3 x KeyCount (model B only) are 0xFF.
std::vector<uint8_t> factoryKeyMatrix(Variant variant);

}  // namespace qm::sim
