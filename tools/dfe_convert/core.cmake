# The code of dfe-convert but its main(), as a library: the program links it,
# and so does the fuzz target over the HAR reader.
find_package(nlohmann_json 3.2 REQUIRED)
find_package(simdjson REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
# http-parser: the one HTTP/1.x parser Debian 12 packages as a library; small C, callbacks, no copies.
find_path(HTTP_PARSER_INCLUDE_DIR http_parser.h)
find_library(HTTP_PARSER_LIBRARY http_parser)
if(NOT HTTP_PARSER_INCLUDE_DIR OR NOT HTTP_PARSER_LIBRARY)
  message(FATAL_ERROR "http_parser.h or libhttp_parser not found (Debian package libhttp-parser-dev)")
endif()
if(NOT TARGET http_parser::http_parser)
  add_library(http_parser::http_parser UNKNOWN IMPORTED)
  set_target_properties(http_parser::http_parser PROPERTIES
    IMPORTED_LOCATION ${HTTP_PARSER_LIBRARY} INTERFACE_INCLUDE_DIRECTORIES ${HTTP_PARSER_INCLUDE_DIR})
endif()

set(DFE_CONVERT_DIR ${CMAKE_CURRENT_LIST_DIR})

# The HTML format's page, its style and script inline, as one C++ array.
set(DFE_PAGE_DIR ${DFE_CONVERT_DIR}/writing/page)
set(DFE_PAGE_TEMPLATE ${CMAKE_CURRENT_BINARY_DIR}/page_template.cpp)
add_custom_command(OUTPUT ${DFE_PAGE_TEMPLATE}
  COMMAND ${CMAKE_COMMAND} -DPAGE_DIR=${DFE_PAGE_DIR} -DOUTPUT=${DFE_PAGE_TEMPLATE}
          -P ${PROJECT_SOURCE_DIR}/cmake/embed_page.cmake
  DEPENDS ${DFE_PAGE_DIR}/page.html ${DFE_PAGE_DIR}/page.css ${DFE_PAGE_DIR}/page.js
          ${PROJECT_SOURCE_DIR}/cmake/embed_page.cmake
  COMMENT "Putting the HTML page together")
# One library a room, from the bottom up, each linking only the rooms below
# it; before a room is compiled, its includes are checked against the same
# list, so that an include against the direction fails the build.
#   dfe_convert_room(ROOM [BELOW room...] SOURCES file... [LINKS target...])
function(dfe_convert_room room)
  cmake_parse_arguments(arg "" "" "BELOW;SOURCES;LINKS" ${ARGN})
  set(target dfe_convert_${room})
  add_library(${target} STATIC ${arg_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/include ${DFE_CONVERT_DIR})
  list(TRANSFORM arg_BELOW PREPEND dfe_convert_ OUTPUT_VARIABLE below)
  target_link_libraries(${target} PUBLIC ${below} ${arg_LINKS})
  file(GLOB files CONFIGURE_DEPENDS ${DFE_CONVERT_DIR}/${room}/*.h ${DFE_CONVERT_DIR}/${room}/*.cpp)
  list(JOIN arg_BELOW "," below_list)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_includes.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DROOM=${room} -DBELOW=${below_list} -DDIR=${DFE_CONVERT_DIR} -DSTAMP=${stamp}
            -P ${PROJECT_SOURCE_DIR}/cmake/check_room_includes.cmake
    DEPENDS ${files} ${PROJECT_SOURCE_DIR}/cmake/check_room_includes.cmake
    COMMENT "Checking what ${room}/ includes")
  add_custom_target(${target}_includes DEPENDS ${stamp})
  add_dependencies(${target} ${target}_includes)
endfunction()

# Errors, size limits, the run's tally and the names of result bits.
dfe_convert_room(basics
  SOURCES ${DFE_CONVERT_DIR}/basics/run_summary.cpp ${DFE_CONVERT_DIR}/basics/result_names.cpp
  LINKS dfe_contract_names)
target_compile_definitions(dfe_convert_basics PUBLIC DFE_VERSION="${PROJECT_VERSION}")
# Bytes as text: base64, UTF-8, character sets, JSON strings, messages.
dfe_convert_room(text
  SOURCES ${DFE_CONVERT_DIR}/text/printable.cpp ${DFE_CONVERT_DIR}/text/base64.cpp
          ${DFE_CONVERT_DIR}/text/utf8.cpp ${DFE_CONVERT_DIR}/text/charset.cpp
          ${DFE_CONVERT_DIR}/text/digest.cpp ${DFE_CONVERT_DIR}/text/json_out.cpp
  LINKS simdjson::simdjson)
# An exchange and its named byte strings, whatever it was read from.
dfe_convert_room(exchange SOURCES ${DFE_CONVERT_DIR}/exchange/exchange.cpp LINKS dfe_contract_names)
# The input's bytes (mapped, read or inflated) and the output file.
dfe_convert_room(io BELOW basics
  SOURCES ${DFE_CONVERT_DIR}/io/input_bytes.cpp ${DFE_CONVERT_DIR}/io/gzip_input.cpp
          ${DFE_CONVERT_DIR}/io/output_file.cpp
  LINKS ZLIB::ZLIB)
# Reading recordings, and the plug-in, side by side.
dfe_convert_room(reading BELOW basics text exchange io
  SOURCES ${DFE_CONVERT_DIR}/reading/input_formats.cpp ${DFE_CONVERT_DIR}/reading/har_input.cpp
          ${DFE_CONVERT_DIR}/reading/json_position.cpp ${DFE_CONVERT_DIR}/reading/har_scanner.cpp
          ${DFE_CONVERT_DIR}/reading/har_entry.cpp ${DFE_CONVERT_DIR}/reading/lone_surrogates.cpp
          ${DFE_CONVERT_DIR}/reading/parameters.cpp ${DFE_CONVERT_DIR}/reading/parameter_links.cpp
          ${DFE_CONVERT_DIR}/reading/http_message.cpp ${DFE_CONVERT_DIR}/reading/http_exchange.cpp
          ${DFE_CONVERT_DIR}/reading/http_mark.cpp ${DFE_CONVERT_DIR}/reading/http_har.cpp
          ${DFE_CONVERT_DIR}/reading/http_input.cpp
  LINKS nlohmann_json::nlohmann_json simdjson::simdjson http_parser::http_parser)
dfe_convert_room(plugin BELOW basics text exchange
  SOURCES ${DFE_CONVERT_DIR}/plugin/plugin.cpp ${DFE_CONVERT_DIR}/plugin/host_services.cpp
          ${DFE_CONVERT_DIR}/plugin/host_session.cpp ${DFE_CONVERT_DIR}/plugin/entity_input.cpp
  LINKS ${CMAKE_DL_LIBS})
# A recorded entry through the plug-in: its two calls.
dfe_convert_room(conversion BELOW basics text exchange reading plugin
  SOURCES ${DFE_CONVERT_DIR}/conversion/entry_conversion.cpp)
# One writer a format, over what an entry converted to.
dfe_convert_room(writing BELOW basics text exchange io reading plugin conversion
  SOURCES ${DFE_CONVERT_DIR}/writing/output_formats.cpp ${DFE_CONVERT_DIR}/writing/report_format.cpp
          ${DFE_CONVERT_DIR}/writing/jsonl_format.cpp ${DFE_CONVERT_DIR}/writing/har_format.cpp
          ${DFE_CONVERT_DIR}/writing/html_format.cpp ${DFE_CONVERT_DIR}/writing/http_format.cpp
          ${DFE_CONVERT_DIR}/writing/report_writer.cpp ${DFE_CONVERT_DIR}/writing/recorded_lists.cpp
          ${DFE_CONVERT_DIR}/writing/json_splice.cpp ${DFE_CONVERT_DIR}/writing/har_writer.cpp
          ${DFE_CONVERT_DIR}/writing/script_text.cpp ${DFE_CONVERT_DIR}/writing/html_entry_writer.cpp
          ${DFE_CONVERT_DIR}/writing/html_page.cpp ${DFE_PAGE_TEMPLATE}
  LINKS simdjson::simdjson)
# The run: jobs, batches, ordered workers, entry selection, the two modes.
dfe_convert_room(pipeline BELOW basics text exchange io reading plugin conversion writing
  SOURCES ${DFE_CONVERT_DIR}/pipeline/entry_job.cpp ${DFE_CONVERT_DIR}/pipeline/entry_batch.cpp
          ${DFE_CONVERT_DIR}/pipeline/entry_selection.cpp ${DFE_CONVERT_DIR}/pipeline/entry_run.cpp
          ${DFE_CONVERT_DIR}/pipeline/raw_mode.cpp
  LINKS Threads::Threads)
# The command line, at the top.
dfe_convert_room(cli BELOW basics text exchange io reading plugin conversion writing pipeline
  SOURCES ${DFE_CONVERT_DIR}/cli/options.cpp ${DFE_CONVERT_DIR}/cli/input_list.cpp)

# All of dfe-convert but its main(): the program links it, and so do the
# fuzz target over the HAR reader and the tests of its own code.
add_library(dfe_convert_core INTERFACE)
target_link_libraries(dfe_convert_core INTERFACE dfe_convert_cli)

# The default plug-in: the installed one beside the installed program, found
# relative to it so that the prefix can move, else the one of this build. A
# build made only to be installed (the Debian packages) names the installed
# path in place of the build tree's, which would tie the program to the
# directory it was built in.
include(GNUInstallDirs)
option(DFE_CONVERT_BUILD_TREE_PLUGIN
  "dfe-convert falls back to the plug-in of its build tree" ON)
file(RELATIVE_PATH DFE_BIN_TO_LIB ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
if(DFE_CONVERT_BUILD_TREE_PLUGIN)
  set(DFE_FALLBACK_PLUGIN $<TARGET_FILE:urlencoding_dfe>)
else()
  set(DFE_FALLBACK_PLUGIN ${CMAKE_INSTALL_FULL_LIBDIR}/$<TARGET_SONAME_FILE_NAME:urlencoding_dfe>)
endif()
target_compile_definitions(dfe_convert_plugin PRIVATE
  DFE_BUILT_PLUGIN="${DFE_FALLBACK_PLUGIN}"
  DFE_INSTALLED_PLUGIN="${DFE_BIN_TO_LIB}/$<TARGET_SONAME_FILE_NAME:urlencoding_dfe>")
