/*
 * Writes whole text files: writeLines joins its elements into one string, and writeText replaces
 * the target with it.
 */
#include "TextFile.h"

#include <cstdio>
#include <fstream>

namespace qm::tools {

bool writeText(const std::string& path, const std::string& text) {
    // Binary mode keeps the CRLF pairs exactly as given.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffer, so a late error such as a full disk still reaches the check.
    out.close();
    if (!out) {
        std::fprintf(stderr, "skingen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

bool writeLines(const std::string& path, const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line;
        text += "\r\n";
    }
    return writeText(path, text);
}

}  // namespace qm::tools
