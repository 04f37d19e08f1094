#include "cli/FrameTrace.h"

namespace qm::cli {

std::string formatTraceLine(TraceKind kind, const uint8_t* frame, size_t length) {
    static const char kHex[] = "0123456789abcdef";
    std::string line;
    line.reserve(2 + length * 3 + 1);
    line += kind == TraceKind::Written ? "> " : kind == TraceKind::Read ? "< " : "~ ";
    for (size_t i = 0; i < length; ++i) {
        if (i > 0) {
            line += ' ';
        }
        line += kHex[frame[i] >> 4];
        line += kHex[frame[i] & 0x0F];
    }
    line += '\n';
    return line;
}

void writeTraceLine(std::ostream& out, TraceKind kind, const uint8_t* frame, size_t length) {
    // One write per line so the line is not torn by other output on the stream.
    out << formatTraceLine(kind, frame, length) << std::flush;
}

}  // namespace qm::cli
