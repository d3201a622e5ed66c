/*
 * Builds the usual kinds of answer as plain values, with Reason supplying the phrase for a status.
 * Nothing is sent from here.
 */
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
    // A 404 or 405 leaves the connection usable, since the request itself was understood; a 400,
    // 413 or 503 ends it.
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

// Returns views of string literals, so they stay valid. A status added elsewhere needs its case
// here, or it goes out as "Unknown".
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

}
