/*
 * Serves a handler's answers through libsoup on the loopback address, from a thread of its own.
 * Listen starts that thread and waits until Run has tried to bind the port; requests are taken in
 * after Start, and Stop ends the loop and joins. A request passes through OnRequestStarted,
 * OnGotHeaders, OnGotBody, OnRequest and OnRequestFinished, which set or clear its connection's
 * timer on the way. The lists of connections and held answers belong to the server's thread and
 * have no lock; m_mutex guards the start and stop flags and the release of the context.
 */
#include "demo/HttpServer.h"

#include "demo/DemoText.h"

namespace orv::demo {

// One client connection, kept on its GSocket's data so that it goes with the
// socket. At most one timer runs: the head's, the body's or the answer's.
struct HttpServer::Connection {
    HttpServer* m_owner { nullptr };
    // Not a counted reference: OnSocketGone deletes this record when the socket goes.
    GSocket* m_socket { nullptr };
    // Borrowed from the context, which owns the source; null when no timer runs.
    GSource* m_timer { nullptr };
    // Requests finished so far. It chooses between the first-request and the idle timeout and
    // counts towards the limit of requests per connection.
    int m_served { 0 };
    // Decided once, when the record is made; OnGotHeaders then refuses with 503.
    bool m_overLimit { false };
};

// An answer a handler asked to hold (a slow or silent endpoint).
struct HttpServer::Held {
    HttpServer* m_owner { nullptr };
    // A counted reference, given up by the timer's destroy notify together with this record.
    SoupServerMessage* m_msg { nullptr };
    GSource* m_timer { nullptr };
};

namespace {

constexpr const char* kConnectionKey = "orvessa-demo-connection";
constexpr const char* kNoteKey = "orvessa-demo-note";
// Marks a refusal whose log line shows "-" in place of the method and path.
constexpr const char* kAnonymousKey = "orvessa-demo-anonymous";
constexpr const char* kAnsweredKey = "orvessa-demo-answered";  // holds the status we gave

// libsoup has no address for a request it could not parse.
std::string RawPath(SoupServerMessage* msg)
{
    GUri* uri = soup_server_message_get_uri(msg);
    const char* path = uri ? g_uri_get_path(uri) : nullptr;
    return path ? path : "";
}

std::string RawQuery(SoupServerMessage* msg)
{
    GUri* uri = soup_server_message_get_uri(msg);
    const char* query = uri ? g_uri_get_query(uri) : nullptr;
    return query ? query : "";
}

// The head as it came, near enough: request line and fields with their line ends.
std::size_t HeadBytes(SoupServerMessage* msg, std::size_t* fields)
{
    struct Sum {
        std::size_t bytes;
        std::size_t count;
    } sum { 0, 0 };
    soup_message_headers_foreach(
        soup_server_message_get_request_headers(msg),
        [](const char* name, const char* value, gpointer data) {
            auto* s = static_cast<Sum*>(data);
            // The 4 stands for the colon and blank after the name and the CR LF after the value.
            s->bytes += std::char_traits<char>::length(name) + std::char_traits<char>::length(value) + 4;
            ++s->count;
        },
        &sum);
    *fields = sum.count;
    const char* method = soup_server_message_get_method(msg);
    const std::string query = RawQuery(msg);
    const std::size_t target = RawPath(msg).size() + (query.empty() ? 0 : query.size() + 1);
    // The 12 covers two spaces, "HTTP/1.1" and CR LF, the last 2 the closing empty line. "GET /"
    // with "Host: a" gives 3 + 1 + 12 + 9 + 2 = 27.
    return (method ? std::char_traits<char>::length(method) : 0) + target + 12 + sum.bytes + 2;
}

// libsoup takes an absolute target ("GET http://elsewhere/ ...") as the
// address; only the origin form is ours: this is not a proxy.
bool NamesAnotherHost(SoupServerMessage* msg)
{
    const char* field = soup_message_headers_get_one(soup_server_message_get_request_headers(msg), "Host");
    GUri* uri = soup_server_message_get_uri(msg);
    const char* host = uri ? g_uri_get_host(uri) : nullptr;
    if (!field || !host)
        return false;
    // Reduces the field to the bare host before comparing: "localhost:8080" becomes "localhost",
    // and "[::1]:8080" becomes "::1", since an IPv6 address has colons of its own.
    std::string named = field;
    if (!named.empty() && named[0] == '[')
        named = named.substr(1, named.find(']') - 1);
    else
        named = named.substr(0, named.find(':'));
    return g_ascii_strcasecmp(named.c_str(), host) != 0;
}

bool WantsKeepAlive(SoupServerMessage* msg)
{
    SoupMessageHeaders* headers = soup_server_message_get_request_headers(msg);
    if (soup_server_message_get_http_version(msg) == SOUP_HTTP_1_0)
        return soup_message_headers_header_contains(headers, "Connection", "keep-alive");
    return !soup_message_headers_header_contains(headers, "Connection", "close");
}

}

HttpServer::HttpServer(Handler handler, Logger logger, Limits limits)
    : m_handler(std::move(handler)), m_logger(std::move(logger)), m_limits(limits)
{
}

HttpServer::~HttpServer()
{
    Stop();
}

bool HttpServer::Listen(std::uint16_t port, std::string* error)
{
    if (m_thread.joinable())
        return false;
    m_thread = std::thread(&HttpServer::Run, this, port);
    std::unique_lock lock(m_mutex);
    // The predicate holds even if Run has finished binding before this wait begins.
    m_changed.wait(lock, [this] { return m_bound; });
    // A port of 0 is the mark of a failed bind; Run has then left the reason in m_error.
    if (m_port != 0)
        return true;
    if (error)
        *error = m_error;
    // Run takes the mutex once more on its way out, so joining with it held would deadlock.
    lock.unlock();
    m_thread.join();
    return false;
}

bool HttpServer::Start()
{
    // Run waits for m_go before its first turn of the loop, so the caller can learn the port and
    // prepare before a request reaches the handler.
    std::lock_guard lock(m_mutex);
    if (m_port == 0 || m_stopping)
        return false;
    m_go = true;
    m_changed.notify_all();
    return true;
}

void HttpServer::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping || !m_thread.joinable())
            return;
        m_stopping = true;
        // Under the lock: the server's thread cannot free its context first.
        // A wake-up sent before its next wait still ends that wait.
        if (m_context)
            g_main_context_wakeup(m_context);
        m_changed.notify_all();
    }
    // Joined after the lock is released, because Run needs the mutex to leave its loop and to free
    // the context.
    m_thread.join();
}

