#pragma once
// The demo site's HTTP server: libsoup's server on the loopback address,
// turning on a thread of its own. libsoup parses the requests; this adds the
// site's limits on top (bounded heads and bodies, a bounded number of
// connections, first-request, idle and send timeouts), so the handler sees
// only requests it may serve. Every answered request is logged as one line.
#include <libsoup/soup.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "demo/HttpRequest.h"
#include "demo/HttpResponse.h"

namespace orv::demo {

class HttpServer {
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;
    using Logger = std::function<void(const std::string&)>;

    struct Limits {
        int m_firstRequestTimeoutMs { 10000 };  // a connection that sends nothing is dropped
        int m_idleTimeoutMs { 5000 };           // between keep-alive requests, and for a body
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
    // Starts serving on the server's thread; Listen must have succeeded.
    bool Start();
    // Sends every answer a handler asked to hold, now (from any thread).
    void ReleaseHeld();
    // Ends every connection and waits for the server's thread; no handler
    // runs after it returns.
    void Stop();

private:
    struct Connection;
    struct Held;

    void Run(std::uint16_t port);
    Connection* ConnectionOf(SoupServerMessage* msg);
    void Forget(bool all);
    static void OnSocketGone(gpointer connection, GObject* socket);
    void Arm(Connection* connection, int ms);
    static void Disarm(Connection* connection);
    void Refuse(SoupServerMessage* msg, int status, const char* note, bool anonymous);
    void Answer(SoupServerMessage* msg, const HttpRequest& request, const HttpResponse& response);
    void Hold(SoupServerMessage* msg, int ms);
    void SendHeld(Held* held);
    void Log(SoupServerMessage* msg);

    static void OnRequestStarted(SoupServer*, SoupServerMessage* msg, gpointer self);
    static void OnGotHeaders(SoupServerMessage* msg, gpointer self);
    static void OnGotBody(SoupServerMessage* msg, gpointer self);
    static void OnRequest(SoupServer*, SoupServerMessage* msg, const char*, GHashTable*, gpointer self);
    static void OnRequestFinished(SoupServer*, SoupServerMessage* msg, gpointer self);

    Handler m_handler;
    Logger m_logger;
    Limits m_limits;
    std::uint16_t m_port { 0 };
    std::string m_error;
    GMainContext* m_context { nullptr };
    SoupServer* m_server { nullptr };
    std::vector<Connection*> m_connections;  // server thread only
    std::vector<Held*> m_held;               // server thread only
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_bound { false };
    bool m_go { false };
    bool m_stopping { false };
    std::thread m_thread;
};

}
