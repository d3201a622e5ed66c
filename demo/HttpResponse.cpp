#include "demo/HttpResponse.h"

namespace orv::demo {

HttpResponse HttpResponse::Text(int status, std::string contentType, std::string body)
{
    HttpResponse response;
    response.m_status = status;
    response.m_contentType = std::move(contentType);
    response.m_body = std::move(body);
    return response;
}

HttpResponse HttpResponse::Error(int status)
{
    HttpResponse response;
    response.m_status = status;
    response.m_body = std::to_string(status) + " " + std::string(Reason(status)) + "\n";
    response.m_close = status >= 400 && status != 404 && status != 405;
    return response;
}

HttpResponse HttpResponse::Redirect(std::string location)
{
    HttpResponse response;
    response.m_status = 301;
    response.m_headers.emplace_back("Location", std::move(location));
    return response;
}

std::string_view HttpResponse::Reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Unknown";
    }
}

std::string HttpResponse::Serialize(bool headOnly, bool keepAlive) const
{
    std::string out = "HTTP/1.1 " + std::to_string(m_status) + " " + std::string(Reason(m_status)) + "\r\n";
    out += "Server: orvessa-demo\r\n";
    out += "Content-Type: " + m_contentType + "\r\n";
    out += "Content-Length: " + std::to_string(m_body.size()) + "\r\n";
    out += "X-Content-Type-Options: nosniff\r\n";
    for (const auto& [name, value] : m_headers)
        out += name + ": " + value + "\r\n";
    out += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    out += "\r\n";
    if (!headOnly)
        out += m_body;
    return out;
}

}
