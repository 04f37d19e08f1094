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
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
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

bool sameTable(const keys::KeyBlock& a, const keys::KeyBlock& b, int profile) {
    for (int slot = 0; slot < 512; ++slot) {
        if (!(a.entry(profile, slot) == b.entry(profile, slot))) {
            return false;
        }
    }
    return true;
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

    auto decoded = std::make_unique<keys::KeyBlock>();
    // Other tables keep a marker, so that a write outside the profile shows.
    for (int p = 0; p < keys::kProfileTables; ++p) {
        keys::KeyEntry marker;
        marker.type = keys::kTypeRunProgram;
        marker.value = 0xABCD;
        for (int slot = 0; slot < 512; ++slot) {
            decoded->setEntry(p, slot, marker);
        }
    }
    const keys::KeyBlock markers = *decoded;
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
    auto reread = std::make_unique<keys::KeyBlock>(markers);
    keys::decodeKeyMatrixImage(*reread, profile, built.data(), factory.data(), keyCount);
    for (int slot = 0; slot < 512; ++slot) {
        const keys::KeyEntry was = decoded->entry(profile, slot);
        const keys::KeyEntry now = reread->entry(profile, slot);
        if (now.type == keys::kTypeDefault && !(was == now)) {
            // An assignment that encodes to the factory entry (a key mapped to
            // itself) is the default when read again.
            for (int i = 0; i < keyCount; ++i) {
                const keys::KeyMatrixEntry def = keys::imageEntryAt(factory.data(), i);
                if (keys::keyIndexFromCode(keys::keyCodeFromImageEntry(def)) == slot) {
                    QM_FUZZ_CHECK(keys::imageEntryAt(built.data(), i) == def);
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
    auto third = std::make_unique<keys::KeyBlock>(markers);
    keys::decodeKeyMatrixImage(*third, profile, builtAgain.data(), factory.data(), keyCount);
    QM_FUZZ_CHECK(sameTable(*third, *reread, profile));
    return 0;
}
