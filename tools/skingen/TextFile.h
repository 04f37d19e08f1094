// Writing the generated text files: whole-file writes with Windows line ends
// (the INI readers accept both; the INI writers insert CRLF, so the files stay
// consistent once the program edits them).
#pragma once

#include <string>
#include <vector>

namespace qm::tools {

// One line per element, each ended with CRLF; false (message on stderr) on error.
bool writeLines(const std::string& path, const std::vector<std::string>& lines);
bool writeText(const std::string& path, const std::string& text);

}  // namespace qm::tools
