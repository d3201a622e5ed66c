#pragma once
// An HTTP server on 127.0.0.1 for tests of the real web view: pages from
// memory, on libsoup's server (LoopbackServer).
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "tests/support/LoopbackServer.h"

class CTestHttpServer {
public:
    CTestHttpServer();
    ~CTestHttpServer();
    CTestHttpServer(const CTestHttpServer&) = delete;
    CTestHttpServer& operator=(const CTestHttpServer&) = delete;

    int Port() const { return m_port; }
    std::string Url(const std::string& path) const;

    // Serves body at path (the query is not part of the match).
    void Add(const std::string& path, std::string body, std::string contentType = "text/html; charset=utf-8",
             std::string extraHeaders = {});
    // Sends the headers and the first part of the body, then holds the
    // connection open without finishing until the server stops.
    void AddStalled(const std::string& path, std::string firstPart);
    // Answers path with a 302 to location.
    void AddRedirect(const std::string& path, std::string location);
    // How many requests asked for path.
    int Hits(const std::string& path) const;

private:
    struct Page {
        std::string body;
        std::string contentType;
        std::string extraHeaders;
        bool stalled = false;
        std::string redirect;
    };

    void Serve(SoupServerMessage* msg, const std::string& path);

    int m_port = 0;
    mutable std::mutex m_lock;
    std::map<std::string, Page> m_pages;
    std::map<std::string, int> m_hits;
    std::unique_ptr<orv::test::LoopbackServer> m_server; // stopped first by the destructor
};
