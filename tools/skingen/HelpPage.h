// Help/index.html: the user's guide opened by the Help button and F1.
#pragma once

#include <string>

namespace qm::tools {

bool writeHelpPage(const std::string& path);

}  // namespace qm::tools
