// The texts of key functions that carry one (a program path, a text block),
// one slot per global entry number. In memory each slot owns a copy of its
// UTF-16 text; its byte length counts the terminating zero (characters * 2 + 2).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "keys/KeyBlock.h"

namespace qm::config {

class TextTable {
  public:
    // Replaces the slot's text; an out-of-range slot is ignored.
    void set(int global, std::u16string_view text);
    // Empties the slot and takes its bytes off the total.
    void release(int global);
    void clear();

    const std::u16string& text(int global) const;
    uint32_t byteLength(int global) const;
    uint32_t totalBytes() const { return totalBytes_; }

  private:
    struct Slot {
        std::u16string text;
        uint32_t bytes = 0;
    };
    std::array<Slot, keys::kEntryCount> slots_{};
    uint32_t totalBytes_ = 0;
};

}  // namespace qm::config
