# The first run's output, the man page, and the Debian packages: made,
# checked by lintian, unpacked and used from a project outside this tree.

# tools/deps.sh keeps stdout clean for the scripts that call it.
add_test(NAME first_run_installer_output
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/packaging/deps_output.sh
          ${PROJECT_SOURCE_DIR}/tools/deps.sh)
set_tests_properties(first_run_installer_output PROPERTIES LABELS packaging)

if(NOT DFE_BUILD_TOOLS)
  return()
endif()

# The version the program prints is the project's.
add_test(NAME dfe_convert_version COMMAND dfe_convert --version)
set_tests_properties(dfe_convert_version PROPERTIES
  PASS_REGULAR_EXPRESSION "^dfe-convert ${PROJECT_VERSION}\n$")
