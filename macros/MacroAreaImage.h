// The macro-area image: every macro of the list in the byte string written to
// the keyboard's macro memory (CMD_WRITE_MACROS) and read back from it.
//
// Header (16 bytes): magic 0x55AA, total length, macro count n, names flag, 8
// reserved bytes (zero). Then n 16-bit block offsets and the blocks back to back:
// event count m, cycles, name length (0 without names), m event word pairs, and
// with names the name's UTF-16 characters without terminator.
//
// Event word 0: delay / 10 in bits 0..11, kind in 12..14 (1 mouse, 2 keyboard key,
// 4 system key), bit 15 set for a press. Word 1 names the key the way the
// key-matrix image does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "macros/MacroRecord.h"

namespace qm::macros {

inline constexpr uint16_t kMacroImageMagic = 0x55AA;
inline constexpr size_t kMacroImageHeaderSize = 16;

struct MacroImageSize {
    size_t withoutNames = 0;
    size_t withNames = 0;
};

MacroImageSize macroImageSizes(std::span<const MacroRecord> macros);

// Fills buffer[0, length) and writes `length` into the header. The capacity
// check is the caller's; whatever lies beyond `length` is left out rather than
// written past the buffer, and bytes past the image are zeroed. Returns the
// image's own size.
size_t buildMacroAreaImage(std::span<const MacroRecord> macros, uint8_t* buffer, size_t length,
                           bool names);

// The two event words of one action, and back.
void encodeMacroEvent(const MacroEvent& event, uint16_t& word0, uint16_t& word1);
MacroEvent decodeMacroEvent(uint16_t word0, uint16_t word1);

// Fills the zeroed records (n = records.size(), the header's count) from an image
// read back from the keyboard. Ids are positions + 1. A block whose name length
// is 0 is named namePrefix followed by its position + 1.
//
// The image comes from outside, so nothing is trusted: an offset-table entry or
// block header that lies outside the image leaves that macro without events;
// event counts are clipped to the record's 4000 slots and to the events that lie
// inside the image; a name is clipped to the image and to the record's 249
// characters (and replaced by the default when nothing of it is left).
void decodeMacroAreaImage(std::span<MacroRecord> records, std::span<const uint8_t> image,
                          std::u16string_view namePrefix);

}  // namespace qm::macros
