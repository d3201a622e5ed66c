#pragma once
// libsoup's HTTP server on 127.0.0.1, turning on a thread of its own: the one
// HTTP server under the tests' servers (HttpTestServer, CTestHttpServer,
// TlsTestServer). Requests are parsed by libsoup; handlers run on the
// server's thread. For faults a well-behaved server cannot make (a body cut
// short, a reset, a connection held open), a handler takes the connection
// from libsoup and writes canned bytes on it.
#include <libsoup/soup.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orv::test {

class LoopbackServer {
public:
    // msg's path and query as the client sent them (not decoded).
    using Handler = std::function<void(SoupServerMessage* msg, const std::string& path, const std::string& query)>;

    // certFile and keyFile (PEM) make it an HTTPS server. Port() is 0 when
    // the server could not start.
    explicit LoopbackServer(Handler handler, const std::string& certFile = {}, const std::string& keyFile = {});
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int Port() const { return m_port; }
    bool Stopping() const;
    // Ends every connection and waits for the server's thread; no handler
    // runs after it returns. The destructor stops too.
    void Stop();

    // On the server thread: the end of a canned answer.
    enum class Then { Close, Reset, Hold };
    // Takes msg's connection from libsoup, writes bytes on it, then closes
    // it, resets it, or holds it open until the server stops.
    void SendRaw(SoupServerMessage* msg, const std::string& bytes, Then then);
    // Holds msg unanswered for ms (forever when negative), then calls answer
    // on the server thread; a server that stops first drops it.
    void Delay(SoupServerMessage* msg, int ms, std::function<void()> answer);

private:
    void Run(std::string certFile, std::string keyFile);
    static void OnRequest(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer self);

    Handler m_handler;
    int m_port { 0 };
    GMainContext* m_context { nullptr };
    GMainLoop* m_loop { nullptr };
    SoupServer* m_server { nullptr };
    std::vector<GIOStream*> m_held;     // server thread only
    mutable std::mutex m_lock;
    std::condition_variable m_ready;
    bool m_started { false };
    bool m_stopping { false };
    std::thread m_thread;
};

} // namespace orv::test
