# The command-line tests of the lighting commands run the built quillmap-cli.
if(TARGET test_lighting AND TARGET quillmap-cli)
  add_dependencies(test_lighting quillmap-cli)
  target_compile_definitions(test_lighting PRIVATE QUILLMAP_CLI_PATH="$<TARGET_FILE:quillmap-cli>")
endif()
