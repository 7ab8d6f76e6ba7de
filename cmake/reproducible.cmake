# The paths of this build stay out of what it makes: the source and build
# trees are written as "." in debug information and in __FILE__, so two
# copies of one tree built at different paths give the same bytes (and
# build IDs). Not -ffile-prefix-map, which also rewrites the paths coverage
# data names its sources by, and gcovr (tools/coverage.sh) finds them no
# more. Set here, in this project's directory scope, the maps reach its own
# targets alone, never those of a project that adds this tree. The build
# tree's maps come last: inside the source tree they must win, and GCC takes
# the last map that matches (Clang 14 the longest).
add_compile_options(
  -fdebug-prefix-map=${PROJECT_SOURCE_DIR}=. -fmacro-prefix-map=${PROJECT_SOURCE_DIR}=.
  -fdebug-prefix-map=${PROJECT_BINARY_DIR}=. -fmacro-prefix-map=${PROJECT_BINARY_DIR}=.)
