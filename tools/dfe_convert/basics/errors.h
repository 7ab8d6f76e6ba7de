// The ways a run ends early. Each is reported as one line on stderr and
// exit status 2.
#ifndef DFE_CONVERT_ERRORS_H
#define DFE_CONVERT_ERRORS_H

#include <stdexcept>
#include <string>

namespace dfe_convert {

// The command line asks for something the program does not do.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An input, the plug-in or a needed resource cannot be used; the message
// names the file and, for a HAR file, the position of the problem.
class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The output cannot be written; the message names it and the reason.
class OutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace dfe_convert

#endif
