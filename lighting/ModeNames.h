// Names of the lighting modes that do not depend on the language, for files
// that must read back in any language (the backup). The window shows the
// language file's names instead.
#pragma once

#include <optional>
#include <string_view>

namespace qm::lighting {

// "Wave" for 1 ... "Radiate" for 18, "Custom" for 20; empty for any other number.
std::string_view modeName(int mode);
std::optional<int> modeFromName(std::string_view name);

}  // namespace qm::lighting
