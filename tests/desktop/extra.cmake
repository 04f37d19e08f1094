# test_desktop: the real quillmap in a process of its own, as a desktop session
# starts and ends it (signals, Qt's own options, a tray that comes late).
if(TARGET quillmap)
  quillmap_add_test_suite(desktop quillmap_core)
  if(TARGET test_desktop)
    add_dependencies(test_desktop quillmap)
    if(TARGET quillmap_rundata)
      add_dependencies(test_desktop quillmap_rundata)
    endif()
    target_compile_definitions(test_desktop PRIVATE QUILLMAP_GUI_PATH="$<TARGET_FILE:quillmap>")
  endif()
endif()
