/*
 * Answers HTTP requests on the loopback address from a table of routes, so that tests can script
 * whole, partial, delayed and absent responses. A test fills the table through the setters; Handle
 * records each request, copies the matching route and passes it to Respond at once, later or not
 * at all. Routes, counts and request lists are shared with the server's callback and are touched
 * only under m_lock, and m_changed wakes whoever waits for a count.
 */
#include "tests/support/HttpTestServer.h"

#include <algorithm>
#include <chrono>

namespace orv::test {

namespace {

// A megabyte of the pattern; its length is a multiple of 23, so that every
// copy of it continues the pattern where the previous one ended.
GBytes* PatternChunk()
{
    static GBytes* const chunk = [] {
        // 1048576 leaves 6 when divided by 23, so the chunk has 1048570 bytes.
        std::string bytes((1 << 20) - (1 << 20) % 23, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = HttpTestServer::PatternByte(i);
        // g_bytes_new copies the bytes, so the local string may go.
        return g_bytes_new(bytes.data(), bytes.size());
    }();
    return chunk;
}

std::string Pattern(std::size_t size)
{
    std::string out(size, '\0');
    for (std::size_t i = 0; i < size; ++i) out[i] = HttpTestServer::PatternByte(i);
    return out;
}

} // namespace

HttpTestServer::HttpTestServer()
{
    m_server = std::make_unique<LoopbackServer>(
        [this](SoupServerMessage* msg, const std::string& path, const std::string& query) { Handle(msg, path, query); });
    m_port = m_server->Port();
}

// Stopped before the members go, as Handle and delayed calls of Respond reach them through this.
HttpTestServer::~HttpTestServer() { m_server->Stop(); }

std::string HttpTestServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void HttpTestServer::SetRoute(const std::string& path, const Route& route)
{
    // Replaces the whole route. A request already being handled works on its own copy and does not
    // see the change.
    std::lock_guard<std::mutex> guard(m_lock);
    m_routes[path] = route;
}

void HttpTestServer::Serve(const std::string& path, const std::string& body, int status)
{
    Route r;
    r.body = body;
    r.status = status;
    SetRoute(path, r);
}

void HttpTestServer::ServeGenerated(const std::string& path, std::size_t bytes)
{
    Route r;
    r.generatedBytes = bytes;
    SetRoute(path, r);
}

void HttpTestServer::CloseMidBody(const std::string& path, const std::string& body, std::size_t sent)
{
    Route r;
    r.body = body;
    // A sendBytes of 0 or more selects the hand-written response in Respond; 0 sends the headers
    // alone.
    r.sendBytes = long(sent);
    SetRoute(path, r);
}

void HttpTestServer::Stall(const std::string& path)
{
    Route r;
    r.stallBeforeResponse = true;
    SetRoute(path, r);
}

void HttpTestServer::Redirect(const std::string& path, const std::string& location)
{
    Route r;
    r.status = 302;
    r.location = location;
    SetRoute(path, r);
}

int HttpTestServer::RequestCount(const std::string& path) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_counts.find(path);
    return it == m_counts.end() ? 0 : it->second;
}

std::vector<std::string> HttpTestServer::Targets() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_targets;
}

std::vector<std::string> HttpTestServer::Hosts() const
{
    // Entry i belongs to entry i of Targets, since Handle adds both under one lock.
    std::lock_guard<std::mutex> guard(m_lock);
    return m_hosts;
}

bool HttpTestServer::WaitForRequests(const std::string& path, int count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_lock);
    // Counts are not reset here, so requests made before this call can satisfy it at once. False
    // means that the time ran out.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        auto it = m_counts.find(path);
        return it != m_counts.end() && it->second >= count;
    });
}

void HttpTestServer::Handle(SoupServerMessage* msg, const std::string& path, const std::string& query)
{
    const char* host = g_uri_get_host(soup_server_message_get_uri(msg));
    Route route;
    bool known = false;
    {
        // Recorded before any answer, so stalled and unknown paths count too. The route is copied
        // out so that the lock is not held while responding.
        std::lock_guard<std::mutex> guard(m_lock);
        m_targets.push_back(query.empty() ? path : path + "?" + query);
        m_hosts.push_back(host ? host : "");
        ++m_counts[path];
        auto it = m_routes.find(path);
        if (it != m_routes.end()) {
            route = it->second;
            known = true;
        }
    }
    m_changed.notify_all();
    if (!known) {
        route.status = 404;
        route.body = "not found";
    }
    if (route.stallBeforeResponse) {
        // The callback is empty, so Respond is not reached for this request.
        m_server->Delay(msg, -1, {});
    } else if (route.delayMs > 0) {
        // route goes in by value, because the local one is gone when the delay ends.
        m_server->Delay(msg, route.delayMs, [this, msg, route] { Respond(msg, route); });
    } else {
        Respond(msg, route);
    }
}

void HttpTestServer::Respond(SoupServerMessage* msg, const Route& route)
{
    const std::size_t total = route.generatedBytes > 0 ? route.generatedBytes : route.body.size();
    if (route.sendBytes >= 0) {
        // Only part of the body, then a stall, a reset or a close: canned bytes.
        const std::size_t part = std::min(total, std::size_t(route.sendBytes));
        std::string bytes = "HTTP/1.1 " + std::to_string(route.status) + " " +
                            soup_status_get_phrase(guint(route.status)) + "\r\n";
        // States the full length even if less follows: with a body of 10 bytes and a sendBytes of
        // 4, the client is told 10 and gets 4.
        if (!route.noContentLength) bytes += "Content-Length: " + std::to_string(total) + "\r\n";
        if (!route.location.empty()) bytes += "Location: " + route.location + "\r\n";
        bytes += "Content-Type: application/octet-stream\r\nConnection: close\r\n\r\n";
        bytes += route.generatedBytes > 0 ? Pattern(part) : route.body.substr(0, part);
        // stallAfter wins over resetAfter when both are set.
        m_server->SendRaw(msg, bytes,
                          route.stallAfter   ? LoopbackServer::Then::Hold
                          : route.resetAfter ? LoopbackServer::Then::Reset
                                             : LoopbackServer::Then::Close);
        return;
    }
    soup_server_message_set_status(msg, guint(route.status), nullptr);
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
    soup_message_headers_replace(headers, "Content-Type", "application/octet-stream");
    if (!route.location.empty()) soup_message_headers_replace(headers, "Location", route.location.c_str());
    if (route.noContentLength)
        soup_message_headers_set_encoding(headers, SOUP_ENCODING_EOF);
    else
        soup_message_headers_set_content_length(headers, goffset(total));
    SoupMessageBody* body = soup_server_message_get_response_body(msg);
    if (route.generatedBytes > 0) {
        GBytes* chunk = PatternChunk();
        const std::size_t step = g_bytes_get_size(chunk);
        // Full chunks are shared by reference, so a large body costs little memory. For 2000000
        // bytes the loop adds one chunk of 1048570 and a slice of 951430.
        for (std::size_t sent = 0; sent < total; sent += step) {
            if (total - sent >= step) {
                soup_message_body_append_bytes(body, chunk);
            } else {
                GBytes* last = g_bytes_new_from_bytes(chunk, 0, total - sent);
                soup_message_body_append_bytes(body, last);
                // The body holds its own reference to the slice.
                g_bytes_unref(last);
            }
        }
    } else {
        // Copied, because route may be gone before the body is sent.
        soup_message_body_append(body, SOUP_MEMORY_COPY, route.body.data(), route.body.size());
    }
    soup_message_body_complete(body);
}

} // namespace orv::test
