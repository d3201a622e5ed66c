#pragma once
// One HTTP/1.x request as the demo site sees it (libsoup has parsed it), and
// the limits the server holds requests to.
#include <cstddef>
#include <string>

namespace orv::demo {

struct HttpRequest {
    static constexpr std::size_t kMaxHeadBytes = 8192;   // request line + header fields
    static constexpr std::size_t kMaxTargetBytes = 2048;
    static constexpr std::size_t kMaxHeaderCount = 64;
    static constexpr std::size_t kMaxBodyBytes = 16384;  // login forms are tiny

    std::string m_method;
    std::string m_path;   // before '?', not decoded: routes match it exactly
    std::string m_query;  // after '?', not decoded
    std::string m_body;
};

}
