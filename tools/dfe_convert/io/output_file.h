// Where the converted bytes go: stdout, or a file that appears only when the
// run succeeds (written beside it under a temporary name, renamed at the end),
// or a device or pipe named by the user, written directly.
#ifndef DFE_CONVERT_OUTPUT_FILE_H
#define DFE_CONVERT_OUTPUT_FILE_H

#include <string>
#include <string_view>

namespace dfe_convert {

class Output {
public:
    // Empty `path`: stdout. Throws OutputError when it cannot be opened.
    explicit Output(const std::string &path);
    // An open descriptor the caller keeps, under `name` in messages.
    Output(int descriptor, std::string name);
    // Removes the temporary file of a run that did not finish.
    ~Output();
    Output(const Output &) = delete;
    Output &operator=(const Output &) = delete;

    // Throws OutputError on a write error.
    void write(std::string_view bytes);
    // Writes what is left and, for a file, gives it its name.
    void finish();

private:
    void flush();
    void writeAll(std::string_view bytes);

    std::string path_;
    std::string temporaryPath_;
    std::string name_;  // for messages
    int descriptor_;
    bool ownsDescriptor_ = false;  // a device or pipe opened by name
    std::string pending_;
};

// Throws OutputError when stdout is closed, before anything else is done.
void checkStdoutOpen();

// Throws UsageError when `outputPath` is the input file under any name (a
// link, another path, stdin redirected from it): the run would replace what
// it reads.
void refuseOutputOverInput(const std::string &outputPath, const std::string &inputPath);

}  // namespace dfe_convert

#endif
