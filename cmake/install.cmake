# What `cmake --install` puts in place: the plug-in, its public header, the
# command-line host and its man page, and the files a host project finds them
# by (a CMake package config and a pkg-config file). `cmake --install
# --prefix` may pick any prefix: the CMake package finds itself relative to
# where it lies, and the pkg-config file is written for the prefix at install
# time. The Debian packages (debian/) split this one install between them.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(DFE_PACKAGE urlencoding_dfe)
set(DFE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/${DFE_PACKAGE})
# The file a host hands to dlopen: the plug-in by its soname.
set(DFE_PLUGIN_FILE_NAME
  ${CMAKE_SHARED_LIBRARY_PREFIX}urlencoding_dfe${CMAKE_SHARED_LIBRARY_SUFFIX}.${PROJECT_VERSION_MAJOR})

# For hosts that load the plug-in with dlopen: the header, and no link to it.
add_library(urlencoding_dfe_headers INTERFACE)
target_include_directories(urlencoding_dfe_headers INTERFACE
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
set_target_properties(urlencoding_dfe_headers PROPERTIES EXPORT_NAME headers)
add_library(urlencoding_dfe::headers ALIAS urlencoding_dfe_headers)

# A shared library is mapped, not run: it needs no executable bit.
install(TARGETS urlencoding_dfe urlencoding_dfe_headers
  EXPORT ${DFE_PACKAGE}Targets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES ${PROJECT_SOURCE_DIR}/include/urlencoding_dfe.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(TARGET dfe_convert)
  install(TARGETS dfe_convert RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(DFE_BUILD_MAN_PAGE)
    include(${CMAKE_CURRENT_LIST_DIR}/man_page.cmake)
    # Uncompressed, as man pages are installed; a package compresses its own.
    install(FILES ${DFE_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endif()

install(EXPORT ${DFE_PACKAGE}Targets
  NAMESPACE ${DFE_PACKAGE}::
  DESTINATION ${DFE_CMAKE_DIR})
configure_package_config_file(
  ${CMAKE_CURRENT_LIST_DIR}/urlencoding_dfeConfig.cmake.in
  ${PROJECT_BINARY_DIR}/${DFE_PACKAGE}Config.cmake
  INSTALL_DESTINATION ${DFE_CMAKE_DIR})
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/${DFE_PACKAGE}ConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/${DFE_PACKAGE}Config.cmake
  ${PROJECT_BINARY_DIR}/${DFE_PACKAGE}ConfigVersion.cmake
  DESTINATION ${DFE_CMAKE_DIR})

# The pkg-config file names its prefix plainly, so that pkg-config leaves out
# the -I and -L of the system's own directories. The prefix is the one
# installed to, known only at install time: the file is written then (into
# the build tree, and installed from there like any other).
set(DFE_PC_FILE ${PROJECT_BINARY_DIR}/pkgconfig/${DFE_PACKAGE}.pc)
install(CODE "
  set(DFE_PC_VERSION [[${PROJECT_VERSION}]])
  set(DFE_PC_INCLUDEDIR [[${CMAKE_INSTALL_INCLUDEDIR}]])
  set(DFE_PC_LIBDIR [[${CMAKE_INSTALL_LIBDIR}]])
  set(DFE_PC_PLUGIN [[${DFE_PLUGIN_FILE_NAME}]])
  include([[${CMAKE_CURRENT_LIST_DIR}/write_pc_file.cmake]])
  dfe_write_pc_file([[${CMAKE_CURRENT_LIST_DIR}/urlencoding_dfe.pc.in]] [[${DFE_PC_FILE}]])")
install(FILES ${DFE_PC_FILE} DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
