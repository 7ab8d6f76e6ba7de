# What `cmake --install` puts in place: the plug-in, its public header, the
# command-line host and its man page, and the files a host project finds them
# by (a CMake package config and a pkg-config file). Both are relative to
# where they are installed, so `cmake --install --prefix` may pick any prefix.
#
# Each file belongs to one component, and each component is one package
# (cmake/packaging.cmake): runtime (the versioned plug-in), development
# (header, unversioned link, package files) and tool (dfe-convert).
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
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
    COMPONENT runtime NAMELINK_COMPONENT development)
install(FILES ${PROJECT_SOURCE_DIR}/include/urlencoding_dfe.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
if(TARGET dfe_convert)
  install(TARGETS dfe_convert RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
  include(${CMAKE_CURRENT_LIST_DIR}/man_page.cmake)
  install(FILES ${DFE_MAN_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tool)
endif()

install(EXPORT ${DFE_PACKAGE}Targets
  NAMESPACE ${DFE_PACKAGE}::
  DESTINATION ${DFE_CMAKE_DIR} COMPONENT development)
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
  DESTINATION ${DFE_CMAKE_DIR} COMPONENT development)

# pkg-config resolves ${pcfiledir} to the directory it found the file in.
file(RELATIVE_PATH DFE_PC_TO_PREFIX
  ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" DFE_PC_TO_PREFIX "${DFE_PC_TO_PREFIX}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/urlencoding_dfe.pc.in
  ${PROJECT_BINARY_DIR}/${DFE_PACKAGE}.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${DFE_PACKAGE}.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

include(${CMAKE_CURRENT_LIST_DIR}/packaging.cmake)
