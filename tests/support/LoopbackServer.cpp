/*
 * Runs a libsoup server on a GLib context and thread of its own, and lets handlers step past
 * libsoup to write raw bytes. The constructor starts Run and blocks until the port is known or the
 * start has failed. Each request then goes through OnRequest to the stored handler on the server
 * thread, which answers through libsoup, SendRaw or Delay. Stop queues a quit on that same context
 * and joins the thread, so Run's teardown is over before the destructor frees the loop and the
 * context.
 */
#include "tests/support/LoopbackServer.h"

#include <sys/socket.h>

namespace orv::test {

LoopbackServer::LoopbackServer(Handler handler, const std::string& certFile, const std::string& keyFile)
    : m_handler(std::move(handler))
{
    m_thread = std::thread(&LoopbackServer::Run, this, certFile, keyFile);
    std::unique_lock<std::mutex> lock(m_lock);
    // Run sets the port, context and loop before it raises m_started under this lock, so later
    // calls can read them without locking.
    m_ready.wait(lock, [this] { return m_started; });
}

LoopbackServer::~LoopbackServer()
{
    Stop();
    if (m_loop) g_main_loop_unref(m_loop);
    if (m_context) g_main_context_unref(m_context);
}

void LoopbackServer::Stop()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // An explicit Stop followed by the destructor's ends here the second time.
        if (m_stopping) return;
        m_stopping = true;
    }
    if (m_context) {
        // Queued on the server's context, so a loop that has not started yet
        // still sees it.
        GSource* quit = g_idle_source_new();
        g_source_set_callback(
            quit,
            [](gpointer loop) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            m_loop, nullptr);
        g_source_attach(quit, m_context);
        g_source_unref(quit);
    }
    if (m_thread.joinable()) m_thread.join();
}

bool LoopbackServer::Stopping() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_stopping;
}

void LoopbackServer::Run(std::string certFile, std::string keyFile)
{
    m_context = g_main_context_new();
    // libsoup attaches its sources to the thread's default context; without this they would land
    // on the global one, which this loop never turns.
    g_main_context_push_thread_default(m_context);
    m_loop = g_main_loop_new(m_context, FALSE);

    GTlsCertificate* certificate = nullptr;
    if (!certFile.empty()) certificate = g_tls_certificate_new_from_files(certFile.c_str(), keyFile.c_str(), nullptr);
    // A certificate that fails to load leaves m_server null and the port 0, with no fall back to
    // plain HTTP.
    if (certFile.empty() || certificate) {
        m_server = soup_server_new("tls-certificate", certificate, nullptr);
        if (certificate) g_object_unref(certificate);
        soup_server_add_handler(m_server, nullptr, OnRequest, this, nullptr);
        GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
        // Port 0 lets the system pick a free port, which is read back from the server's URIs
        // below.
        GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
        // The reference is already given up here; the pointer is only tested for null.
        const auto options = certificate ? SOUP_SERVER_LISTEN_HTTPS : SoupServerListenOptions(0);
        if (soup_server_listen(m_server, address, options, nullptr)) {
            GSList* uris = soup_server_get_uris(m_server);
            if (uris) m_port = g_uri_get_port(static_cast<GUri*>(uris->data));
            g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
        }
        g_object_unref(address);
        g_object_unref(loopback);
    }
    {
        // Raised after a failed start too, or the constructor would wait forever.
        std::lock_guard<std::mutex> guard(m_lock);
        m_started = true;
    }
    m_ready.notify_all();

    if (m_port > 0) g_main_loop_run(m_loop);

    for (GIOStream* stream : m_held) {
        g_io_stream_close(stream, nullptr, nullptr);
        g_object_unref(stream);
    }
    m_held.clear();
    if (m_server) {
        soup_server_disconnect(m_server);
        g_object_unref(m_server);
    }
    // Runs what is still ready on the context without blocking.
    while (g_main_context_iteration(m_context, FALSE)) {
    }
    g_main_context_pop_thread_default(m_context);
}

void LoopbackServer::OnRequest(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer data)
{
    auto* self = static_cast<LoopbackServer*>(data);
    const char* query = g_uri_get_query(soup_server_message_get_uri(msg));
    self->m_handler(msg, path ? path : "", query ? query : "");
}

void LoopbackServer::SendRaw(SoupServerMessage* msg, const std::string& bytes, Then then)
{
    GSocket* socket = soup_server_message_get_socket(msg);
    // Read while the message still has its connection, before the steal.
    const int fd = socket ? g_socket_get_fd(socket) : -1;
    GIOStream* stream = soup_server_message_steal_connection(msg);
    if (!stream) return;
    GOutputStream* out = g_io_stream_get_output_stream(stream);
    if (!bytes.empty()) g_output_stream_write_all(out, bytes.data(), bytes.size(), nullptr, nullptr, nullptr);
    g_output_stream_flush(out, nullptr, nullptr);
    if (then == Then::Hold) {
        // The stolen reference passes to m_held, and Run releases it on shutdown.
        m_held.push_back(stream);
        return;
    }
    if (then == Then::Reset && fd >= 0) {
        // Lingering for zero seconds makes the close send RST instead of FIN.
        const linger abort {1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }
    g_io_stream_close(stream, nullptr, nullptr);
    g_object_unref(stream);
}

void LoopbackServer::Delay(SoupServerMessage* msg, int ms, std::function<void()> answer)
{
    if (ms < 0) {
        SendRaw(msg, {}, Then::Hold);
        return;
    }
    struct Pending {
        SoupServerMessage* msg;
        std::function<void()> answer;
    };
    // Keeps libsoup from sending a response when the handler returns; the timer unpauses it.
    soup_server_message_pause(msg);
    // The extra reference keeps msg alive until the timer's destroy callback, which runs whether
    // or not the timer fired.
    auto* pending = new Pending {SOUP_SERVER_MESSAGE(g_object_ref(msg)), std::move(answer)};
    GSource* timer = g_timeout_source_new(guint(ms));
    g_source_set_callback(
        timer,
        [](gpointer data) -> gboolean {
            auto* p = static_cast<Pending*>(data);
            p->answer();
            soup_server_message_unpause(p->msg);
            return G_SOURCE_REMOVE;
        },
        pending,
        [](gpointer data) {
            auto* p = static_cast<Pending*>(data);
            g_object_unref(p->msg);
            delete p;
        });
    g_source_attach(timer, m_context);
    g_source_unref(timer);
}

} // namespace orv::test
