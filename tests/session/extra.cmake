# quillmap_appid_window: a window of another application, named by its
# argument, for the desktop scripts (tests/session/sway.sh) to bring to the front.
if(QUILLMAP_BUILD_GUI)
  find_package(Qt6 REQUIRED COMPONENTS Gui)
  add_executable(quillmap_appid_window ${CMAKE_CURRENT_LIST_DIR}/appid/AppIdWindow.cpp)
  set_target_properties(quillmap_appid_window PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
  target_compile_options(quillmap_appid_window PRIVATE ${QUILLMAP_WARNINGS})
  target_link_libraries(quillmap_appid_window PRIVATE Qt6::Gui)
endif()
