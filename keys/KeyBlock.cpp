/*
 * Reads and writes fields at fixed offsets in one in-memory byte array, which has the layout of
 * the file. Access by profile and slot is range-checked, turned into a global entry number and
 * passed to the accessors that work on bytes. The checksum covers the rest of the header, so the
 * other header fields have to be final before it is computed.
 */
#include "keys/KeyBlock.h"

#include <algorithm>

#include "keys/KeyCode.h"
#include "wire/ByteOrder.h"

namespace qm::keys {

namespace {
// Two 16-bit and three 32-bit fields; 64 + 2048 * 16 = 32832 fills the block exactly.
constexpr size_t kEntrySize = 16;
constexpr uint32_t kIdentity[8] = {0x0020484B, 0x00008020, 0x02000004, 0,
                                   0x50040C45, 0x000E1C4F, 0,          0};

bool validGlobal(int global) {
    return global >= 0 && global < kEntryCount;
}
// Does no range check, so callers test first. Profile 1, slot 2 is number 514, at byte 64 + 514 *
// 16 = 8288.
size_t entryOffset(int global) {
    return header::Entries + static_cast<size_t>(global) * kEntrySize;
}
}  // namespace

KeyEntry KeyBlock::entryAt(int global) const {
    if (!validGlobal(global)) {
        return {};
    }
    const uint8_t* p = &bytes[entryOffset(global)];
    return {wire::getU16(p), wire::getU16(p + 2), wire::getU32(p + 4), wire::getU32(p + 8),
            wire::getU32(p + 12)};
}

void KeyBlock::setEntryAt(int global, const KeyEntry& e) {
    if (!validGlobal(global)) {
        return;
    }
    uint8_t* p = &bytes[entryOffset(global)];
    wire::putU16(p, e.type);
    wire::putU16(p + 2, e.aux);
    wire::putU32(p + 4, e.value);
    wire::putU32(p + 8, e.selection);
    wire::putU32(p + 12, e.reserved);
}

KeyEntry KeyBlock::entry(int profile, int slot) const {
    // The slot is checked on its own because slot 512 of profile 0 would pass validGlobal and read
    // slot 0 of profile 1.
    if (profile < 0 || profile >= kProfileTables || slot < 0 || slot >= kSlotsPerProfile) {
        return {};
    }
    return entryAt(globalEntryNumber(profile, slot));
}

void KeyBlock::setEntry(int profile, int slot, const KeyEntry& e) {
    if (profile < 0 || profile >= kProfileTables || slot < 0 || slot >= kSlotsPerProfile) {
        return;
    }
    setEntryAt(globalEntryNumber(profile, slot), e);
}

void KeyBlock::resetTable(int profile) {
    if (profile < 0 || profile >= kProfileTables) {
        return;
    }
    uint8_t* first = &bytes[entryOffset(globalEntryNumber(profile, 0))];
    // One fill is enough because a table's slots are contiguous. It also wipes the aux codes,
    // which the loop puts back.
    std::fill(first, first + kSlotsPerProfile * kEntrySize, 0);
    for (int slot = kFirstGSlot; slot < kFirstGSlot + kGKeyCount; ++slot) {
        KeyEntry e;
        e.aux = gKeyAuxCode(slot);
        setEntry(profile, slot, e);
    }
}

uint16_t KeyBlock::magic() const {
    return wire::getU16(&bytes[header::Magic]);
}
uint32_t KeyBlock::totalLength() const {
    return wire::getU32(&bytes[header::TotalLength]);
}
uint16_t KeyBlock::entryCount() const {
    return wire::getU16(&bytes[header::EntryCount]);
}
uint16_t KeyBlock::macroCount() const {
    return wire::getU16(&bytes[header::MacroCount]);
}
uint32_t KeyBlock::textBytes() const {
    return wire::getU32(&bytes[header::TextBytes]);
}

// Leaves out the checksum byte itself. A header with no macros, no text and flag 0 sums to 374,
// stored as 118 (0x76).
uint8_t headerChecksum(const uint8_t* h) {
    unsigned sum = 0;
    for (size_t i = 0; i < header::Checksum; ++i) {
        sum += h[i];
    }
    return static_cast<uint8_t>(sum);
}

void KeyBlock::stampHeader(uint16_t macroCount, uint32_t textBytes, uint8_t flag) {
    // Clears the reserved bytes too; the identity block from byte 32 on is not touched.
    std::fill(bytes.begin(), bytes.begin() + kHeaderSize, 0);
    uint8_t* h = bytes.data();
    wire::putU16(h + header::Magic, kKeyBlockMagic);
    wire::putU16(h + header::HeaderSize, kHeaderSize);
    wire::putU16(h + header::Major, kFormatMajor);
    wire::putU16(h + header::Minor, kFormatMinor);
    // Two macros and 100 text bytes give 2 * 32512 + 100 + 32832 = 97956.
    wire::putU32(h + header::TotalLength,
                 static_cast<uint32_t>(macroCount * kMacroRecordSize + textBytes + kKeyBlockSize));
    wire::putU16(h + header::EntryCount, kEntryCount);
    wire::putU16(h + header::MacroCount, macroCount);
    wire::putU32(h + header::TextBytes, textBytes);
    h[header::Flag] = flag;
    h[header::Checksum] = headerChecksum(h);
}

void KeyBlock::writeIdentityBlock() {
    for (size_t i = 0; i < 8; ++i) {
        wire::putU32(&bytes[header::Identity + 4 * i], kIdentity[i]);
    }
}

// Tables 1 to 3 stay zero here, without the aux codes that resetTable would give them.
std::unique_ptr<KeyBlock> createBlankKeyBlock(uint8_t flag) {
    auto block = std::make_unique<KeyBlock>();
    block->stampHeader(0, 0, flag);
    block->writeIdentityBlock();
    for (int slot = kFirstGSlot; slot < kFirstGSlot + kGKeyCount; ++slot) {
        KeyEntry e;
        e.aux = gKeyAuxCode(slot);
        block->setEntry(0, slot, e);
    }
    return block;
}

}  // namespace qm::keys