void HttpServer::ReleaseHeld()
{
    std::lock_guard lock(m_mutex);  // as in Stop: the context outlives the call
    if (m_stopping || !m_context)
        return;
    // Called from another thread, this queues the work on the server's thread, the one that may
    // touch m_held.
    g_main_context_invoke(
        m_context,
        [](gpointer data) -> gboolean {
            auto* self = static_cast<HttpServer*>(data);
            // SendHeld takes the entry out of m_held, so the front is a new one on each turn.
            while (!self->m_held.empty())
                self->SendHeld(self->m_held.front());
            return G_SOURCE_REMOVE;
        },
        this);
}

void HttpServer::Run(std::uint16_t port)
{
    m_context = g_main_context_new();
    // Makes this context the thread's default, so that the sources libsoup creates here are run by
    // the loop below and not by the global one.
    g_main_context_push_thread_default(m_context);
    m_server = soup_server_new("server-header", "orvessa-demo", nullptr);

    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);  // never reachable from other machines
    GSocketAddress* address = g_inet_socket_address_new(loopback, port);
    GError* failure = nullptr;
    std::uint16_t bound = 0;
    if (soup_server_listen(m_server, address, SoupServerListenOptions(0), &failure)) {
        GSList* listeners = soup_server_get_listeners(m_server);
        GSocketAddress* local = listeners ? g_socket_get_local_address(G_SOCKET(listeners->data), nullptr) : nullptr;
        if (local) {
            // Read back from the socket because a requested port of 0 lets the system choose one.
            bound = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(local));
            g_object_unref(local);
        }
        g_slist_free(listeners);
    }
    g_object_unref(address);
    g_object_unref(loopback);

    g_signal_connect(m_server, "request-started", G_CALLBACK(OnRequestStarted), this);
    g_signal_connect(m_server, "request-finished", G_CALLBACK(OnRequestFinished), this);
    g_signal_connect(m_server, "request-aborted",
                     G_CALLBACK(+[](SoupServer*, SoupServerMessage* msg, gpointer data) {
                         auto* self = static_cast<HttpServer*>(data);
                         for (Held* held : self->m_held)
                             if (held->m_msg == msg) {
                                 // The message is going away, so its timer must not fire later.
                                 // Destroying the source also runs the destroy notify set in Hold,
                                 // which frees the record; held is not usable after that.
                                 std::erase(self->m_held, held);
                                 g_source_destroy(held->m_timer);
                                 return;  // never answered
                             }
                         // A refusal whose connection ended first is still logged;
                         // a connection that merely went quiet is not.
                         if (soup_server_message_get_status(msg) >= 400)
                             self->Log(msg);
                     }),
                     this);
    // A null path makes this the default handler, so every address reaches OnRequest.
    soup_server_add_handler(m_server, nullptr, OnRequest, this, nullptr);

    bool serve = false;
    {
        std::unique_lock lock(m_mutex);
        m_port = bound;
        if (bound == 0)
            m_error = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " +
                      (failure ? failure->message : "no listening socket");
        m_bound = true;
        m_changed.notify_all();
        if (bound != 0) {
            // Stop may come before Start, so the wait ends on either flag. After a failed bind
            // both the wait and the loop are skipped and only the clean-up runs.
            m_changed.wait(lock, [this] { return m_go || m_stopping; });
            serve = m_go && !m_stopping;
        }
    }
    g_clear_error(&failure);
    while (serve) {
        // Blocks until there is something to do. Stop wakes the context, so that m_stopping is
        // looked at again.
        g_main_context_iteration(m_context, TRUE);
        std::lock_guard lock(m_mutex);
        serve = !m_stopping;
    }

    // Held answers go unsent: their connections end here.
    while (!m_held.empty())
        g_source_destroy(m_held.front()->m_timer);
    // Disconnecting while m_server and the context still exist lets libsoup's callbacks run
    // against live objects.
    soup_server_disconnect(m_server);
    g_object_unref(m_server);
    // Sockets that outlive the server must lose their link to it, or OnSocketGone would later
    // reach through m_owner into a destroyed object.
    Forget(true);
    m_server = nullptr;
    // Runs what is still queued without blocking, such as a ReleaseHeld that came late; by now it
    // finds m_held empty.
    while (g_main_context_iteration(m_context, FALSE)) {
    }
    g_main_context_pop_thread_default(m_context);
    // Stop and ReleaseHeld use the context under this lock, so it is freed and set to null under
    // the same one.
    std::lock_guard lock(m_mutex);
    g_main_context_unref(m_context);
    m_context = nullptr;
}

