// The inputs the command line names, directories read for their files, and
// where each one's output goes.
#ifndef DFE_CONVERT_INPUT_LIST_H
#define DFE_CONVERT_INPUT_LIST_H

#include <string>
#include <vector>

#include "pipeline/entry_run.h"
#include "reading/input_format.h"
#include "writing/output_format.h"

namespace dfe_convert {

struct InputListRequest {
    std::vector<std::string> paths;  // as given; "-": stdin
    bool recursive = false;          // into the subdirectories of a directory
    const InputFormat *input = nullptr;
    const OutputFormat *format = nullptr;
    std::string outputPath;  // -o; empty: stdout
};

// Files named are read whatever their name; a directory gives the files in
// it named as the input format's are (and, recursively, those of its
// subdirectories), in name order, but for hidden ones. With -o naming a
// directory, each input is written to a file of its own there, under its
// name with the output format's extension (the path below a directory
// given kept); so it is too, made when missing, for a format that writes one
// file per input (har, html) given several. Throws UsageError for a run that cannot be written as asked
// and InputError for a directory that cannot be read or holds no input.
std::vector<RunInput> listInputs(const InputListRequest &request);

// Makes the directories the inputs' own outputs go into.
void makeOutputDirectories(const std::vector<RunInput> &inputs);

// Whether -o names a directory (it is one, or ends with '/').
bool namesDirectory(const std::string &path);

}  // namespace dfe_convert

#endif
