#include "framework/system/HttpTransfer.h"

#include <libsoup/soup.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <vector>

namespace orv::http {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kReadBytes = 512 * 1024;
constexpr guint kCheckEveryMs = 50;

long long MsBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(b - a).count();
}

bool WriteAll(int fd, const char* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    return true;
}

// A libsoup 3 session belongs to the main context that was the thread's
// default when it was made, and its asynchronous calls finish there. Each
// transfer therefore makes its own context, pushes it, and turns it until
// the transfer ends: any thread may run one, several threads may run one
// each, and nothing waits on the user interface's loop.
class Transfer {
public:
    explicit Transfer(const Request& request) : m_request(request) {}

    Outcome Run()
    {
        m_context = g_main_context_new();
        g_main_context_push_thread_default(m_context);
        m_message = soup_message_new("GET", m_request.url.c_str());
        if (!m_message) {
            Finish(End::BadAddress);
        } else {
            Start();
            while (m_pending > 0) g_main_context_iteration(m_context, TRUE);
        }
        Cleanup();
        return {m_end, m_status};
    }

private:
    void Start()
    {
        // Without a file of its own the session takes the system's default
        // certificate store (GIO's default GTlsDatabase) when it first needs
        // it, so a plain http transfer does not load the TLS stack at all.
        GTlsDatabase* database = nullptr;
        if (!m_request.caFile.empty()) {
            database = g_tls_file_database_new(m_request.caFile.c_str(), nullptr);
            if (!database) {
                Finish(End::Failed);
                return;
            }
        }
        m_session = soup_session_new_with_options("proxy-resolver", g_proxy_resolver_get_default(), "user-agent",
                                                  m_request.userAgent.c_str(), nullptr);
        if (database) {
            soup_session_set_tls_database(m_session, database);
            g_object_unref(database);
        }
        m_cancellable = g_cancellable_new();
        m_started = m_windowStart = Clock::now();

        SoupMessageHeaders* headers = soup_message_get_request_headers(m_message);
        if (m_request.noCache) {
            soup_message_headers_append(headers, "Pragma", "no-cache");
            soup_message_headers_append(headers, "Cache-Control", "no-cache");
        }
        g_signal_connect(m_message, "network-event", G_CALLBACK(OnNetworkEvent), this);

        m_timer = g_timeout_source_new(kCheckEveryMs);
        g_source_set_callback(m_timer, OnTimer, this, nullptr);
        g_source_attach(m_timer, m_context);

        ++m_pending;
        soup_session_send_async(m_session, m_message, G_PRIORITY_DEFAULT, m_cancellable, OnSent, this);
    }

    void Cleanup()
    {
        if (m_timer) {
            g_source_destroy(m_timer);
            g_source_unref(m_timer);
        }
        // The connection goes first, and the close is cancelled: closing a
        // response stream short of its end must not read (or wait for) the rest.
        if (m_session) soup_session_abort(m_session);
        if (m_stream) {
            g_input_stream_close(m_stream, m_cancellable, nullptr);
            g_object_unref(m_stream);
        }
        if (m_message) g_object_unref(m_message);
        if (m_session) g_object_unref(m_session);
        if (m_cancellable) g_object_unref(m_cancellable);
        // Whatever the session left queued on the context runs here, not later
        // on a context nobody turns.
        while (g_main_context_iteration(m_context, FALSE)) {
        }
        g_main_context_pop_thread_default(m_context);
        g_main_context_unref(m_context);
    }

    // The first reason wins; the pending call then ends as cancelled.
    void Finish(End end)
    {
        if (m_finished) return;
        m_finished = true;
        m_end = end;
        if (m_cancellable) g_cancellable_cancel(m_cancellable);
    }

    static void OnNetworkEvent(SoupMessage*, GSocketClientEvent event, GIOStream*, gpointer self)
    {
        if (event == G_SOCKET_CLIENT_COMPLETE) static_cast<Transfer*>(self)->m_connected = true;
    }

    static gboolean OnTimer(gpointer data)
    {
        auto* self = static_cast<Transfer*>(data);
        self->Check();
        return G_SOURCE_CONTINUE;
    }

