# The code of dfe-convert but its main(), as a library: the program links it,
# and so does the fuzz target over the HAR reader.
find_package(nlohmann_json 3.2 REQUIRED)
find_package(simdjson REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)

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
add_library(dfe_convert_core STATIC
  ${DFE_CONVERT_DIR}/cli/options.cpp
  ${DFE_CONVERT_DIR}/exchange/exchange.cpp
  ${DFE_CONVERT_DIR}/plugin/plugin.cpp
  ${DFE_CONVERT_DIR}/plugin/host_services.cpp
  ${DFE_CONVERT_DIR}/plugin/host_session.cpp
  ${DFE_CONVERT_DIR}/plugin/entity_input.cpp
  ${DFE_CONVERT_DIR}/basics/result_names.cpp
  ${DFE_CONVERT_DIR}/io/input_bytes.cpp
  ${DFE_CONVERT_DIR}/io/gzip_input.cpp
  ${DFE_CONVERT_DIR}/io/output_file.cpp
  ${DFE_CONVERT_DIR}/text/printable.cpp
  ${DFE_CONVERT_DIR}/text/base64.cpp
  ${DFE_CONVERT_DIR}/text/utf8.cpp
  ${DFE_CONVERT_DIR}/text/charset.cpp
  ${DFE_CONVERT_DIR}/text/digest.cpp
  ${DFE_CONVERT_DIR}/text/json_out.cpp
  ${DFE_CONVERT_DIR}/reading/json_position.cpp
  ${DFE_CONVERT_DIR}/reading/har_scanner.cpp
  ${DFE_CONVERT_DIR}/reading/har_entry.cpp
  ${DFE_CONVERT_DIR}/reading/lone_surrogates.cpp
  ${DFE_CONVERT_DIR}/reading/parameters.cpp
  ${DFE_CONVERT_DIR}/reading/parameter_links.cpp
  ${DFE_CONVERT_DIR}/conversion/entry_conversion.cpp
  ${DFE_CONVERT_DIR}/writing/report_writer.cpp
  ${DFE_CONVERT_DIR}/writing/recorded_lists.cpp
  ${DFE_CONVERT_DIR}/writing/json_splice.cpp
  ${DFE_CONVERT_DIR}/writing/har_writer.cpp
  ${DFE_CONVERT_DIR}/writing/script_text.cpp
  ${DFE_CONVERT_DIR}/writing/html_entry_writer.cpp
  ${DFE_CONVERT_DIR}/writing/html_page.cpp
  ${DFE_PAGE_TEMPLATE}
  ${DFE_CONVERT_DIR}/pipeline/entry_job.cpp
  ${DFE_CONVERT_DIR}/pipeline/entry_batch.cpp
  ${DFE_CONVERT_DIR}/basics/run_summary.cpp
  ${DFE_CONVERT_DIR}/pipeline/har_mode.cpp
  ${DFE_CONVERT_DIR}/pipeline/raw_mode.cpp
)
# The plug-in is only ever dlopen'ed: the public header and the names of the
# result bits and Entity fields are all of it that is built in.
target_include_directories(dfe_convert_core PUBLIC ${PROJECT_SOURCE_DIR}/include ${DFE_CONVERT_DIR})
target_link_libraries(dfe_convert_core PUBLIC
  dfe_contract_names nlohmann_json::nlohmann_json simdjson::simdjson ZLIB::ZLIB Threads::Threads ${CMAKE_DL_LIBS})
target_compile_definitions(dfe_convert_core PUBLIC DFE_VERSION="${PROJECT_VERSION}")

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
target_compile_definitions(dfe_convert_core PRIVATE
  DFE_BUILT_PLUGIN="${DFE_FALLBACK_PLUGIN}"
  DFE_INSTALLED_PLUGIN="${DFE_BIN_TO_LIB}/$<TARGET_SONAME_FILE_NAME:urlencoding_dfe>")
