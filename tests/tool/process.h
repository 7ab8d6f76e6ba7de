// Runs a program with its stdin, stdout and stderr connected through pipes.
#ifndef DFE_TESTS_TOOL_PROCESS_H
#define DFE_TESTS_TOOL_PROCESS_H

#include <string>
#include <vector>

struct ProcessResult {
    int exitStatus;  // -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// argv[0] is the program's path. `input` is written to its stdin, which is
// then closed.
ProcessResult runProcess(const std::vector<std::string> &argv, const std::string &input = "");

#endif
