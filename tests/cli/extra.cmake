# The CLI tests run the built quillmap-cli.
if(TARGET test_cli AND TARGET quillmap-cli)
  add_dependencies(test_cli quillmap-cli)
  target_compile_definitions(test_cli PRIVATE QUILLMAP_CLI_PATH="$<TARGET_FILE:quillmap-cli>")
  # The commands in-process, for what a run of the program cannot provoke.
  target_link_libraries(test_cli PRIVATE quillmap_cli_commands)
endif()
# The version the build declares, for the test of --version.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/VersionTest.cpp PROPERTIES
  COMPILE_DEFINITIONS QUILLMAP_PROJECT_VERSION="${PROJECT_VERSION}")
