#pragma once
// One HTTP/1.x request as the demo site sees it, and the parser of its head
// (request line and header fields) with the limits the server enforces.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orv::demo {

class HttpRequest {
public:
    static constexpr std::size_t kMaxHeadBytes = 8192;   // request line + header fields
    static constexpr std::size_t kMaxTargetBytes = 2048;
    static constexpr std::size_t kMaxHeaderCount = 64;
    static constexpr std::size_t kMaxBodyBytes = 16384;  // login forms are tiny

    // Parses the head (up to and including its blank line). Returns 0 when the
    // request can be served, otherwise the status to refuse it with.
    int ParseHead(std::string_view head);

    // Header value by lower-case name, or nullptr.
    const std::string* Header(std::string_view name) const;
    bool KeepAlive() const;

    std::string m_method;
    std::string m_target;  // as sent
    std::string m_path;    // target before '?', not decoded: routes match it exactly
    std::string m_query;   // after '?', not decoded
    int m_versionMinor { 1 };
    std::vector<std::pair<std::string, std::string>> m_headers;  // names lower-cased
    std::size_t m_contentLength { 0 };
    std::string m_body;
};

}
