// The version of quillmap, the one CMake's project() declares; both programs
// print it for --version and the About dialog shows it.
#pragma once

#include <string_view>

namespace qm::app {

std::string_view version();

}  // namespace qm::app
