#include "demo/HttpServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "demo/DemoText.h"

namespace orv::demo {

namespace {

enum class ReadResult { Ok, Closed, TimedOut };

// Waits for input and appends what arrives.
ReadResult ReadMore(int fd, std::string& buffer, int timeoutMs)
{
    pollfd pfd { fd, POLLIN, 0 };
    int ready;
    do {
        ready = poll(&pfd, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready == 0)
        return ReadResult::TimedOut;
    if (ready < 0)
        return ReadResult::Closed;
    char chunk[4096];
    ssize_t got;
    do {
        got = recv(fd, chunk, sizeof chunk, 0);
    } while (got < 0 && errno == EINTR);
    if (got <= 0)
        return ReadResult::Closed;
    buffer.append(chunk, std::size_t(got));
    return ReadResult::Ok;
}

// Milliseconds left until the deadline (0 once it has passed).
int Remaining(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

// End of the head (just past its blank line), or npos.
std::size_t FindHeadEnd(const std::string& buffer)
{
    const std::size_t crlf = buffer.find("\r\n\r\n");
    const std::size_t lf = buffer.find("\n\n");
    std::size_t end = std::string::npos;
    if (crlf != std::string::npos)
        end = crlf + 4;
    if (lf != std::string::npos && (end == std::string::npos || lf + 2 < end))
        end = lf + 2;
    return end;
}

}

HttpServer::HttpServer(Handler handler, Logger logger, Limits limits)
    : m_handler(std::move(handler)), m_logger(std::move(logger)), m_limits(limits)
{
}

HttpServer::~HttpServer()
{
    Stop();
    if (m_listenFd >= 0)
        close(m_listenFd);
}

bool HttpServer::Listen(std::uint16_t port, std::string* error)
{
    m_listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0) {
        if (error) *error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    const int on = 1;
    setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // never reachable from other machines
    if (bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listenFd, 64) != 0) {
        if (error) *error = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
        close(m_listenFd);
        m_listenFd = -1;
        return false;
    }
    socklen_t length = sizeof address;
    getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    return true;
}

bool HttpServer::Start()
{
    if (m_listenFd < 0 || m_acceptThread.joinable())
        return false;
    if (pipe2(m_wakePipe, O_CLOEXEC) != 0)
        return false;
    m_stopping = false;
    m_acceptThread = std::thread([this] { AcceptLoop(); });
    return true;
}

void HttpServer::Stop()
{
    if (!m_acceptThread.joinable())
        return;
    m_stopping = true;
    const char wake = 1;
    (void)!write(m_wakePipe[1], &wake, 1);
    m_acceptThread.join();
    {
        std::lock_guard lock(m_mutex);
        for (auto& connection : m_connections)
            shutdown(connection->m_fd, SHUT_RDWR);
    }
    ReapFinished(true);
    close(m_wakePipe[0]);
    close(m_wakePipe[1]);
    m_wakePipe[0] = m_wakePipe[1] = -1;
}

void HttpServer::AcceptLoop()
{
    while (!m_stopping) {
        pollfd pfds[2] = { { m_listenFd, POLLIN, 0 }, { m_wakePipe[0], POLLIN, 0 } };
        const int ready = poll(pfds, 2, 1000);
        ReapFinished(false);
        if (ready <= 0 || (pfds[1].revents & POLLIN))
            continue;
        const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::lock_guard lock(m_mutex);
        if (m_connections.size() >= m_limits.m_maxConnections) {
            const std::string busy = HttpResponse::Error(503).Serialize(false, false);
            (void)!send(fd, busy.data(), busy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            close(fd);
            Log(nullptr, 503, "too many connections");
            continue;
        }
        auto connection = std::make_unique<Connection>();
        connection->m_fd = fd;
        Connection* raw = connection.get();
        m_connections.push_back(std::move(connection));
        raw->m_thread = std::thread([this, raw] {
            Serve(*raw);
            raw->m_done = true;
        });
    }
}

// The socket is closed only after its thread has been joined, so Stop can
// never shut down a descriptor number that was reused meanwhile.
void HttpServer::ReapFinished(bool all)
{
    std::list<std::unique_ptr<Connection>> finished;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_connections.begin(); it != m_connections.end();) {
            if (all || (*it)->m_done) {
                finished.push_back(std::move(*it));
                it = m_connections.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& connection : finished) {
        if (connection->m_thread.joinable())
            connection->m_thread.join();
        close(connection->m_fd);
    }
}

void HttpServer::Serve(Connection& connection)
{
    const int fd = connection.m_fd;
    std::string buffer;
    auto refuse = [&](int status, const HttpRequest* request, const std::string& why) {
        HttpResponse response = HttpResponse::Error(status);
        SendAll(fd, response.Serialize(false, false));
        Log(request, status, why);
    };

    for (int served = 0; served < m_limits.m_maxRequestsPerConnection && !m_stopping; ++served) {
        // The whole head must arrive in time, not just each piece of it, so a
        // peer that trickles bytes cannot hold a connection for ever.
        const int timeout = served == 0 ? m_limits.m_firstRequestTimeoutMs : m_limits.m_idleTimeoutMs;
        const auto headDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
        std::size_t headEnd = FindHeadEnd(buffer);
        bool tooLarge = false;
        while (headEnd == std::string::npos) {
            if (buffer.size() > HttpRequest::kMaxHeadBytes) {
                tooLarge = true;
                break;
            }
            if (ReadMore(fd, buffer, Remaining(headDeadline)) != ReadResult::Ok)
                break;
            headEnd = FindHeadEnd(buffer);
        }
        if (tooLarge || (headEnd != std::string::npos && headEnd > HttpRequest::kMaxHeadBytes)) {
            // A request line that alone overflows the head is a too-long address.
            const std::size_t lineEnd = buffer.find('\n');
            const bool lineTooLong = lineEnd == std::string::npos || lineEnd > HttpRequest::kMaxTargetBytes + 32;
            refuse(lineTooLong ? 414 : 431, nullptr, lineTooLong ? "request line too long" : "header too large");
            break;
        }
        if (headEnd == std::string::npos)
            break;  // closed or timed out between requests

        HttpRequest request;
        const int status = request.ParseHead(std::string_view(buffer).substr(0, headEnd));
        buffer.erase(0, headEnd);
        if (status != 0) {
            refuse(status, request.m_method.empty() ? nullptr : &request, "malformed request");
            break;
        }
        bool complete = true;
        const auto bodyDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_limits.m_idleTimeoutMs);
        while (buffer.size() < request.m_contentLength) {
            if (ReadMore(fd, buffer, Remaining(bodyDeadline)) != ReadResult::Ok) {
                complete = false;
                break;
            }
        }
        if (!complete)
            break;
        request.m_body = buffer.substr(0, request.m_contentLength);
        buffer.erase(0, request.m_contentLength);

        HttpResponse response = m_handler(request);
        const bool keepAlive = request.KeepAlive() && !response.m_close &&
                               served + 1 < m_limits.m_maxRequestsPerConnection && !m_stopping;
        const bool sent = SendAll(fd, response.Serialize(request.m_method == "HEAD", keepAlive));
        Log(&request, response.m_status, response.m_logNote);
        if (!sent || !keepAlive)
            break;
    }
    // Lingering close: stop sending, then drain what the peer still sends for
    // a moment, so that a refused request's answer is not lost to a reset.
    shutdown(fd, SHUT_WR);
    std::string drain;
    for (int i = 0; i < 8 && drain.size() < 65536; ++i)
        if (ReadMore(fd, drain, 50) != ReadResult::Ok)
            break;
}

bool HttpServer::SendAll(int fd, std::string_view data) const
{
    while (!data.empty()) {
        const ssize_t sent = send(fd, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            data.remove_prefix(std::size_t(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd pfd { fd, POLLOUT, 0 };
            if (poll(&pfd, 1, m_limits.m_sendTimeoutMs) > 0)
                continue;
        }
        return false;
    }
    return true;
}

void HttpServer::Log(const HttpRequest* request, int status, const std::string& note) const
{
    if (!m_logger)
        return;
    std::string line = request ? ForLog(request->m_method, 16) + " " + ForLog(request->m_path, 200) : std::string("-");
    line += " " + std::to_string(status);
    if (!note.empty())
        line += " " + note;
    m_logger(line);
}

}
