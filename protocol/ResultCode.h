// Result codes of every keyboard command. They cross module borders as plain ints.
#pragma once

#include <string>

namespace qm::protocol {

inline constexpr int kResultOk = 1;
inline constexpr int kResultNoAnswer = 0;  // no keyboard present, or no answer after 4 attempts
inline constexpr int kResultWriteFailed = -1;
inline constexpr int kResultRejected = -102;    // answer status 255
inline constexpr int kResultOutOfRange = -103;  // answer status 254
// Another program kept the keyboard for longer than a transfer can take; nothing was sent.
inline constexpr int kResultBusy = -104;
inline constexpr int kResultBadArgument = -201;

// The code in words with the number in brackets, e.g. "no answer from the keyboard (0)".
std::string resultText(int result);

}  // namespace qm::protocol
