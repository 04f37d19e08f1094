// --trace: one line per frame on a stream, "> " for a frame written and "< " for
// a frame read, then the bytes as two-digit lower-case hex separated by single
// spaces. Nothing else is written on those lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

namespace qm::cli {

std::string formatTraceLine(bool written, const uint8_t* frame, size_t length);
void writeTraceLine(std::ostream& out, bool written, const uint8_t* frame, size_t length);

}  // namespace qm::cli
