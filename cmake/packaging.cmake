# Debian packages, made by CPack from the build tree (`cpack -G DEB`;
# tools/package.sh configures a tree for /usr and runs it). One package per
# install component, and beside each a -dbgsym package of the debug symbols
# split off its stripped binaries:
#   liburlencoding-dfe1     runtime      liburlencoding_dfe.so.1 and its soname link
#   liburlencoding-dfe-dev  development  header, unversioned link, pkg-config
#                                        file, CMake package
#   dfe-convert             tool         the command-line host, its man page
# Versions, soname and package names all follow project(VERSION).

set(DFE_PACKAGE_MAINTAINER
  "URL encoding DFE developers <maintainers@users.noreply.c-seed-559c2e58.example>"
  CACHE STRING "The Maintainer field of the Debian packages")
# The packaging's own revision of one upstream version; back to 1 with each
# new project(VERSION).
set(DFE_DEBIAN_RELEASE 1)
set(DFE_DEBIAN_VERSION ${PROJECT_VERSION}-${DFE_DEBIAN_RELEASE})

set(DFE_RUNTIME_PACKAGE liburlencoding-dfe${PROJECT_VERSION_MAJOR})
set(DFE_DEVELOPMENT_PACKAGE liburlencoding-dfe-dev)
set(DFE_TOOL_PACKAGE dfe-convert)

# The copyright file quotes the permission notice of LICENSE, formatted as a
# Debian control field: every line indented, an empty line as " .".
function(dfe_debian_license_text out)
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
  string(FIND "${license}" "Permission is hereby granted" start)
  string(SUBSTRING "${license}" ${start} -1 license)
  string(STRIP "${license}" license)
  string(REPLACE "\n\n" "\n.\n" license "${license}")
  string(REPLACE "\n" "\n " license "${license}")
  set(${out} " ${license}" PARENT_SCOPE)
endfunction()

set(DFE_DEBIAN_DIR ${PROJECT_BINARY_DIR}/debian)
dfe_debian_license_text(DFE_LICENSE_TEXT)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in
  ${DFE_DEBIAN_DIR}/copyright @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in
  ${DFE_DEBIAN_DIR}/changelog.Debian @ONLY)
# -n: no name or time stamp in the gzip header.
execute_process(COMMAND gzip -9nkf ${DFE_DEBIAN_DIR}/changelog.Debian
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${DFE_DEBIAN_DIR}/changelog.Debian")
endif()

# Each package carries both files in its own documentation directory. They
# are the packages' alone: a plain `cmake --install` leaves them out.
foreach(component IN ITEMS runtime development tool)
  string(TOUPPER ${component} COMPONENT)
  install(FILES ${DFE_DEBIAN_DIR}/copyright ${DFE_DEBIAN_DIR}/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${DFE_${COMPONENT}_PACKAGE}
    COMPONENT ${component} EXCLUDE_FROM_ALL)
  set(CPACK_DEBIAN_${COMPONENT}_PACKAGE_NAME ${DFE_${COMPONENT}_PACKAGE})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME urlencoding-dfe)
set(CPACK_PACKAGE_VENDOR "The URL encoding DFE developers")
set(CPACK_PACKAGE_CONTACT ${DFE_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEB_COMPONENT_INSTALL ON)
if(TARGET dfe_convert)
  set(CPACK_COMPONENTS_ALL runtime development tool)
else()
  set(CPACK_COMPONENTS_ALL runtime development)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${DFE_DEBIAN_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SOURCE urlencoding-dfe)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Dependencies come from the binaries (dpkg-shlibdeps); the -dev package and
# dfe-convert need the plug-in of their own version; the plug-in's package
# declares its soname (shlibs) for packages built against it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS runtime)
set(CPACK_COMPONENT_TOOL_DEPENDS runtime)

# CPack strips the binaries and puts what it took out into the -dbgsym
# packages, looked up by build ID; so the build must carry debug information
# (RelWithDebInfo) and CPack must not strip on its own.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_STRIP_FILES OFF)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/repair_dbgsym.cmake)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
# A library in the loader's directories must have dpkg refresh its cache.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/triggers)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
"URL encoding data format extension, a plug-in loaded with dlopen
A shared library that a host application working with HTTP traffic loads
into its own process. Given one HTTP exchange as plain C records, convertTo
decodes every part of it (headers, cookies, bodies, search path, header
blocks) from URL encoding and convertFrom encodes every part into it; each
call answers a bit set of the parts that converted and the failures seen.
libcurl does every escape and unescape.
.
This package holds the plug-in, liburlencoding_dfe.so.${PROJECT_VERSION_MAJOR}.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
"URL encoding data format extension - development files
The URL encoding plug-in is a shared library that a host application working
with HTTP traffic loads into its own process to decode and encode the parts
of HTTP exchanges.
.
This package holds what a host is built with: the public C header, the
unversioned link for linking the plug-in, a pkg-config file whose plugin
variable names the file to hand to dlopen, and a CMake package
(find_package(urlencoding_dfe ${PROJECT_VERSION_MAJOR})).")

set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TOOL_DESCRIPTION
"command-line host of the URL encoding data format extension
dfe-convert loads the URL encoding plug-in with dlopen, as a host
application does, and decodes or encodes HTTP traffic with it: the bytes of
a file or of stdin as one field, or every entry of a HAR 1.2 file, written
out as a JSON document. The plug-in's log lines and failure reports go to
stderr.")

include(CPack)
