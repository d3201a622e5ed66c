#include "tests/support/HttpTestServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace orv::test {

namespace {

const char* Reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

} // namespace

HttpTestServer::HttpTestServer()
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listen < 0) throw std::runtime_error("socket");
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_listen, 64) != 0)
        throw std::runtime_error("bind");
    socklen_t len = sizeof addr;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    if (::pipe2(m_wake, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    m_acceptThread = std::thread([this] { AcceptLoop(); });
}

HttpTestServer::~HttpTestServer()
{
    m_stopping = true;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (int fd : m_open) ::shutdown(fd, SHUT_RDWR);
    }
    m_changed.notify_all();
    const char byte = 0;
    (void)!::write(m_wake[1], &byte, 1);
    m_acceptThread.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        connections.swap(m_connections);
    }
    for (auto& t : connections) t.join();
    ::close(m_listen);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

std::string HttpTestServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void HttpTestServer::SetRoute(const std::string& path, const Route& route)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_routes[path] = route;
}

void HttpTestServer::Serve(const std::string& path, const std::string& body, int status)
{
    Route r;
    r.body = body;
    r.status = status;
    SetRoute(path, r);
}

void HttpTestServer::ServeGenerated(const std::string& path, std::size_t bytes)
{
    Route r;
    r.generatedBytes = bytes;
    SetRoute(path, r);
}

void HttpTestServer::CloseMidBody(const std::string& path, const std::string& body, std::size_t sent)
{
    Route r;
    r.body = body;
    r.sendBytes = long(sent);
    SetRoute(path, r);
}

void HttpTestServer::Stall(const std::string& path)
{
    Route r;
    r.stallBeforeResponse = true;
    SetRoute(path, r);
}

void HttpTestServer::Redirect(const std::string& path, const std::string& location)
{
    Route r;
    r.status = 302;
    r.location = location;
    SetRoute(path, r);
}

int HttpTestServer::RequestCount(const std::string& path) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_counts.find(path);
    return it == m_counts.end() ? 0 : it->second;
}

std::vector<std::string> HttpTestServer::Targets() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_targets;
}

bool HttpTestServer::WaitForRequests(const std::string& path, int count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        auto it = m_counts.find(path);
        return it != m_counts.end() && it->second >= count;
    });
}

void HttpTestServer::AcceptLoop()
{
    for (;;) {
        pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (m_stopping || (fds[1].revents & POLLIN)) return;
        if (!(fds[0].revents & POLLIN)) continue;
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_stopping) {
            ::close(fd);
            return;
        }
        m_open.insert(fd);
        m_connections.emplace_back([this, fd] { Handle(fd); });
    }
}

void HttpTestServer::Sleep(int ms)
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (ms < 0)
        m_changed.wait(lock, [this] { return m_stopping.load(); });
    else
        m_changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopping.load(); });
}

bool HttpTestServer::SendAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

void HttpTestServer::Handle(int fd)
{
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        request.append(buffer, std::size_t(n));
    }
    Route route;
    bool known = false;
    if (request.find("\r\n\r\n") != std::string::npos) {
        const auto firstSpace = request.find(' ');
        const auto secondSpace = request.find(' ', firstSpace + 1);
        const std::string target = request.substr(firstSpace + 1, secondSpace - firstSpace - 1);
        const std::string path = target.substr(0, target.find('?'));
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_targets.push_back(target);
            ++m_counts[path];
            auto it = m_routes.find(path);
            if (it != m_routes.end()) {
                route = it->second;
                known = true;
            }
        }
        m_changed.notify_all();
        if (!known) {
            route.status = 404;
            route.body = "not found";
        }

        if (route.delayMs > 0) Sleep(route.delayMs);
        if (route.stallBeforeResponse) {
            Sleep(-1);
        } else if (!m_stopping) {
            const std::size_t total = route.generatedBytes > 0 ? route.generatedBytes : route.body.size();
            std::string head = "HTTP/1.1 " + std::to_string(route.status) + " " + Reason(route.status) + "\r\n";
            if (!route.noContentLength) head += "Content-Length: " + std::to_string(total) + "\r\n";
            if (!route.location.empty()) head += "Location: " + route.location + "\r\n";
            head += "Content-Type: application/octet-stream\r\nConnection: close\r\n\r\n";
            const std::size_t toSend =
                route.sendBytes >= 0 ? std::min(total, std::size_t(route.sendBytes)) : total;
            bool ok = SendAll(fd, head.data(), head.size());
            if (route.generatedBytes > 0) {
                std::string chunk(1 << 20, '\0');
                for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = PatternByte(i);
                // 23 divides no power of two: keep each chunk aligned to the pattern.
                const std::size_t step = chunk.size() - chunk.size() % 23;
                for (std::size_t sent = 0; ok && sent < toSend && !m_stopping;) {
                    const std::size_t n = std::min(step, toSend - sent);
                    ok = SendAll(fd, chunk.data(), n);
                    sent += n;
                }
            } else if (ok) {
                SendAll(fd, route.body.data(), toSend);
            }
            if (route.stallAfter) Sleep(-1);
            if (route.resetAfter) {
                const linger abort {1, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
            }
        }
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_open.erase(fd);
    }
    ::close(fd);
}

} // namespace orv::test
