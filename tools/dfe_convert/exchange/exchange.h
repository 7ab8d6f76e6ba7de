// The parts of one HTTP exchange as the host holds them, before they are
// laid out as an Entity for the plug-in.
#ifndef DFE_CONVERT_EXCHANGE_H
#define DFE_CONVERT_EXCHANGE_H

#include <cstddef>
#include <string>
#include <vector>

#include "urlencoding_dfe.h"

namespace dfe_convert {

struct NamedBytes {
    std::string name;
    std::string value;
};

struct Exchange {
    std::vector<NamedBytes> requestHeaders;
    std::vector<NamedBytes> requestCookies;
    std::string requestBody;
    std::vector<NamedBytes> responseHeaders;
    std::string responseBody;
    std::string searchPath;
    std::string buffer;
    std::string requestHeadersBlock;
    std::string responseHeadersBlock;
};

// One Buffer field of the Entity, under the name the user and the output
// document call it by.
struct BufferField {
    const char *name;
    Buffer Entity::*entityMember;
    std::string Exchange::*exchangeMember;
};

// In Entity order.
extern const BufferField kBufferFields[6];
constexpr std::size_t kDefaultRawField = 3;  // buffer

const BufferField *findBufferField(const std::string &name);

}  // namespace dfe_convert

#endif
