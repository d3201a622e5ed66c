#pragma once
// One answer of the demo site; the server puts it on the wire.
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

    static std::string_view Reason(int status);

    int m_status { 200 };
    std::string m_contentType { "text/plain; charset=utf-8" };
    std::vector<std::pair<std::string, std::string>> m_headers;
    std::string m_body;
    bool m_close { false };
    std::string m_logNote;  // appended to the request's log line
    int m_holdMs { 0 };     // the answer goes out only this much later (a slow or silent endpoint)
};

}
