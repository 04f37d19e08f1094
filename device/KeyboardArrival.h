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

// What the arrival reads got: each read that failed left its old value in place.
struct ArrivalReads {
    bool factoryKeyMatrix = false;
    bool macroCapacity = false;
};

// Reads the factory key matrix into `DefaultKeyMatrixImage` (on failure the old
// image stays) and the macro capacity. Tells nobody: the caller decides who
// shows "MAIN_DEFAULT_MATRIX_PROMPT", so a background thread never has to.
ArrivalReads readArrivalData(protocol::KeyboardLink& link);

// The arrival steps once, on the caller's thread: find and open the command
// interface, set the present flag and the model values, read the arrival data
// and tell the user "MAIN_DEFAULT_MATRIX_PROMPT" when the factory matrix could
// not be read. False when no keyboard was found.
bool connectKeyboardOnce(protocol::KeyboardLink& link, platform::UserPrompt& prompt,
                         const platform::TextLookup& text);

}  // namespace qm::device
