#include "app/Version.h"

// Given to this file alone by CMakeLists.txt, so a new version rebuilds one file.
#ifndef QUILLMAP_VERSION
#error "QUILLMAP_VERSION must be defined by the build"
#endif

namespace qm::app {

std::string_view version() {
    return QUILLMAP_VERSION;
}

}  // namespace qm::app