// Finds the socket's record or makes it on first sight. Null means the message has no socket,
// which callers must allow for.
HttpServer::Connection* HttpServer::ConnectionOf(SoupServerMessage* msg)
{
    GSocket* socket = soup_server_message_get_socket(msg);
    if (!socket)
        return nullptr;
    if (auto* known = static_cast<Connection*>(g_object_get_data(G_OBJECT(socket), kConnectionKey)))
        return known;
    // Drops closed sockets before counting, so that they do not use up places under the limit.
    Forget(false);
    auto* connection = new Connection;
    connection->m_owner = this;
    connection->m_socket = socket;
    // Compared before this connection is added: with a limit of 8, the eighth sees 7 and passes,
    // the ninth sees 8 and is over.
    connection->m_overLimit = m_connections.size() >= m_limits.m_maxConnections;
    g_object_set_data(G_OBJECT(socket), kConnectionKey, connection);
    g_object_weak_ref(G_OBJECT(socket), OnSocketGone, connection);
    m_connections.push_back(connection);
    return connection;
}

void HttpServer::OnSocketGone(gpointer data, GObject*)
{
    auto* connection = static_cast<Connection*>(data);
    // The timer's callback holds a bare pointer to this record, so it must be gone before the
    // delete.
    Disarm(connection);
    std::erase(connection->m_owner->m_connections, connection);
    delete connection;
}

