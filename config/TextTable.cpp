/*
 * Keeps the running byte total equal to the sum of the slots' byte lengths: storing goes through
 * release first, so replacing a text never counts the old one, and an out-of-range number reads as
 * empty text of length 0.
 */
#include "config/TextTable.h"

namespace qm::config {

namespace {
const std::u16string kEmpty;
bool valid(int global) {
    return global >= 0 && global < keys::kEntryCount;
}
}  // namespace

void TextTable::set(int global, std::u16string_view text) {
    if (!valid(global)) {
        return;
    }
    release(global);
    // A text stops at its first zero, as it does in the string area.
    std::u16string_view body = text.substr(0, text.find(u'\0'));
    slots_[global].text.assign(body);
    // "ab" counts 2 * 2 + 2 = 6 bytes; a stored empty text still counts 2, while a released slot
    // counts 0.
    slots_[global].bytes = static_cast<uint32_t>(body.size() * 2 + 2);
    totalBytes_ += slots_[global].bytes;
}

void TextTable::release(int global) {
    if (!valid(global)) {
        return;
    }
    totalBytes_ -= slots_[global].bytes;
    slots_[global] = Slot{};
}

void TextTable::clear() {
    for (Slot& s : slots_) {
        s = Slot{};
    }
    totalBytes_ = 0;
}

const std::u16string& TextTable::text(int global) const {
    return valid(global) ? slots_[global].text : kEmpty;
}

uint32_t TextTable::byteLength(int global) const {
    return valid(global) ? slots_[global].bytes : 0;
}

}  // namespace qm::config
