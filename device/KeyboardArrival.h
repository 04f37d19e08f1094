// What happens when the keyboard is found: the command interface is picked and
// opened, the model values follow from the variant, and the factory key matrix and
// the macro capacity are read. The device monitor runs these steps on every
// arrival; quillmap-cli runs them once without the threads.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/TextLookup.h"
#include "platform/UserPrompt.h"
#include "protocol/KeyboardLink.h"

namespace qm::device {

// `KeyCount` and `ImageSize` for the keyboard: variant A 126 / 378, any other 128 / 512.
void applyModelValues(protocol::KeyboardLink& link, uint16_t vendor, uint16_t product);

// Walks a fresh enumeration and leaves the command device open on the first
// accepted command interface (under the device lock). True with its path when one
// was found; the interface list is freed either way. False also when the
// enumeration failed (*enumerated = false then).
bool openCommandInterface(protocol::KeyboardLink& link, std::string* path,
                          bool* enumerated = nullptr);

// Reads the factory key matrix into `DefaultKeyMatrixImage` (on failure tells the
// user "MAIN_DEFAULT_MATRIX_PROMPT" and keeps the old image) and the macro capacity.
// Returns true when both reads succeeded.
bool readArrivalData(protocol::KeyboardLink& link, platform::UserPrompt& prompt,
                     const platform::TextLookup& text);

// The arrival steps once: find and open the command interface, set the present flag
// and the model values, read the arrival data. False when no keyboard was found.
bool connectKeyboardOnce(protocol::KeyboardLink& link, platform::UserPrompt& prompt,
                         const platform::TextLookup& text);

}  // namespace qm::device
