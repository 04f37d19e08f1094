# quillmap_autoswitch_probe: automatic switching on the demo keyboard without
# the main window, for the desktop script (scripts/test-autoswitch-x11.sh) that
# runs it beside real windows on a real X server.
if(TARGET quillmap_ui)
  add_executable(quillmap_autoswitch_probe ${CMAKE_CURRENT_LIST_DIR}/probe/AutoSwitchProbe.cpp)
  set_target_properties(quillmap_autoswitch_probe PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
  target_compile_options(quillmap_autoswitch_probe PRIVATE ${QUILLMAP_WARNINGS})
  target_link_libraries(quillmap_autoswitch_probe PRIVATE quillmap_ui)
endif()

# The X11 desktop test: Xvfb, openbox, two xmessage windows, xdotool.
if(TARGET quillmap_autoswitch_probe AND TARGET quillmap-cli)
  add_test(NAME AutoSwitchDesktop.X11
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/test-autoswitch-x11.sh ${PROJECT_BINARY_DIR})
  set_tests_properties(AutoSwitchDesktop.X11 PROPERTIES TIMEOUT 120)
endif()
