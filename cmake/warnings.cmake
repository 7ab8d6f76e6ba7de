# The project's warning flags, for its own targets only: a host project that
# adds this tree keeps its own flags.
add_library(dfe_warnings INTERFACE)
target_compile_options(dfe_warnings INTERFACE
  $<$<COMPILE_LANG_AND_ID:C,GNU,Clang>:-Wall -Wextra>
  $<$<COMPILE_LANG_AND_ID:CXX,GNU,Clang>:-Wall -Wextra>)
