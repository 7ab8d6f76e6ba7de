# Reliability: allocation failures at every step.

# The program replaces malloc and operator new for every library it loads,
# the plug-in it loads afresh included, so it exports them.
add_executable(alloc_failure_test
  alloc_failure_test.cpp
  alloc_failure_injection.cpp
  settings_support/settings_files.cpp)
target_link_libraries(alloc_failure_test PRIVATE dfe_core GTest::gtest_main ${CMAKE_DL_LIBS})
target_include_directories(alloc_failure_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(alloc_failure_test PRIVATE DFE_PLUGIN_PATH="${DFE_PLUGIN_PATH}")
set_target_properties(alloc_failure_test PROPERTIES ENABLE_EXPORTS ON)
add_dependencies(alloc_failure_test urlencoding_dfe)
# A sanitizer calls malloc before its own shadow memory exists, so the
# replacement must carry no instrumentation.
set_source_files_properties(alloc_failure_injection.cpp PROPERTIES COMPILE_OPTIONS -fno-sanitize=all)
gtest_discover_tests(alloc_failure_test DISCOVERY_TIMEOUT 60)