// Lets go of the connections whose socket is closed (all of them when the
// server stops): libsoup may keep a socket object after its connection ends.
void HttpServer::Forget(bool all)
{
    std::erase_if(m_connections, [all](Connection* connection) {
        if (!all && !g_socket_is_closed(connection->m_socket))
            return false;
        Disarm(connection);
        // Without this, the socket's end would call OnSocketGone on a record already deleted.
        g_object_weak_unref(G_OBJECT(connection->m_socket), OnSocketGone, connection);
        // Cleared so that ConnectionOf does not find the deleted record on a socket libsoup still
        // keeps.
        g_object_set_data(G_OBJECT(connection->m_socket), kConnectionKey, nullptr);
        delete connection;
        return true;
    });
}

// Past the deadline the connection is shut down and its socket closed: libsoup
// sees it end, and the descriptor is free even if libsoup keeps the object.
void HttpServer::Arm(Connection* connection, int ms)
{
    if (!connection)
        return;
    // Replaces the running timer, which keeps it to one per connection and makes each call start a
    // new deadline.
    Disarm(connection);
    connection->m_timer = g_timeout_source_new(guint(ms));
    g_source_set_callback(
        connection->m_timer,
        [](gpointer data) -> gboolean {
            auto* c = static_cast<Connection*>(data);
            // Returning G_SOURCE_REMOVE ends this source, so the pointer is cleared first, or a
            // later Disarm would destroy a source that is gone.
            c->m_timer = nullptr;
            g_socket_shutdown(c->m_socket, TRUE, TRUE, nullptr);
            g_socket_close(c->m_socket, nullptr);
            return G_SOURCE_REMOVE;
        },
        connection, nullptr);
    g_source_attach(connection->m_timer, m_context);
    // The context holds its own reference from here until the source is destroyed or removed.
    g_source_unref(connection->m_timer);
}

void HttpServer::Disarm(Connection* connection)
{
    if (connection && connection->m_timer) {
        g_source_destroy(connection->m_timer);
        connection->m_timer = nullptr;
    }
}

void HttpServer::OnRequestStarted(SoupServer*, SoupServerMessage* msg, gpointer data)
{
    auto* self = static_cast<HttpServer*>(data);
    Connection* connection = self->ConnectionOf(msg);
    // The whole head must arrive in time, not just each piece of it, so a
    // peer that trickles bytes cannot hold a connection for ever.
    if (connection)
        self->Arm(connection, connection->m_served == 0 ? self->m_limits.m_firstRequestTimeoutMs
                                                        : self->m_limits.m_idleTimeoutMs);
    g_signal_connect(msg, "got-headers", G_CALLBACK(OnGotHeaders), self);
    g_signal_connect(msg, "got-body", G_CALLBACK(OnGotBody), self);
}

void HttpServer::OnGotHeaders(SoupServerMessage* msg, gpointer data)
{
    auto* self = static_cast<HttpServer*>(data);
    Connection* connection = self->ConnectionOf(msg);
    self->Arm(connection, self->m_limits.m_idleTimeoutMs);  // for the body
    // The refusal waits until the head is in, since an answer needs a request to belong to.
    if (connection && connection->m_overLimit) {
        self->Refuse(msg, 503, "too many connections", true);
        return;
    }
    std::size_t fields = 0;
    const std::size_t head = HeadBytes(msg, &fields);
    const std::string query = RawQuery(msg);
    const std::size_t target = RawPath(msg).size() + (query.empty() ? 0 : query.size() + 1);
    // With the head over 8192 bytes, a target of 2065 bytes or more gives 414; a shorter one means
    // the fields are to blame and gives 431.
    if (head > HttpRequest::kMaxHeadBytes) {
        // A request line that alone overflows the head is a too-long address.
        const bool lineTooLong = target > HttpRequest::kMaxTargetBytes + 16;
        self->Refuse(msg, lineTooLong ? 414 : 431, lineTooLong ? "request line too long" : "header too large", true);
        return;
    }
    SoupMessageHeaders* headers = soup_server_message_get_request_headers(msg);
    // The first rule that fails decides the status, so the order matters when several do.
    int status = 0;
    if (target > HttpRequest::kMaxTargetBytes)
        status = 414;
    else if (fields > HttpRequest::kMaxHeaderCount)
        status = 431;
    else if (NamesAnotherHost(msg))
        status = 400;
    else if (soup_message_headers_get_one(headers, "Transfer-Encoding"))
        status = 501;  // no chunked bodies: forms always send a length
    else if (soup_message_headers_get_content_length(headers) > goffset(HttpRequest::kMaxBodyBytes))
        status = 413;
    if (status == 0)
        return;
    // Unlike the two refusals above, this one keeps the method and path in the log line.
    self->Refuse(msg, status, "malformed request", false);
    // libsoup would read an announced body before answering: end the
    // connection now rather than take it in.
    if (status == 413 && connection)
        g_socket_shutdown(connection->m_socket, TRUE, TRUE, nullptr);
}

