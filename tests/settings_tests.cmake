# The settings tests: over the real platform stand-ins, over a scripted fake
# platform, the stand-ins alone, and through the built plug-in.
if(NOT TARGET GTest::gtest_main)
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

set(DFE_SETTINGS_SUPPORT ${CMAKE_CURRENT_LIST_DIR}/settings_support)

add_library(dfe_settings_test_support STATIC
  ${DFE_SETTINGS_SUPPORT}/log_capture.cpp
  ${DFE_SETTINGS_SUPPORT}/settings_files.cpp)
target_include_directories(dfe_settings_test_support
  PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/include)

# Tests that put a file beside the program's directory share that place.
set(DFE_FALLBACK_LOCK PROPERTIES RESOURCE_LOCK dfe_fallback_settings_dir)

add_executable(dfe_settings_test ${CMAKE_CURRENT_LIST_DIR}/settings_test.cpp)
target_link_libraries(dfe_settings_test PRIVATE dfe_core dfe_settings_test_support GTest::gtest_main)
gtest_discover_tests(dfe_settings_test ${DFE_FALLBACK_LOCK})

# The holder's own sources over a scripted platform instead of dfe_platform,
# for the ways out of a load that no real file reaches.
add_executable(dfe_settings_fake_platform_test
  ${CMAKE_CURRENT_LIST_DIR}/settings_fake_platform_test.cpp
  ${DFE_SETTINGS_SUPPORT}/fake_platform.cpp
  ${DFE_SETTINGS_SUPPORT}/failing_allocation.cpp
  ${PROJECT_SOURCE_DIR}/src/common/custom_settings_holder.cpp
  ${PROJECT_SOURCE_DIR}/src/common/extension_settings.cpp
  ${PROJECT_SOURCE_DIR}/src/common/host_log.cpp)
target_include_directories(dfe_settings_fake_platform_test PRIVATE
  ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/src/platform)
target_link_libraries(dfe_settings_fake_platform_test PRIVATE
  dfe_settings_test_support GTest::gtest_main)
gtest_discover_tests(dfe_settings_fake_platform_test)

add_executable(dfe_platform_test ${CMAKE_CURRENT_LIST_DIR}/platform_test.cpp)
target_link_libraries(dfe_platform_test PRIVATE
  dfe_platform dfe_settings_test_support GTest::gtest_main ${CMAKE_DL_LIBS})
gtest_discover_tests(dfe_platform_test)

# Over a scripted INI reader in place of inih, for the answers no real file
# gives.
add_executable(dfe_platform_ini_answers_test ${CMAKE_CURRENT_LIST_DIR}/platform_ini_answers_test.cpp)
target_link_libraries(dfe_platform_ini_answers_test PRIVATE
  dfe_platform dfe_settings_test_support GTest::gtest_main)
gtest_discover_tests(dfe_platform_ini_answers_test)

add_executable(dfe_settings_dlopen_test ${CMAKE_CURRENT_LIST_DIR}/settings_dlopen_test.cpp)
target_compile_definitions(dfe_settings_dlopen_test PRIVATE
  DFE_PLUGIN_PATH="$<TARGET_FILE:urlencoding_dfe>")
target_link_libraries(dfe_settings_dlopen_test PRIVATE
  dfe_settings_test_support GTest::gtest_main ${CMAKE_DL_LIBS})
add_dependencies(dfe_settings_dlopen_test urlencoding_dfe)
gtest_discover_tests(dfe_settings_dlopen_test ${DFE_FALLBACK_LOCK})
