// --trace: one line per frame on a stream, "> " for a frame written, "< " for
// an answer read and used, "~ " for a stale answer read and dropped (one that
// came late for an earlier frame), then the bytes as two-digit lower-case hex
// separated by single spaces. Nothing else is written on those lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

namespace qm::cli {

enum class TraceKind { Written, Read, Dropped };

std::string formatTraceLine(TraceKind kind, const uint8_t* frame, size_t length);
void writeTraceLine(std::ostream& out, TraceKind kind, const uint8_t* frame, size_t length);

}  // namespace qm::cli
