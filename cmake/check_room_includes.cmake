# Fails when a file of a room of dfe-convert includes a header of a room
# above it: a room may include its own headers, those of the rooms below it
# and the project's contract/, nothing else. Run by the build before each
# room is compiled, so that an include against the direction fails it.
#
#   cmake -DROOM=reading -DBELOW=basics,text -DDIR=tools/dfe_convert
#         [-DSTAMP=file] -P check_room_includes.cmake
cmake_minimum_required(VERSION 3.25)
string(REPLACE "," ";" below "${BELOW}")
file(GLOB files ${DIR}/${ROOM}/*.h ${DIR}/${ROOM}/*.cpp)
foreach(file ${files})
  file(STRINGS ${file} lines REGEX "^#include \"[a-z_]+/")
  foreach(line ${lines})
    string(REGEX REPLACE "^#include \"([a-z_]+)/.*" "\\1" used "${line}")
    if(NOT used STREQUAL ROOM AND NOT used STREQUAL "contract" AND NOT used IN_LIST below)
      message(FATAL_ERROR "${file}: ${line}: ${ROOM}/ may include only ${ROOM}/, contract/ "
                          "and the rooms below it (${BELOW}), not ${used}/")
    endif()
  endforeach()
endforeach()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
