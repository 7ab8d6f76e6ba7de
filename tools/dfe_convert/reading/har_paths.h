// The JSON pointers, relative to an entry, of the values this host converts.
#ifndef DFE_CONVERT_HAR_PATHS_H
#define DFE_CONVERT_HAR_PATHS_H

namespace dfe_convert {

inline constexpr char kUrlPath[] = "/request/url";
inline constexpr char kRequestHeadersPath[] = "/request/headers";
inline constexpr char kRequestCookiesPath[] = "/request/cookies";
inline constexpr char kResponseHeadersPath[] = "/response/headers";
inline constexpr char kQueryPath[] = "/request/queryString";
inline constexpr char kFormPath[] = "/request/postData/params";
inline constexpr char kRequestBodyPath[] = "/request/postData/text";
inline constexpr char kResponseBodyPath[] = "/response/content/text";

}  // namespace dfe_convert

#endif