void HttpServer::OnGotBody(SoupServerMessage* msg, gpointer data)
{
    // The body is complete, so its deadline must not cut the connection while the handler works.
    Disarm(static_cast<HttpServer*>(data)->ConnectionOf(msg));
}

// Answers before the handler has seen the request. The status set here is what makes OnRequest
// pass the message by.
void HttpServer::Refuse(SoupServerMessage* msg, int status, const char* note, bool anonymous)
{
    HttpResponse response = HttpResponse::Error(status);
    response.m_close = true;
    response.m_logNote = note;
    Answer(msg, HttpRequest {}, response);
    if (anonymous)
        g_object_set_data(G_OBJECT(msg), kAnonymousKey, GINT_TO_POINTER(1));
    // Replaces the body's deadline with the one for sending, so a peer that does not read the
    // refusal is cut off too.
    Arm(ConnectionOf(msg), m_limits.m_sendTimeoutMs);
}

void HttpServer::OnRequest(SoupServer*, SoupServerMessage* msg, const char*, GHashTable*, gpointer data)
{
    auto* self = static_cast<HttpServer*>(data);
    if (soup_server_message_get_status(msg) != 0)
        return;  // refused on its head
    Connection* connection = self->ConnectionOf(msg);
    Disarm(connection);
    HttpRequest request;
    request.m_method = soup_server_message_get_method(msg);
    request.m_path = RawPath(msg);
    request.m_query = RawQuery(msg);
    SoupMessageBody* body = soup_server_message_get_request_body(msg);
    GBytes* bytes = soup_message_body_flatten(body);
    gsize size = 0;
    const char* raw = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    // The bytes may have a null pointer when the body is empty. The explicit size keeps zero bytes
    // inside a body.
    request.m_body.assign(raw ? raw : "", size);
    g_bytes_unref(bytes);

    // Runs on the server's thread without m_mutex held; while it works, no other request is
    // served.
    const HttpResponse response = self->m_handler(request);
    self->Answer(msg, request, response);
    // A held answer gets no send deadline yet, as that would cut the connection during the wait;
    // SendHeld sets it.
    if (response.m_holdMs > 0)
        self->Hold(msg, response.m_holdMs);
    else
        self->Arm(connection, self->m_limits.m_sendTimeoutMs);
}

void HttpServer::Answer(SoupServerMessage* msg, const HttpRequest& request, const HttpResponse& response)
{
    Connection* connection = ConnectionOf(msg);
    // The string_view is copied into a string because libsoup expects a zero-terminated phrase.
    soup_server_message_set_status(msg, guint(response.m_status), std::string(HttpResponse::Reason(response.m_status)).c_str());
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
    soup_message_headers_replace(headers, "X-Content-Type-Options", "nosniff");
    for (const auto& [name, value] : response.m_headers)
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    bool stopping;
    {
        std::lock_guard lock(m_mutex);
        stopping = m_stopping;
    }
    // The request now being answered is not yet in m_served, hence the + 1. With a limit of 3, the
    // third answer sees 2 + 1 and says "close".
    const bool keepAlive = !request.m_method.empty() && WantsKeepAlive(msg) && !response.m_close && !stopping &&
                           connection && connection->m_served + 1 < m_limits.m_maxRequestsPerConnection;
    soup_message_headers_replace(headers, "Connection", keepAlive ? "keep-alive" : "close");
    // Copied, because the response belongs to the caller and may be gone before the bytes are
    // sent.
    soup_server_message_set_response(msg, response.m_contentType.c_str(), SOUP_MEMORY_COPY, response.m_body.data(),
                                     response.m_body.size());
    g_object_set_data(G_OBJECT(msg), kAnsweredKey, GINT_TO_POINTER(response.m_status));
    if (!response.m_logNote.empty())
        g_object_set_data_full(G_OBJECT(msg), kNoteKey, g_strdup(response.m_logNote.c_str()), g_free);
}

