# dfe-convert on recorded traffic: the fixtures in fixtures/har (recorded on
# loopback by fixtures/record/record.sh), run through real processes.
if(NOT DFE_BUILD_TOOLS)
  return()
endif()

# Writes generated HAR files for the memory test and the benchmark.
add_executable(har_generator ${PROJECT_SOURCE_DIR}/bench/har/har_generator.cpp)

function(dfe_recordings_test name)
  add_executable(${name} ${ARGN} ${CMAKE_CURRENT_LIST_DIR}/tool_process.cpp)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(${name} PRIVATE nlohmann_json::nlohmann_json GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    DFE_CONVERT_PROGRAM="$<TARGET_FILE:dfe_convert>"
    DFE_PLUGIN_PATH="$<TARGET_FILE:urlencoding_dfe>"
    DFE_NOT_A_PLUGIN="$<TARGET_FILE:tool_not_a_plugin>"
    DFE_HAR_GENERATOR="$<TARGET_FILE:har_generator>"
    DFE_HAR_FIXTURES_DIR="${CMAKE_CURRENT_LIST_DIR}/fixtures/har"
    DFE_PROJECT_VERSION="${PROJECT_VERSION}")
  add_dependencies(${name} dfe_convert urlencoding_dfe tool_not_a_plugin har_generator)
endfunction()

dfe_recordings_test(tool_recordings_test
  ${CMAKE_CURRENT_LIST_DIR}/tool_har_params_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tool_har_roundtrip_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tool_har_output_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tool_bad_io_test.cpp)
gtest_discover_tests(tool_recordings_test DISCOVERY_TIMEOUT 60)

# Memory bounds and the 4 GiB streams measure the program as shipped: a
# sanitizer's shadow memory and address-space reservations would change both.
if(NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
  dfe_recordings_test(tool_streaming_memory_test ${CMAKE_CURRENT_LIST_DIR}/tool_streaming_memory_test.cpp)
  gtest_discover_tests(tool_streaming_memory_test DISCOVERY_TIMEOUT 60 PROPERTIES LABELS memory)

  # Streams of 4 GiB: a few seconds each, and up to twice that in memory, so
  # one at a time (`ctest -LE heavy` leaves them out).
  dfe_recordings_test(tool_large_input_test ${CMAKE_CURRENT_LIST_DIR}/tool_large_input_test.cpp)
  gtest_discover_tests(tool_large_input_test DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS heavy TIMEOUT 300 RESOURCE_LOCK dfe_four_gib)
endif()

# The HAR written by --format har, decoded and encoded back, against the HAR
# 1.2 schema of Debian's node-har-validator.
foreach(fixture chromium-visit mitmproxy-visit crafted-har11-params-only crafted-unknown-encoding)
  add_test(NAME har_validator_${fixture}
    COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/tool_har_validator.sh $<TARGET_FILE:dfe_convert>
            ${CMAKE_CURRENT_LIST_DIR}/har_validate.js
            ${CMAKE_CURRENT_LIST_DIR}/fixtures/har/${fixture}.har)
endforeach()
add_test(NAME har_validator_example
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/tool_har_validator.sh $<TARGET_FILE:dfe_convert>
          ${CMAKE_CURRENT_LIST_DIR}/har_validate.js ${PROJECT_SOURCE_DIR}/examples/exchange.har)
