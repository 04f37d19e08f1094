# test_soak: long runs of the whole program on the emulated keyboard, in a
# program of their own so that they get the time they need (sanitizer builds
# take several times as long) without lengthening the widget tests' limit.
if(TARGET quillmap_ui)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  file(GLOB soak_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
  add_executable(test_soak ${soak_sources} ${CMAKE_CURRENT_LIST_DIR}/../ui/main.cpp)
  target_compile_options(test_soak PRIVATE ${QUILLMAP_WARNINGS})
  target_include_directories(test_soak PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(test_soak PRIVATE QUILLMAP_BINARY_DIR="${PROJECT_BINARY_DIR}")
  target_link_libraries(test_soak PRIVATE quillmap_ui quillmap_sim Qt6::Test GTest::gtest GTest::gmock)
  if(TARGET quillmap_rundata)
    add_dependencies(test_soak quillmap_rundata)
  endif()
  gtest_discover_tests(test_soak DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 900 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endif()
