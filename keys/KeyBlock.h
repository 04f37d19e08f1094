// The key block: the 32832 bytes at the start of a profile file, the same in
// memory. A 32-byte header, the identity block, then 2048 KeyEntry records:
// four tables of 512 slots, profile p slot s at 64 + p * 8192 + s * 16.
//
// Header (little-endian): magic 0x4446, header size 32, format 3.1, total file
// length, entry count 2048, macro count, text bytes, reserved, flag (offset 30)
// and at 31 the 8-bit sum of bytes 0..30.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "keys/KeyEntry.h"

namespace qm::keys {

inline constexpr int kProfileCount = 3;  // onboard profiles; the fourth table is carried along
inline constexpr int kProfileTables = 4;
inline constexpr int kEntryCount = 2048;
inline constexpr size_t kKeyBlockSize = 32832;
inline constexpr size_t kMacroRecordSize = 32512;
inline constexpr int kMaxMacroCount = 100;
inline constexpr uint16_t kKeyBlockMagic = 0x4446;
inline constexpr uint16_t kHeaderSize = 32;
inline constexpr uint16_t kFormatMajor = 3;
inline constexpr uint16_t kFormatMinor = 1;

namespace header {
inline constexpr size_t Magic = 0;
inline constexpr size_t HeaderSize = 2;
inline constexpr size_t Major = 4;
inline constexpr size_t Minor = 6;
inline constexpr size_t TotalLength = 8;
inline constexpr size_t EntryCount = 12;
inline constexpr size_t MacroCount = 14;
inline constexpr size_t TextBytes = 16;
inline constexpr size_t Flag = 30;
inline constexpr size_t Checksum = 31;
inline constexpr size_t Identity = 32;
inline constexpr size_t Entries = 64;
}  // namespace header

inline constexpr int globalEntryNumber(int profile, int slot) {
    return profile * 512 + slot;
}

class KeyBlock {
  public:
    // All zero: no header, no identity. Use createBlankKeyBlock for a new document.
    KeyBlock() = default;

    KeyEntry entry(int profile, int slot) const;
    void setEntry(int profile, int slot, const KeyEntry& entry);
    KeyEntry entryAt(int global) const;
    void setEntryAt(int global, const KeyEntry& entry);
    // Zeroes the 512 entries of a table and gives the G-key slots their aux codes.
    void resetTable(int profile);

    uint16_t magic() const;
    uint32_t totalLength() const;
    uint16_t entryCount() const;
    uint16_t macroCount() const;
    uint32_t textBytes() const;
    uint8_t flag() const { return bytes[header::Flag]; }
    uint8_t checksum() const { return bytes[header::Checksum]; }

    // Rewrites bytes 0..31 from the counts (done before every save and build).
    void stampHeader(uint16_t macroCount, uint32_t textBytes, uint8_t flag);
    void writeIdentityBlock();

    std::array<uint8_t, kKeyBlockSize> bytes{};
};

static_assert(sizeof(KeyBlock) == kKeyBlockSize, "the block is written whole");

// Sum of bytes 0..30, modulo 256.
uint8_t headerChecksum(const uint8_t* header);

// A new block: header for 0 macros and 0 text bytes with the flag, identity
// block, all entries zero, G-key aux codes in profile 0.
std::unique_ptr<KeyBlock> createBlankKeyBlock(uint8_t flag);

}  // namespace qm::keys