    void Check()
    {
        if (m_finished) return;
        const CancelCheck* cancel = m_request.cancel;
        if (cancel && *cancel && (*cancel)()) return Finish(End::Cancelled);
        const auto now = Clock::now();
        if (m_request.totalTimeoutMs > 0 && MsBetween(m_started, now) >= m_request.totalTimeoutMs)
            return Finish(End::TimedOut);
        if (!m_connected && m_request.connectTimeoutMs > 0 && MsBetween(m_started, now) >= m_request.connectTimeoutMs)
            return Finish(End::TimedOut);
        if (m_request.lowSpeedSeconds > 0) {
            const long long window = MsBetween(m_windowStart, now);
            if (window >= m_request.lowSpeedSeconds * 1000LL) {
                const std::uint64_t wanted = std::uint64_t(m_request.lowSpeedBytes) * std::uint64_t(m_request.lowSpeedSeconds);
                if (m_received - m_windowBytes < wanted) return Finish(End::TimedOut);
                m_windowStart = now;
                m_windowBytes = m_received;
            }
        }
    }

    static void OnSent(GObject*, GAsyncResult* result, gpointer data)
    {
        auto* self = static_cast<Transfer*>(data);
        --self->m_pending;
        GError* error = nullptr;
        GInputStream* stream = soup_session_send_finish(self->m_session, result, &error);
        self->m_status = soup_message_get_status(self->m_message);
        if (!stream) {
            self->Failed(error);
            return;
        }
        self->m_stream = stream;
        if (self->m_finished) return;
        SoupMessageHeaders* headers = soup_message_get_response_headers(self->m_message);
        if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH)
            self->m_announced = soup_message_headers_get_content_length(headers);
        if (self->m_announced >= 0 && std::uint64_t(self->m_announced) > self->m_request.maxBytes)
            return self->Finish(End::TooLarge);
        self->m_buffer.resize(kReadBytes);
        self->ReadNext();
    }

    void ReadNext()
    {
        ++m_pending;
        g_input_stream_read_async(m_stream, m_buffer.data(), m_buffer.size(), G_PRIORITY_DEFAULT, m_cancellable, OnRead,
                                  this);
    }

    static void OnRead(GObject*, GAsyncResult* result, gpointer data)
    {
        auto* self = static_cast<Transfer*>(data);
        --self->m_pending;
        GError* error = nullptr;
        const gssize n = g_input_stream_read_finish(self->m_stream, result, &error);
        if (n < 0) {
            self->Failed(error);
            return;
        }
        if (self->m_finished) return;
        // A body cut short of its announced length is a failed transfer, even
        // when the stream reports a plain end.
        if (n == 0) return self->Finish(self->m_announced >= 0 && self->m_received != std::uint64_t(self->m_announced)
                                            ? End::Failed
                                            : End::Ok);
        self->Deliver(self->m_buffer.data(), std::size_t(n));
        if (!self->m_finished) self->ReadNext();
    }

    void Deliver(const char* data, std::size_t size)
    {
        if (m_received + size > m_request.maxBytes) return Finish(End::TooLarge);
        m_received += size;
        if (m_request.fd >= 0) {
            if (!WriteAll(m_request.fd, data, size)) Finish(End::Failed);
        } else if (m_request.body) {
            m_request.body->append(data, size);
        }
    }

    void Failed(GError* error)
    {
        // A cancelled call ends for the reason that cancelled it.
        g_clear_error(&error);
        Finish(End::Failed);
    }

    const Request& m_request;
    GMainContext* m_context = nullptr;
    SoupSession* m_session = nullptr;
    SoupMessage* m_message = nullptr;
    GCancellable* m_cancellable = nullptr;
    GInputStream* m_stream = nullptr;
    GSource* m_timer = nullptr;
    std::vector<char> m_buffer;
    int m_pending = 0;
    bool m_connected = false;
    bool m_finished = false;
    End m_end = End::Failed;
    unsigned m_status = 0;
    std::uint64_t m_received = 0;
    goffset m_announced = -1; // Content-Length, when the response has one
    std::uint64_t m_windowBytes = 0;
    Clock::time_point m_started;
    Clock::time_point m_windowStart;
};

} // namespace

Outcome Get(const Request& request)
{
    Transfer transfer(request);
    return transfer.Run();
}

} // namespace orv::http
