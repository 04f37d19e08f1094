# quillmap_startup_probe: the start-up sequence in a process of its own, so that
# the tests can start two copies and watch the second hand over to the first.
add_executable(quillmap_startup_probe ${CMAKE_CURRENT_LIST_DIR}/probe/StartupProbe.cpp)
target_compile_options(quillmap_startup_probe PRIVATE ${QUILLMAP_WARNINGS})
target_link_libraries(quillmap_startup_probe PRIVATE quillmap_app)
if(TARGET test_app)
  add_dependencies(test_app quillmap_startup_probe)
  target_compile_definitions(test_app PRIVATE
    QUILLMAP_STARTUP_PROBE="$<TARGET_FILE:quillmap_startup_probe>")
endif()
