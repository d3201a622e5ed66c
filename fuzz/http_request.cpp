// The demo site's reading of a request from the network: the head with its
// limits, then the query and form fields and the texts made from them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "demo/DemoText.h"
#include "demo/HttpRequest.h"
#include "fuzz/FuzzSupport.h"

using orv::demo::HttpRequest;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view head(reinterpret_cast<const char*>(data), size);
    HttpRequest request;
    const int status = request.ParseHead(head);
    FUZZ_CHECK(status == 0 || (status >= 400 && status <= 505));
    if (head.size() > HttpRequest::kMaxHeadBytes) FUZZ_CHECK(status == 431);
    if (status == 0) {
        // What the routes see is bounded and printable.
        FUZZ_CHECK(!request.m_target.empty() && request.m_target[0] == '/');
        FUZZ_CHECK(request.m_target.size() <= HttpRequest::kMaxTargetBytes);
        for (unsigned char c : request.m_target) FUZZ_CHECK(c > 0x20 && c < 0x7f);
        if (request.m_target.find('?') == std::string::npos)
            FUZZ_CHECK(request.m_path == request.m_target && request.m_query.empty());
        else
            FUZZ_CHECK(request.m_path + "?" + request.m_query == request.m_target);
        FUZZ_CHECK(request.m_headers.size() <= HttpRequest::kMaxHeaderCount);
        FUZZ_CHECK(request.m_contentLength <= HttpRequest::kMaxBodyBytes);
        for (const auto& [name, value] : request.m_headers) {
            for (char c : name) FUZZ_CHECK(!(c >= 'A' && c <= 'Z'));
            for (unsigned char c : value) FUZZ_CHECK(c >= 0x20 || c == '\t');
        }
        if (request.m_versionMinor == 1) FUZZ_CHECK(request.Header("host") != nullptr);
        (void)request.KeepAlive();

        // The query as the site decodes it, and the texts it builds from the fields.
        const auto fields = orv::demo::ParseForm(request.m_query);
        for (const auto& [name, value] : fields) {
            const std::string encoded = orv::demo::UrlEncode(value);
            FUZZ_CHECK(orv::demo::UrlDecode(encoded, true) == value);
            FUZZ_CHECK(encoded.find_first_of("&=+?#/ ") == std::string::npos);
            const std::string html = orv::demo::HtmlEscape(value);
            FUZZ_CHECK(html.find_first_of("<>\"'") == std::string::npos);
            for (unsigned char c : orv::demo::ForLog(name)) FUZZ_CHECK(c >= 0x20 && c != 0x7f);
        }
    }

    // The same bytes as a form body.
    for (const auto& [name, value] : orv::demo::ParseForm(head)) {
        FUZZ_CHECK(orv::demo::UrlDecode(orv::demo::UrlEncode(name), false) == name);
        (void)value;
    }
    const auto number = orv::demo::ParseDecimal(head.substr(0, 24));
    if (number) FUZZ_CHECK(std::to_string(*number).size() <= 24);
    return 0;
}
