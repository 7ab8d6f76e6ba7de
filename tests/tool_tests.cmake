# The command-line host, run as a user runs it, and the installed package,
# used from a project outside this tree.
if(NOT DFE_BUILD_TOOLS)
  return()
endif()
find_package(nlohmann_json 3.2 REQUIRED)

# Loads, but has none of the plug-in's entry points.
add_library(tool_not_a_plugin SHARED ${CMAKE_CURRENT_LIST_DIR}/tool_not_a_plugin.c)

add_executable(tool_host_test
  ${CMAKE_CURRENT_LIST_DIR}/tool_host_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tool_process.cpp)
target_include_directories(tool_host_test PRIVATE ${PROJECT_SOURCE_DIR}/include)
target_link_libraries(tool_host_test PRIVATE
  nlohmann_json::nlohmann_json GTest::gtest GTest::gtest_main)
target_compile_definitions(tool_host_test PRIVATE
  DFE_CONVERT_PROGRAM="$<TARGET_FILE:dfe_convert>"
  DFE_VERSION="${PROJECT_VERSION}"
  DFE_EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/examples"
  DFE_NOT_A_PLUGIN="$<TARGET_FILE:tool_not_a_plugin>")
add_dependencies(tool_host_test dfe_convert tool_not_a_plugin)
gtest_discover_tests(tool_host_test DISCOVERY_TIMEOUT 60)

add_test(NAME tool_installed_consumer
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/tool_installed_consumer.sh
          ${PROJECT_BINARY_DIR} ${CMAKE_CURRENT_LIST_DIR}/consumer ${CMAKE_COMMAND})
set_tests_properties(tool_installed_consumer PROPERTIES TIMEOUT 300)
