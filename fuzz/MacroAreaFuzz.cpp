// Feeds the bytes as a macro-area image read back from the keyboard to
// decodeMacroAreaImage, with as many records as the header's count (at most
// the 100 a document holds). Checks: no record gets more events than its
// 4000 slots or than the image can carry, nor a name longer than 249
// characters or empty; the records build an image of exactly the size
// macroImageSizes promises, and that image (when its 16-bit fields can hold
// it) decodes to the same records (an event whose key no written event kind
// carries comes back as a pause of the same length).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include "FuzzSupport.h"
#include "macros/MacroAreaImage.h"
#include "wire/ByteOrder.h"

using namespace qm;

namespace {

bool sameRecords(std::span<const macros::MacroRecord> a, std::span<const macros::MacroRecord> b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].name() != b[i].name() || a[i].cycles() != b[i].cycles() ||
            a[i].id() != b[i].id() || a[i].eventCount() != b[i].eventCount()) {
            std::fprintf(stderr, "macro %zu: name %zu/%zu chars, cycles %u/%u, events %u/%u\n", i,
                         a[i].nameLength(), b[i].nameLength(), a[i].cycles(), b[i].cycles(),
                         a[i].eventCount(), b[i].eventCount());
            return false;
        }
        for (int j = 0; j < a[i].usedEventCount(); ++j) {
            const macros::MacroEvent x = a[i].event(j);
            const macros::MacroEvent y = b[i].event(j);
            uint16_t word0 = 0;
            uint16_t word1 = 0;
            macros::encodeMacroEvent(x, word0, word1);
            // Kinds 3 and 5..7 decode to keys (media, functions, G keys) that no
            // event kind the program writes can carry: they go out as a pause.
            const bool uncarried =
                ((word0 >> 12) & 7) == 0 && y.code == 0 && x.delay == y.delay && x.state == y.state;
            if (!(x == y) && !uncarried) {
                std::fprintf(stderr,
                             "macro %zu event %d: delay %u code 0x%X state %u read back as "
                             "delay %u code 0x%X state %u\n",
                             i, j, x.delay, x.code, x.state, y.delay, y.code, y.state);
                return false;
            }
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) {
        return 0;
    }
    const size_t n = std::min<size_t>(wire::getU16(data + 4), macros::MacroRecord::kMaxMacros);
    // Kept between runs: fresh 3 MB allocations would cost more than the decode.
    static std::vector<macros::MacroRecord> recordStore(macros::MacroRecord::kMaxMacros);
    static std::vector<macros::MacroRecord> againStore(macros::MacroRecord::kMaxMacros);
    std::span<macros::MacroRecord> records(recordStore.data(), n);
    std::fill(records.begin(), records.end(), macros::MacroRecord{});
    // An exact-size copy, so that a read past the image is a sanitizer report.
    const std::vector<uint8_t> image(data, data + size);
    macros::decodeMacroAreaImage(records, image, u"Macro");

    for (size_t i = 0; i < n; ++i) {
        const macros::MacroRecord& r = records[i];
        QM_FUZZ_CHECK(r.id() == i + 1);
        QM_FUZZ_CHECK(r.eventCount() <= macros::MacroRecord::kMaxEvents);
        // Each event takes four bytes after a four-byte block header.
        QM_FUZZ_CHECK(size_t{r.eventCount()} * 4 + 4 <= size || r.eventCount() == 0);
        const size_t nameLength = r.nameLength();
        QM_FUZZ_CHECK(nameLength >= 1 && nameLength <= macros::MacroRecord::kMaxNameChars);
    }

    const macros::MacroImageSize sizes = macros::macroImageSizes(records);
    QM_FUZZ_CHECK(sizes.withoutNames <= sizes.withNames);
    std::vector<uint8_t> rebuilt(sizes.withNames);
    QM_FUZZ_CHECK(macros::buildMacroAreaImage(records, rebuilt.data(), rebuilt.size(), true) ==
                  sizes.withNames);
    QM_FUZZ_CHECK(wire::getU16(rebuilt.data()) == macros::kMacroImageMagic);
    // Offsets and the length are 16-bit: a larger image is never written (the
    // keyboard holds at most 255 x 128 bytes), so it need not read back.
    if (sizes.withNames > 0xFFFF) {
        return 0;
    }

    std::span<macros::MacroRecord> again(againStore.data(), n);
    std::fill(again.begin(), again.end(), macros::MacroRecord{});
    macros::decodeMacroAreaImage(again, rebuilt, u"Other");
    QM_FUZZ_CHECK(sameRecords(records, again));
    return 0;
}
