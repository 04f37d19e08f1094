// How the layers below the application reach the language file: a text by its
// key in section TEXT. A key the file lacks yields kMissingText, never an empty
// text. The application passes its language reader; tests pass a map.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace qm::platform {

// What a missing language file or key shows in place of the text.
inline constexpr const char* kMissingText = "#Error";

using TextLookup = std::function<std::string(std::string_view key)>;

}  // namespace qm::platform
