// Feeds a key-matrix image read back from the keyboard, with the factory
// image it is compared with, to decodeKeyMatrixImage. Input: one byte
// (bit 0: variant B, bits 1..2: profile table 0..3), the image, the factory
// image; whatever the input lacks is zero. Checks: the decoder writes only
// the profile's own table and only types the keyboard can hold (never a
// text-carrying one); multimedia numbers and macro ids stay in range; a
// decoded table built into an image again decodes to the same table (a key
// without a code may come back disabled, one that encodes to its factory
// entry as the default), and a second round changes nothing.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "FuzzSupport.h"
#include "keys/KeyBlock.h"
#include "keys/KeyCatalogue.h"
#include "keys/KeyMatrixImage.h"
#include "wire/FrameLayout.h"

using namespace qm;

namespace {

// After a read-back, macro ids are positions + 1.
int positionOfId(uint16_t id) {
    return id > 0 ? id - 1 : 0;
}

// An entry is its 16 bytes, so a table is equal when its 8192 bytes are.
bool sameTable(const keys::KeyBlock& a, const keys::KeyBlock& b, int profile) {
    constexpr size_t kTableBytes = 512 * 16;
    const size_t from = keys::header::Entries + static_cast<size_t>(profile) * kTableBytes;
    return std::memcmp(a.bytes.data() + from, b.bytes.data() + from, kTableBytes) == 0;
}

// Every table holding a marker, so that a write outside the profile shows.
// Made once: the blocks of each input are copies of it.
const keys::KeyBlock& markerBlock() {
    static const std::unique_ptr<keys::KeyBlock> made = [] {
        auto block = std::make_unique<keys::KeyBlock>();
        keys::KeyEntry marker;
        marker.type = keys::kTypeRunProgram;
        marker.value = 0xABCD;
        for (int p = 0; p < keys::kProfileTables; ++p) {
            for (int slot = 0; slot < 512; ++slot) {
                block->setEntry(p, slot, marker);
            }
        }
        return block;
    }();
    return *made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const bool variantB = (data[0] & 1) != 0;
    const int profile = (data[0] >> 1) & 3;
    const int keyCount = variantB ? qm::wire::kKeyCountB : qm::wire::kKeyCountA;
    const int imageSize =
        static_cast<int>(variantB ? qm::wire::kImageSizeB : qm::wire::kImageSizeA);
    // Buffers of the size the callers use; the input fills the first imageSize bytes.
    keys::KeyMatrixImage image{};
    keys::KeyMatrixImage factory{};
    const uint8_t* rest = data + 1;
    size_t left = size - 1;
    const size_t first = std::min<size_t>(left, static_cast<size_t>(imageSize));
    std::memcpy(image.data(), rest, first);
    rest += first;
    left -= first;
    std::memcpy(factory.data(), rest, std::min<size_t>(left, static_cast<size_t>(imageSize)));

    // Three blocks for the three readings, reused from input to input.
    static const auto decoded = std::make_unique<keys::KeyBlock>();
    static const auto reread = std::make_unique<keys::KeyBlock>();
    static const auto third = std::make_unique<keys::KeyBlock>();
    const keys::KeyBlock& markers = markerBlock();
    *decoded = markers;
    keys::decodeKeyMatrixImage(*decoded, profile, image.data(), factory.data(), keyCount);

    for (int p = 0; p < keys::kProfileTables; ++p) {
        if (p != profile) {
            QM_FUZZ_CHECK(sameTable(*decoded, markers, p));
        }
    }
    for (int slot = 0; slot < 512; ++slot) {
        const keys::KeyEntry e = decoded->entry(profile, slot);
        QM_FUZZ_CHECK(!keys::typeCarriesText(e.type));
        QM_FUZZ_CHECK(e.type <= keys::kTypeKeyboardFunction);
        QM_FUZZ_CHECK(e.aux == keys::gKeyAuxCode(slot));
        if (e.type == keys::kTypePlayMacro) {
            QM_FUZZ_CHECK(e.value >= 1 && e.value <= 256);
        }
        if (e.type == keys::kTypeMultimedia) {
            QM_FUZZ_CHECK(e.value < static_cast<uint32_t>(keys::kMultimediaCount));
        }
    }

    // Applying what was read back, then reading it again.
    keys::KeyMatrixImage built{};
    keys::buildProfileImage(*decoded, profile, factory.data(), keyCount, imageSize, positionOfId,
                            built.data());
    QM_FUZZ_CHECK(
        std::all_of(built.begin() + imageSize, built.end(), [](uint8_t b) { return b == 0; }));
    *reread = markers;
    keys::decodeKeyMatrixImage(*reread, profile, built.data(), factory.data(), keyCount);
    // The slot each factory position names, looked up once per input.
    std::array<int, 512> factorySlot{};
    for (int i = 0; i < keyCount; ++i) {
        factorySlot[static_cast<size_t>(i)] = keys::keyIndexFromCode(
            keys::keyCodeFromImageEntry(keys::imageEntryAt(factory.data(), i)));
    }
    for (int slot = 0; slot < 512; ++slot) {
        const keys::KeyEntry was = decoded->entry(profile, slot);
        const keys::KeyEntry now = reread->entry(profile, slot);
        if (now.type == keys::kTypeDefault && !(was == now)) {
            // An assignment that encodes to the factory entry (a key mapped to
            // itself) is the default when read again.
            for (int i = 0; i < keyCount; ++i) {
                if (factorySlot[static_cast<size_t>(i)] == slot) {
                    QM_FUZZ_CHECK(keys::imageEntryAt(built.data(), i) ==
                                  keys::imageEntryAt(factory.data(), i));
                }
            }
            continue;
        }
        if (was.type == keys::kTypeSingleKey && now.type == keys::kTypeDisabled) {
            // A single key without a code encodes as "nothing".
            if (was.value != keys::kNoKey) {
                std::fprintf(stderr, "slot %d: single key 0x%X read back disabled\n", slot,
                             was.value);
            }
            QM_FUZZ_CHECK(was.value == keys::kNoKey);
            continue;
        }
        if (!(was == now)) {
            std::fprintf(stderr, "slot %d: type %u value 0x%X read back as type %u value 0x%X\n",
                         slot, was.type, was.value, now.type, now.value);
        }
        QM_FUZZ_CHECK(was == now);
    }
    keys::KeyMatrixImage builtAgain{};
    keys::buildProfileImage(*reread, profile, factory.data(), keyCount, imageSize, positionOfId,
                            builtAgain.data());
    *third = markers;
    keys::decodeKeyMatrixImage(*third, profile, builtAgain.data(), factory.data(), keyCount);
    QM_FUZZ_CHECK(sameTable(*third, *reread, profile));
    return 0;
}
