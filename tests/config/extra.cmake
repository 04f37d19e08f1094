# The command-line tests run quillmap-cli itself on its emulated keyboard.
if(TARGET test_config AND TARGET quillmap-cli)
  add_dependencies(test_config quillmap-cli)
  target_compile_definitions(test_config PRIVATE
    QUILLMAP_CLI_PATH="$<TARGET_FILE:quillmap-cli>")
endif()
