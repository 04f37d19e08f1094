// The skin INI files: section SCREEN (background, mask and, for the main
// window, the site link) and BUTTONINFO with one "x,y,w,h" entry per layout
// key; the main window also gets BUTTONINFO2 with the arrow picture points.
#pragma once

#include <string>

#include "Layout.h"

namespace qm::tools {

bool writeSkinIni(const std::string& skinFolder, const Window& window);

}  // namespace qm::tools
