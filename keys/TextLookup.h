// How the configuration logic reaches the language file: a text by its key in
// section TEXT. A key the file lacks yields the lookup's own default ("#Error"),
// never an empty text. The application passes its language reader; tests pass a map.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace qm::keys {

using TextLookup = std::function<std::string(std::string_view key)>;

}  // namespace qm::keys
