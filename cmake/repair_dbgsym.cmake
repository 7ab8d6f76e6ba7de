# Run by CPack after it made the packages (CPACK_POST_BUILD_SCRIPTS): puts
# right the faults of the -dbgsym packages CPack 3.25 makes, which lintian
# reports (two of them as errors) and no CPack setting avoids:
#  - their md5sums name the files by their absolute paths in CPack's staging
#    directory, not by their paths in the package;
#  - they have no /usr/share/doc entry; like the ones debhelper makes, each
#    now links its documentation directory to that of the package it holds
#    the symbols of, which it depends on;
#  - their .debug files are executable, which nothing runs.
# Each .ddeb is unpacked with dpkg-deb, mended, and built again in place.
foreach(ddeb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT ddeb MATCHES "-dbgsym_[^/]*\\.ddeb$")
    continue()
  endif()
  get_filename_component(name ${ddeb} NAME_WE)
  set(tree ${CPACK_TOPLEVEL_DIRECTORY}/dbgsym-repair/${name})
  file(REMOVE_RECURSE ${tree})
  file(MAKE_DIRECTORY ${tree})
  execute_process(COMMAND dpkg-deb --raw-extract ${ddeb} ${tree}
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb could not unpack ${ddeb}")
  endif()

  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${tree} ${tree}/usr/*)
  list(SORT files)
  set(md5sums "")
  foreach(file IN LISTS files)
    file(CHMOD ${tree}/${file} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    file(MD5 ${tree}/${file} sum)
    string(APPEND md5sums "${sum}  ${file}\n")
  endforeach()
  file(WRITE ${tree}/DEBIAN/md5sums "${md5sums}")

  file(STRINGS ${tree}/DEBIAN/control package REGEX "^Package: ")
  string(REGEX REPLACE "^Package: (.*)-dbgsym$" "\\1" symbols_of "${package}")
  file(MAKE_DIRECTORY ${tree}/usr/share/doc)
  file(CHMOD ${tree}/usr/share ${tree}/usr/share/doc
    DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
      GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  file(CREATE_LINK ${symbols_of} ${tree}/usr/share/doc/${symbols_of}-dbgsym SYMBOLIC)

  execute_process(COMMAND dpkg-deb --root-owner-group --build ${tree} ${ddeb}
    OUTPUT_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb could not build ${ddeb} again")
  endif()
endforeach()
