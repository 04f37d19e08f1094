// The keyboard's key-matrix image: one 3-byte entry per matrix position
// (`KeyCount` of them) in an `ImageSize`-byte image per onboard profile. The
// factory (default) image ties each position to a key: the key its default
// entry names selects the document's KeyEntry for that position.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "keys/KeyBlock.h"
#include "keys/KeyEntry.h"
#include "keys/KeyMatrixEntry.h"

namespace qm::keys {

inline constexpr size_t kMaxImageSize = 512;
using KeyMatrixImage = std::array<uint8_t, kMaxImageSize>;

KeyMatrixEntry imageEntryAt(const uint8_t* image, int position);
void setImageEntry(uint8_t* image, int position, KeyMatrixEntry entry);

// Position of a macro id in the macro list (0 when no macro has it).
using MacroPositionOf = std::function<int(uint16_t id)>;

// The image entry a KeyEntry produces at a position with that default entry.
// Types the program never writes (above 8, from files made elsewhere) keep the
// default entry, as RunProgram does.
KeyMatrixEntry encodeKeyEntry(const KeyEntry& entry, KeyMatrixEntry defaultEntry,
                              const MacroPositionOf& macroPosition);

// One profile's image: the default image (imageSize bytes) with every position
// that names a key replaced by the encoding of that key's entry in `profile`.
// keyCount is clipped to the entries that fit the image.
void buildProfileImage(const KeyBlock& block, int profile, const uint8_t* defaultImage,
                       int keyCount, int imageSize, const MacroPositionOf& macroPosition,
                       uint8_t* out);

// Fills the 512 entries of a profile table from an image read back from the
// keyboard: all zero, G-key aux codes, then every position that differs from
// its default entry refined by what the image holds.
void decodeKeyMatrixImage(KeyBlock& block, int profile, const uint8_t* image,
                          const uint8_t* defaultImage, int keyCount);

}  // namespace qm::keys
