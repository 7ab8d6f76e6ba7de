#!/bin/sh
# Line coverage of src/ from the whole test suite. Builds an instrumented
# tree of its own (build-coverage/, the coverage preset), runs every test
# but the packaging ones, which build and check a plain tree of their own,
# and prints gcovr's table for src/: lines, lines run, the figure and the
# lines no test ran.
#
#   tools/coverage.sh            DFE_COVERAGE_JOBS sets the parallel jobs (4)
set -eu
cd "$(dirname "$0")/.."
sh tools/deps.sh coverage
jobs=${DFE_COVERAGE_JOBS:-4}
cmake --preset coverage >/dev/null
# Counts from an earlier run would add to this one's; those of programs
# since rebuilt would not even match them.
find build-coverage -name '*.gcda' -delete
cmake --build --preset coverage -j"$jobs" >/dev/null
find build-coverage -name '*.gcda' -delete
ctest --preset coverage -j"$jobs" -LE packaging >build-coverage/ctest.log 2>&1 ||
  { tail -n 30 build-coverage/ctest.log >&2; echo "coverage: tests failed" >&2; exit 1; }
gcovr --root . --object-directory build-coverage --filter 'src/' --txt --print-summary
