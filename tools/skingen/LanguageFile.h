// Lang0416.ini: every user-visible text, in sections TEXT, LIGHT and MODE.
// Values are kept under 259 characters (the readers cut there); a value with
// blanks at either end is quoted, since the reader trims unquoted blanks.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace qm::tools {

using TextEntries = std::vector<std::pair<std::string, std::string>>;

const TextEntries& textSection();
const TextEntries& lightSection();
const TextEntries& modeSection();

bool writeLanguageFile(const std::string& path);

}  // namespace qm::tools
