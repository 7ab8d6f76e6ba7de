// All the bytes of a file or of stdin.
#ifndef DFE_CONVERT_FILE_INPUT_H
#define DFE_CONVERT_FILE_INPUT_H

#include <string>

namespace dfe_convert {

// "-" reads stdin. Throws InputError naming the file and the reason.
std::string readAllBytes(const std::string &path);

// The name a message uses for `path`.
std::string displayName(const std::string &path);

}  // namespace dfe_convert

#endif
