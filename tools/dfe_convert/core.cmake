# The code of dfe-convert but its main(), as a library: the program links it,
# and so does the fuzz target over the HAR reader.
find_package(nlohmann_json 3.2 REQUIRED)
find_package(simdjson REQUIRED)
find_package(Threads REQUIRED)

set(DFE_CONVERT_DIR ${CMAKE_CURRENT_LIST_DIR})
add_library(dfe_convert_core STATIC
  ${DFE_CONVERT_DIR}/options.cpp
  ${DFE_CONVERT_DIR}/exchange.cpp
  ${DFE_CONVERT_DIR}/plugin.cpp
  ${DFE_CONVERT_DIR}/host_services.cpp
  ${DFE_CONVERT_DIR}/host_session.cpp
  ${DFE_CONVERT_DIR}/entity_input.cpp
  ${DFE_CONVERT_DIR}/result_names.cpp
  ${DFE_CONVERT_DIR}/input_bytes.cpp
  ${DFE_CONVERT_DIR}/output_file.cpp
  ${DFE_CONVERT_DIR}/printable.cpp
  ${DFE_CONVERT_DIR}/base64.cpp
  ${DFE_CONVERT_DIR}/utf8.cpp
  ${DFE_CONVERT_DIR}/json_out.cpp
  ${DFE_CONVERT_DIR}/json_position.cpp
  ${DFE_CONVERT_DIR}/har_scanner.cpp
  ${DFE_CONVERT_DIR}/har_entry.cpp
  ${DFE_CONVERT_DIR}/parameters.cpp
  ${DFE_CONVERT_DIR}/entry_conversion.cpp
  ${DFE_CONVERT_DIR}/report_writer.cpp
  ${DFE_CONVERT_DIR}/har_writer.cpp
  ${DFE_CONVERT_DIR}/entry_job.cpp
  ${DFE_CONVERT_DIR}/run_summary.cpp
  ${DFE_CONVERT_DIR}/har_mode.cpp
  ${DFE_CONVERT_DIR}/raw_mode.cpp
)
# The plug-in is only ever dlopen'ed: the public header and the names of the
# result bits and Entity fields are all of it that is built in.
target_include_directories(dfe_convert_core PUBLIC ${PROJECT_SOURCE_DIR}/include ${DFE_CONVERT_DIR})
target_link_libraries(dfe_convert_core PUBLIC
  dfe_contract_names nlohmann_json::nlohmann_json simdjson::simdjson Threads::Threads ${CMAKE_DL_LIBS})
target_compile_definitions(dfe_convert_core PUBLIC DFE_VERSION="${PROJECT_VERSION}")

# The default plug-in: the installed one beside the installed program, found
# relative to it so that the prefix can move, else the one of this build.
include(GNUInstallDirs)
file(RELATIVE_PATH DFE_BIN_TO_LIB ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
target_compile_definitions(dfe_convert_core PRIVATE
  DFE_BUILT_PLUGIN="$<TARGET_FILE:urlencoding_dfe>"
  DFE_INSTALLED_PLUGIN="${DFE_BIN_TO_LIB}/$<TARGET_SONAME_FILE_NAME:urlencoding_dfe>")
