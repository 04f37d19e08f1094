# test_install: the Linux integration. It installs the build into a temporary
# prefix and runs the installed programs, so the programs, the run-time data and
# the icons must be built first.
quillmap_add_test_suite(install quillmap_core)
if(TARGET test_install)
  foreach(t quillmap-cli quillmap quillmap_rundata quillmap_icons quillmap_docs)
    if(TARGET ${t})
      add_dependencies(test_install ${t})
    endif()
  endforeach()
  target_compile_definitions(test_install PRIVATE
    QUILLMAP_CMAKE_COMMAND="${CMAKE_COMMAND}"
    QUILLMAP_CLI_PATH="$<TARGET_FILE:quillmap-cli>"
    QUILLMAP_HAS_GUI=$<TARGET_EXISTS:quillmap>
    QUILLMAP_PROJECT_VERSION="${PROJECT_VERSION}")
endif()

# The widgets of the integration (autostart switch, tray tip) on the offscreen
# platform, with the widget tests' QApplication.
if(TARGET quillmap_ui)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  file(GLOB install_ui_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/ui/*.cpp)
  add_executable(test_install_ui ${install_ui_sources} ${CMAKE_CURRENT_LIST_DIR}/../ui/main.cpp)
  target_compile_options(test_install_ui PRIVATE ${QUILLMAP_WARNINGS})
  target_include_directories(test_install_ui PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(test_install_ui PRIVATE quillmap_ui Qt6::Test GTest::gtest GTest::gmock)
  gtest_discover_tests(test_install_ui DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endif()
