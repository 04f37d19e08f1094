// The default key-matrix image used until the keyboard's own has been read: a
// partial layout of the 126-key model (positions column * 8 + row; every
// position not listed is {00 00 00}). Start-up installs it with the 126-key
// model values, so the key view and the decoder have a layout to work with.
#pragma once

#include "keys/KeyMatrixImage.h"
#include "protocol/KeyboardLink.h"

namespace qm::keys {

inline constexpr int kBuiltInKeyCount = 126;
inline constexpr int kBuiltInImageSize = 378;

KeyMatrixImage builtInDefaultKeyMatrixImage();

// Sets the link's default image and model values to the built-in ones.
void installBuiltInDefaultKeyMatrix(protocol::KeyboardLink& link);

}  // namespace qm::keys
