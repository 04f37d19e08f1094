// Skins/UserDengColor_3.userd: the per-key colour template copied over a
// profile's user file on first start, on restore defaults and after a keyboard
// reset. Three user modes, each with tool, base colour, paint colour and one
// "r,g,b,follow" entry per key colour slot.
#pragma once

#include <string>

namespace qm::tools {

bool writeUserColourTemplate(const std::string& path);

}  // namespace qm::tools
