/*
 * Answers HTTP requests from a table of pages that a test fills in, and counts the requests for
 * each path, found or not. The Add methods store a Page under its path; Serve, which the loopback
 * server calls back for a request, copies that entry out and picks the kind of answer from its
 * fields. The table and the counts are shared between the test and the callback under one mutex.
 */
#include "tests/gtk/support/TestHttpServer.h"

#include <stdexcept>

using orv::test::LoopbackServer;

CTestHttpServer::CTestHttpServer()
{
    m_server = std::make_unique<LoopbackServer>(
        [this](SoupServerMessage* msg, const std::string& path, const std::string&) { Serve(msg, path); });
    m_port = m_server->Port();
    if (m_port <= 0) throw std::runtime_error("test server: cannot listen");
}

// Stop runs before any member is destroyed, so the callback's captured this still has its maps and
// mutex while the server shuts down.
CTestHttpServer::~CTestHttpServer() { m_server->Stop(); }

std::string CTestHttpServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void CTestHttpServer::Add(const std::string& path, std::string body, std::string contentType, std::string extraHeaders)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // A second Add for the same path replaces the page, whatever kind it was, but leaves the hit
    // count running.
    m_pages[path] = Page { std::move(body), std::move(contentType), std::move(extraHeaders), false, {} };
}

void CTestHttpServer::AddStalled(const std::string& path, std::string firstPart)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_pages[path] = Page { std::move(firstPart), "text/html; charset=utf-8", {}, true, {} };
}

void CTestHttpServer::AddRedirect(const std::string& path, std::string location)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_pages[path] = Page { {}, {}, {}, false, std::move(location) };
}

int CTestHttpServer::Hits(const std::string& path) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    const auto it = m_hits.find(path);
    return it == m_hits.end() ? 0 : it->second;
}

void CTestHttpServer::Serve(SoupServerMessage* msg, const std::string& path)
{
    Page page;
    bool found = false;
    {
        // The entry is copied under the lock and answered after it is released, so sending does
        // not hold up Add or Hits, and replacing the page cannot change an answer under way.
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_hits[path];
        const auto it = m_pages.find(path);
        if (it != m_pages.end()) {
            page = it->second;
            found = true;
        }
    }
    if (!found) {
        soup_server_message_set_status(msg, 404, nullptr);
        soup_server_message_set_response(msg, "text/plain", SOUP_MEMORY_COPY, "not found", 9);
    } else if (!page.redirect.empty()) {
        soup_server_message_set_redirect(msg, 302, page.redirect.c_str());
    } else if (page.stalled) {
        // A body announced far longer than what ever comes.
        m_server->SendRaw(msg,
                          "HTTP/1.1 200 OK\r\nContent-Type: " + page.contentType +
                              "\r\nContent-Length: 100000000\r\nConnection: close\r\n\r\n" + page.body,
                          LoopbackServer::Then::Hold);
    } else if (!page.extraHeaders.empty()) {
        // The test's own header lines, sent as they are.
        m_server->SendRaw(msg,
                          "HTTP/1.1 200 OK\r\nContent-Type: " + page.contentType + "\r\nContent-Length: " +
                              std::to_string(page.body.size()) + "\r\n" + page.extraHeaders +
                              "Connection: close\r\n\r\n" + page.body,
                          LoopbackServer::Then::Close);
    } else {
        soup_server_message_set_status(msg, 200, nullptr);
        // page is a local that ends with this call, so libsoup has to take its own copy of the
        // body.
        soup_server_message_set_response(msg, page.contentType.c_str(), SOUP_MEMORY_COPY, page.body.data(),
                                         page.body.size());
    }
}
