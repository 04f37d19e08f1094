# test_install: the Linux integration. It installs the build into a temporary
# prefix and runs the installed programs, so the programs, the run-time data and
# the icons must be built first.
quillmap_add_test_suite(install quillmap_core)
if(TARGET test_install)
  foreach(t quillmap-cli quillmap quillmap_rundata quillmap_icons)
    if(TARGET ${t})
      add_dependencies(test_install ${t})
    endif()
  endforeach()
  target_compile_definitions(test_install PRIVATE
    QUILLMAP_CMAKE_COMMAND="${CMAKE_COMMAND}"
    QUILLMAP_CLI_PATH="$<TARGET_FILE:quillmap-cli>"
    QUILLMAP_HAS_GUI=$<TARGET_EXISTS:quillmap>)
endif()
