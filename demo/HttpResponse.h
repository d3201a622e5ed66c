#pragma once
// One answer of the demo site, and its wire form.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orv::demo {

class HttpResponse {
public:
    static HttpResponse Text(int status, std::string contentType, std::string body);
    static HttpResponse Error(int status);  // a short plain-text page
    static HttpResponse Redirect(std::string location);

    // Status line, header fields and (unless headOnly) the body.
    std::string Serialize(bool headOnly, bool keepAlive) const;
    static std::string_view Reason(int status);

    int m_status { 200 };
    std::string m_contentType { "text/plain; charset=utf-8" };
    std::vector<std::pair<std::string, std::string>> m_headers;
    std::string m_body;
    bool m_close { false };
    std::string m_logNote;  // appended to the request's log line
};

}
