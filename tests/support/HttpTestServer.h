#pragma once
// An HTTP server on 127.0.0.1 (an ephemeral port) for tests: each path
// answers with one behaviour, and every request is counted. libsoup's server
// underneath (LoopbackServer); the faults are canned bytes on its connection.
#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/LoopbackServer.h"

namespace orv::test {

class HttpTestServer {
public:
    struct Route {
        int status = 200;
        std::string body;
        std::size_t generatedBytes = 0; // > 0: a body of this many pattern bytes instead of body
        std::string location;           // Location header (redirects)
        int delayMs = 0;                // before the response
        long sendBytes = -1;            // >= 0: only this much of the body is sent...
        bool stallAfter = false;        // ...then the server waits until it stops (else it closes)
        bool resetAfter = false;        // ...then the connection is reset (RST) instead of closed
        bool stallBeforeResponse = false;
        bool noContentLength = false;
    };

    HttpTestServer();
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    int Port() const { return m_port; }
    std::string Url(const std::string& path) const;

    void SetRoute(const std::string& path, const Route& route);
    void Serve(const std::string& path, const std::string& body, int status = 200);
    void ServeGenerated(const std::string& path, std::size_t bytes);
    void CloseMidBody(const std::string& path, const std::string& body, std::size_t sent);
    void Stall(const std::string& path);
    void Redirect(const std::string& path, const std::string& location);

    // Requests whose path (without the query) is path.
    int RequestCount(const std::string& path) const;
    // Full request targets (path and query) of every request, in order.
    std::vector<std::string> Targets() const;
    // The host each request named (its Host, or its absolute address's host
    // when it came as to a proxy), in order.
    std::vector<std::string> Hosts() const;
    // Waits until path has had at least count requests.
    bool WaitForRequests(const std::string& path, int count, int timeoutMs) const;

    // The byte at offset of a generated body.
    static char PatternByte(std::size_t offset) { return char('a' + offset % 23); }

private:
    void Handle(SoupServerMessage* msg, const std::string& path, const std::string& query);
    void Respond(SoupServerMessage* msg, const Route& route);

    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::map<std::string, Route> m_routes;
    std::map<std::string, int> m_counts;
    std::vector<std::string> m_targets;
    std::vector<std::string> m_hosts;
    int m_port { 0 };
    std::unique_ptr<LoopbackServer> m_server; // stopped first by the destructor
};

} // namespace orv::test
