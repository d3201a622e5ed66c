#pragma once
// A small HTTP/1.1 server on the loopback address: one thread accepts, one
// thread serves each connection (keep-alive, bounded heads and bodies,
// timeouts). Malformed requests are refused here; the handler sees only
// well-formed ones. Every request is logged as one line.
#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "demo/HttpRequest.h"
#include "demo/HttpResponse.h"

namespace orv::demo {

class HttpServer {
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;
    using Logger = std::function<void(const std::string&)>;

    struct Limits {
        int m_firstRequestTimeoutMs { 10000 };  // a connection that sends nothing is dropped
        int m_idleTimeoutMs { 5000 };           // between keep-alive requests
        int m_sendTimeoutMs { 10000 };
        std::size_t m_maxConnections { 64 };
        int m_maxRequestsPerConnection { 100 };
    };

    HttpServer(Handler handler, Logger logger, Limits limits);
    HttpServer(Handler handler, Logger logger) : HttpServer(std::move(handler), std::move(logger), Limits{}) {}
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds 127.0.0.1:port (0 picks a free port) and listens.
    bool Listen(std::uint16_t port, std::string* error);
    std::uint16_t Port() const { return m_port; }
    // Starts accepting; Listen must have succeeded.
    bool Start();
    // Stops accepting, ends every connection and waits for their threads.
    void Stop();

private:
    struct Connection {
        int m_fd { -1 };
        std::thread m_thread;
        std::atomic<bool> m_done { false };
    };

    void AcceptLoop();
    void Serve(Connection& connection);
    void ReapFinished(bool all);
    bool SendAll(int fd, std::string_view data) const;
    void Log(const HttpRequest* request, int status, const std::string& note) const;

    Handler m_handler;
    Logger m_logger;
    Limits m_limits;
    int m_listenFd { -1 };
    int m_wakePipe[2] { -1, -1 };
    std::uint16_t m_port { 0 };
    std::atomic<bool> m_stopping { false };
    std::thread m_acceptThread;
    std::mutex m_mutex;
    std::list<std::unique_ptr<Connection>> m_connections;
};

}
