# Run at install time (install(CODE) in install.cmake): writes the pkg-config
# file for CMAKE_INSTALL_PREFIX, the prefix of this install. A directory given
# relative to the prefix is written as ${prefix}/DIR, an absolute one as it is.
function(dfe_pc_dir out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "\${prefix}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

function(dfe_write_pc_file template file)
  string(REGEX REPLACE "(.)/+$" "\\1" DFE_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  dfe_pc_dir(DFE_PC_INCLUDEDIR "${DFE_PC_INCLUDEDIR}")
  dfe_pc_dir(DFE_PC_LIBDIR "${DFE_PC_LIBDIR}")
  configure_file("${template}" "${file}" @ONLY)
endfunction()
