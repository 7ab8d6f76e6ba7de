# Reliability: allocation failures at every step, threads racing the first
# construction of the checker, and the plug-in loaded and unloaded over and
# over (under valgrind too, where the build carries no sanitizer).
find_package(Threads REQUIRED)

# Sanitizer runtimes replace the allocator themselves; valgrind cannot run
# beneath them.
string(FIND "${CMAKE_CXX_FLAGS}" "-fsanitize=" DFE_SANITIZED)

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

dfe_plugin_test(stress_checker_race_test stress_checker_race_test.cpp)
target_link_libraries(stress_checker_race_test PRIVATE Threads::Threads)

dfe_plugin_test(unload_cycles_test unload_cycles_test.cpp)

# Memcheck over the dlopen tests: no invalid access, nothing definitely or
# indirectly lost. Valgrind cannot run beneath a sanitizer runtime.
find_program(DFE_VALGRIND valgrind)
function(dfe_under_valgrind target)
  if(DFE_VALGRIND AND DFE_SANITIZED EQUAL -1)
    add_test(NAME ${target}_under_valgrind
      COMMAND ${DFE_VALGRIND} --error-exitcode=1 --leak-check=full
              --errors-for-leak-kinds=definite,indirect
              --show-leak-kinds=definite,indirect
              $<TARGET_FILE:${target}>)
    set_tests_properties(${target}_under_valgrind PROPERTIES TIMEOUT 900 LABELS valgrind)
  endif()
endfunction()

# Every conversion, report and lifecycle path a host drives through the
# public header.
dfe_under_valgrind(plugin_test)
# The unload cycles once more; fewer of them, as each costs about fifty
# times as much there.
dfe_under_valgrind(unload_cycles_test)
if(TEST unload_cycles_test_under_valgrind)
  set_tests_properties(unload_cycles_test_under_valgrind PROPERTIES ENVIRONMENT DFE_UNLOAD_CYCLES=100)
endif()