// The answer is ready; it goes out once the timer fires or ReleaseHeld runs.
void HttpServer::Hold(SoupServerMessage* msg, int ms)
{
    // Keeps libsoup from sending the finished answer until SendHeld unpauses the message.
    soup_server_message_pause(msg);
    auto* held = new Held { this, SOUP_SERVER_MESSAGE(g_object_ref(msg)), g_timeout_source_new(guint(ms)) };
    g_source_set_callback(
        held->m_timer,
        [](gpointer data) -> gboolean {
            auto* h = static_cast<Held*>(data);
            h->m_owner->SendHeld(h);
            return G_SOURCE_REMOVE;
        },
        held,
        [](gpointer data) {
            auto* h = static_cast<Held*>(data);
            // The notify runs however the source ends, so this is the one place that frees the
            // record. Erasing is harmless if SendHeld has already done it.
            std::erase(h->m_owner->m_held, h);
            g_object_unref(h->m_msg);
            delete h;
        });
    g_source_attach(held->m_timer, m_context);
    g_source_unref(held->m_timer);
    m_held.push_back(held);
}

void HttpServer::SendHeld(Held* held)
{
    // Takes a reference of its own, since destroying the timer gives up the one in held.
    SoupServerMessage* msg = SOUP_SERVER_MESSAGE(g_object_ref(held->m_msg));
    std::erase(m_held, held);
    g_source_destroy(held->m_timer);  // frees held
    // The send deadline starts now, when the answer really goes out, and not when it was made.
    Arm(ConnectionOf(msg), m_limits.m_sendTimeoutMs);
    soup_server_message_unpause(msg);
    g_object_unref(msg);
}

void HttpServer::OnRequestFinished(SoupServer*, SoupServerMessage* msg, gpointer data)
{
    auto* self = static_cast<HttpServer*>(data);
    // Until the next request's head is in: libsoup may start it only when
    // its first bytes arrive.
    if (Connection* connection = self->ConnectionOf(msg)) {
        // Counted after the answer, so OnRequestStarted sees 0 for a connection's first request
        // alone.
        ++connection->m_served;
        self->Arm(connection, self->m_limits.m_idleTimeoutMs);
    }
    self->Log(msg);
}

void HttpServer::Log(SoupServerMessage* msg)
{
    // Ours, not the 500 libsoup puts on a message whose connection we cut.
    const int answered = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(msg), kAnsweredKey));
    const int status = answered ? answered : int(soup_server_message_get_status(msg));
    if (!m_logger || status == 0)
        return;
    const char* method = soup_server_message_get_method(msg);
    const std::string path = RawPath(msg);
    const bool anonymous = g_object_get_data(G_OBJECT(msg), kAnonymousKey) != nullptr;
    // ForLog keeps control bytes in the method or path from starting a line of their own.
    std::string line = anonymous || !method || path.empty() ? std::string("-") : ForLog(method, 16) + " " + ForLog(path, 200);
    line += " " + std::to_string(status);
    const char* note = static_cast<const char*>(g_object_get_data(G_OBJECT(msg), kNoteKey));
    // A handler's or refusal's note comes first; without one, an error status we did not set
    // ourselves came from libsoup, which is noted as a malformed request.
    if (note)
        line += std::string(" ") + note;
    else if (status >= 400 && !answered)
        line += " malformed request";
    m_logger(line);
}

}
