// A macro as the document stores it: a 32512-byte little-endian record kept
// contiguously in the document's macro array and written whole to profile
// files. The accessors read and write its fields in place.
//
// Offset  Size   Field
// 0       500    name, zero-terminated UTF-16, at most 249 characters
// 500     1      cycles (repeat count handed to the keyboard; new macros get 1)
// 502     2      new mark (created since the key/macro dialog opened)
// 506     2      macro id 1..100
// 508     2      event count 0..4000
// 512     32000  4000 MacroEvent slots of 8 bytes: delay u32, code u16, state u16
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "keys/KeyCode.h"

namespace qm::macros {

struct MacroEvent {
    uint32_t delay = 0;  // ms to wait after this action
    keys::KeyCode code = 0;
    uint16_t state = 0;  // 0 press, 1 release
    friend bool operator==(const MacroEvent&, const MacroEvent&) = default;
};

inline constexpr uint16_t kPress = 0;
inline constexpr uint16_t kRelease = 1;

// The keyboard keeps a delay in steps of 10 ms up to 40 s: what a wait of `ms`
// becomes there (the editor shows that, so what the user sees is what runs).
inline constexpr uint32_t kDelayStepMs = 10;
inline constexpr uint32_t kMaxStoredDelayMs = 40000;
constexpr uint32_t storedDelay(uint32_t ms) {
    const uint32_t capped = ms < kMaxStoredDelayMs ? ms : kMaxStoredDelayMs;
    return capped - capped % kDelayStepMs;
}

class MacroRecord {
  public:
    static constexpr size_t kSize = 32512;
    static constexpr size_t kNameUnits = 250;  // 500 bytes
    static constexpr size_t kMaxNameChars = 249;
    static constexpr int kMaxEvents = 4000;
    static constexpr int kMaxMacros = 100;
    static constexpr uint32_t kMaxDelayMs = kMaxStoredDelayMs;
    static constexpr size_t kEventSize = 8;
    static constexpr size_t kOffCycles = 500;
    static constexpr size_t kOffNewMark = 502;
    static constexpr size_t kOffId = 506;
    static constexpr size_t kOffEventCount = 508;
    static constexpr size_t kOffEvents = 512;

    // The name up to its terminator; never past the 500-byte field.
    std::u16string name() const;
    // Stores at most 249 characters and the terminator; the rest of the field is zeroed.
    void setName(std::u16string_view name);
    // Characters before the terminator (at most 250 for a field without one).
    size_t nameLength() const;

    uint8_t cycles() const { return bytes[kOffCycles]; }
    void setCycles(uint8_t c) { bytes[kOffCycles] = c; }
    uint16_t newMark() const;
    void setNewMark(uint16_t mark);
    uint16_t id() const;
    void setId(uint16_t id);
    // The stored count, as a file may hold it.
    uint16_t eventCount() const;
    void setEventCount(uint16_t count);
    // The count that can be used: never more than the record's 4000 slots.
    int usedEventCount() const;

    MacroEvent event(int index) const;
    void setEvent(int index, const MacroEvent& event);
    // Appends after the used events; false when the record is full.
    bool appendEvent(const MacroEvent& event);

    std::array<uint8_t, kSize> bytes{};
};

static_assert(sizeof(MacroRecord) == MacroRecord::kSize, "records are written whole");

}  // namespace qm::macros
