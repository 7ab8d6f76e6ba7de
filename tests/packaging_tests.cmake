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

# The man page as installed: man renders it, groff and mandoc find nothing.
add_test(NAME man_page_lint
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/packaging/man_page_lint.sh
          $<TARGET_PROPERTY:dfe_convert_man_page,DFE_MAN_PAGE_GZ>)
set_tests_properties(man_page_lint PROPERTIES LABELS packaging)

# The packages, made by the one command that makes them, into a tree of this
# build; then lintian on them, and their files used where they unpack.
set(DFE_DEB_TREE ${PROJECT_BINARY_DIR}/deb)
add_test(NAME debian_packages
  COMMAND ${CMAKE_COMMAND} -E env DFE_JOBS=4
          sh ${PROJECT_SOURCE_DIR}/tools/package.sh ${DFE_DEB_TREE})
set_tests_properties(debian_packages PROPERTIES
  FIXTURES_SETUP debian_packages LABELS packaging TIMEOUT 600)
add_test(NAME debian_packages_lintian
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/packaging/lint_packages.sh ${DFE_DEB_TREE}/packages)
add_test(NAME debian_packages_unpacked
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/packaging/unpacked_packages.sh
          ${DFE_DEB_TREE}/packages ${CMAKE_CURRENT_LIST_DIR}/consumer ${CMAKE_COMMAND}
          ${PROJECT_SOURCE_DIR}/examples ${PROJECT_VERSION})
set_tests_properties(debian_packages_lintian debian_packages_unpacked PROPERTIES
  FIXTURES_REQUIRED debian_packages LABELS packaging TIMEOUT 300)
