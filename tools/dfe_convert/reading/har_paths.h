// The JSON pointers, relative to an entry, of the values this host converts.
#ifndef DFE_CONVERT_HAR_PATHS_H
#define DFE_CONVERT_HAR_PATHS_H

#include <cstddef>
#include <string>

namespace dfe_convert {

inline constexpr char kUrlPath[] = "/request/url";
inline constexpr char kRequestHeadersPath[] = "/request/headers";
inline constexpr char kRequestCookiesPath[] = "/request/cookies";
inline constexpr char kResponseHeadersPath[] = "/response/headers";
inline constexpr char kQueryPath[] = "/request/queryString";
inline constexpr char kFormPath[] = "/request/postData/params";
inline constexpr char kRequestBodyPath[] = "/request/postData/text";
inline constexpr char kResponseBodyPath[] = "/response/content/text";

// The pointer of a list element's "name" or "value".
inline std::string elementPath(const char *listPath, std::size_t i, const char *part) {
    return std::string(listPath) + "/" + std::to_string(i) + "/" + part;
}

}  // namespace dfe_convert

#endif
