/*
 * Gives typed access to one macro that is kept as a flat byte array. The methods here read and
 * write their fields in that array through the wire helpers and keep no copy, so the bytes can be
 * stored or compared as they are. Setting an event and setting the count are separate steps;
 * appendEvent does both.
 */
#include "macros/MacroRecord.h"

#include <algorithm>

#include "wire/ByteOrder.h"

namespace qm::macros {

using wire::getU16;
using wire::getU32;
using wire::putU16;
using wire::putU32;

size_t MacroRecord::nameLength() const {
    for (size_t i = 0; i < kNameUnits; ++i) {
        if (getU16(&bytes[2 * i]) == 0) {
            return i;
        }
    }
    // A field without a zero unit is a name that fills it completely.
    return kNameUnits;
}

std::u16string MacroRecord::name() const {
    std::u16string out(nameLength(), u'\0');
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<char16_t>(getU16(&bytes[2 * i]));
    }
    return out;
}

void MacroRecord::setName(std::u16string_view name) {
    // Cleared first so that nothing of a longer old name remains behind the new one.
    std::fill(bytes.begin(), bytes.begin() + 2 * kNameUnits, 0);
    size_t n = std::min(name.size(), kMaxNameChars);
    // A surrogate pair is not split at the cut.
    if (n == kMaxNameChars && n < name.size() && name[n - 1] >= 0xD800 && name[n - 1] <= 0xDBFF) {
        --n;
    }
    // A zero character inside the given name ends it, just as nameLength would on reading.
    for (size_t i = 0; i < n && name[i] != u'\0'; ++i) {
        putU16(&bytes[2 * i], name[i]);
    }
}

uint16_t MacroRecord::newMark() const {
    return getU16(&bytes[kOffNewMark]);
}
void MacroRecord::setNewMark(uint16_t mark) {
    putU16(&bytes[kOffNewMark], mark);
}
uint16_t MacroRecord::id() const {
    return getU16(&bytes[kOffId]);
}
void MacroRecord::setId(uint16_t id) {
    putU16(&bytes[kOffId], id);
}
uint16_t MacroRecord::eventCount() const {
    return getU16(&bytes[kOffEventCount]);
}
void MacroRecord::setEventCount(uint16_t count) {
    putU16(&bytes[kOffEventCount], count);
}
int MacroRecord::usedEventCount() const {
    // The stored count is a plain 16-bit number and can exceed the slots: 5000 is used as 4000.
    // Loops over events should take this value, not eventCount().
    return std::min<int>(eventCount(), kMaxEvents);
}

MacroEvent MacroRecord::event(int index) const {
    if (index < 0 || index >= kMaxEvents) {
        return {};
    }
    // A slot holds the delay in bytes 0..3, the code in 4..5 and the state in 6..7; setEvent
    // writes the same layout.
    const uint8_t* p = &bytes[kOffEvents + kEventSize * static_cast<size_t>(index)];
    return {getU32(p), getU16(p + 4), getU16(p + 6)};
}

void MacroRecord::setEvent(int index, const MacroEvent& event) {
    if (index < 0 || index >= kMaxEvents) {
        return;
    }
    uint8_t* p = &bytes[kOffEvents + kEventSize * static_cast<size_t>(index)];
    putU32(p, event.delay);
    putU16(p + 4, event.code);
    putU16(p + 6, event.state);
}

bool MacroRecord::appendEvent(const MacroEvent& event) {
    int n = usedEventCount();
    if (n >= kMaxEvents) {
        return false;
    }
    // The event is in its slot before the count includes it. A full record is left unchanged.
    setEvent(n, event);
    setEventCount(static_cast<uint16_t>(n + 1));
    return true;
}

}  // namespace qm::macros
