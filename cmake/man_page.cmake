# dfe-convert(1), made at build time by help2man from the built program's
# own --help and --version, so the page always says what the program does.
find_program(HELP2MAN_PROGRAM help2man)
if(NOT HELP2MAN_PROGRAM)
  message(FATAL_ERROR "help2man is not installed (Debian package help2man; "
    "sh tools/deps.sh test installs it); -DDFE_BUILD_MAN_PAGE=OFF builds without the man page")
endif()

set(DFE_MAN_PAGE ${PROJECT_BINARY_DIR}/man/dfe-convert.1)
set(DFE_MAN_INCLUDE ${PROJECT_BINARY_DIR}/man/dfe-convert.h2m)
# The page names the default plug-in by its path from the program's
# directory, which holds for any install prefix.
file(RELATIVE_PATH DFE_MAN_BIN_TO_PLUGIN ${CMAKE_INSTALL_FULL_BINDIR}
  ${CMAKE_INSTALL_FULL_LIBDIR}/${DFE_PLUGIN_FILE_NAME})
configure_file(${PROJECT_SOURCE_DIR}/docs/dfe-convert.h2m.in ${DFE_MAN_INCLUDE} @ONLY)

add_custom_command(OUTPUT ${DFE_MAN_PAGE}
  COMMAND ${CMAKE_COMMAND}
          -DHELP2MAN=${HELP2MAN_PROGRAM} -DPROGRAM=$<TARGET_FILE:dfe_convert>
          "-DNAME=convert HTTP traffic with the URL encoding plug-in"
          -DINCLUDE=${DFE_MAN_INCLUDE} -DPAGE=${DFE_MAN_PAGE}
          -P ${CMAKE_CURRENT_LIST_DIR}/make_man_page.cmake
  DEPENDS dfe_convert ${DFE_MAN_INCLUDE} ${CMAKE_CURRENT_LIST_DIR}/make_man_page.cmake
  COMMENT "Making the dfe-convert(1) man page"
  VERBATIM)
add_custom_target(dfe_convert_man_page ALL DEPENDS ${DFE_MAN_PAGE})
# Where the page is, for the tests, which are declared before this file runs.
set_target_properties(dfe_convert_man_page PROPERTIES DFE_MAN_PAGE ${DFE_MAN_PAGE})
