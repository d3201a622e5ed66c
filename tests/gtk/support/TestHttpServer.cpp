#include "tests/gtk/support/TestHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace {

void SendAll(int fd, const std::string& data)
{
    std::size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += std::size_t(n);
    }
}

} // namespace

CTestHttpServer::CTestHttpServer()
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_listen, 64) != 0)
        throw std::runtime_error("test server: cannot listen");
    socklen_t len = sizeof addr;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    if (::pipe2(m_wake, O_CLOEXEC) != 0) throw std::runtime_error("test server: no pipe");
    m_acceptor = std::thread([this] { AcceptLoop(); });
}

CTestHttpServer::~CTestHttpServer()
{
    m_stopping = true;
    { std::lock_guard<std::mutex> guard(m_lock); }
    m_stopped.notify_all();
    [[maybe_unused]] const ssize_t n = ::write(m_wake[1], "x", 1);
    m_acceptor.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        threads.swap(m_threads);
    }
    for (auto& t : threads) t.join();
    ::close(m_listen);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

std::string CTestHttpServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void CTestHttpServer::Add(const std::string& path, std::string body, std::string contentType, std::string extraHeaders)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_pages[path] = Page { std::move(body), std::move(contentType), std::move(extraHeaders), false };
}

void CTestHttpServer::AddStalled(const std::string& path, std::string firstPart)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_pages[path] = Page { std::move(firstPart), "text/html; charset=utf-8", {}, true };
}

int CTestHttpServer::Hits(const std::string& path) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    const auto it = m_hits.find(path);
    return it == m_hits.end() ? 0 : it->second;
}

void CTestHttpServer::AcceptLoop()
{
    while (!m_stopping) {
        pollfd fds[2] = { { m_listen, POLLIN, 0 }, { m_wake[0], POLLIN, 0 } };
        if (::poll(fds, 2, -1) <= 0) continue;
        if (fds[1].revents) break;
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard<std::mutex> guard(m_lock);
        m_threads.emplace_back([this, fd] { Serve(fd); });
    }
}

void CTestHttpServer::Serve(int fd)
{
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        // A client may open a connection it never uses; stopping must not wait for it.
        pollfd fds[2] = { { fd, POLLIN, 0 }, { m_wake[0], POLLIN, 0 } };
        if (::poll(fds, 2, -1) <= 0 || fds[1].revents) break;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, std::size_t(n));
    }
    std::string path = "/";
    const auto sp1 = request.find(' ');
    const auto sp2 = sp1 == std::string::npos ? std::string::npos : request.find(' ', sp1 + 1);
    if (sp2 != std::string::npos) path = request.substr(sp1 + 1, sp2 - sp1 - 1);
    path = path.substr(0, path.find_first_of("?#"));

    Page page;
    bool found = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_hits[path];
        const auto it = m_pages.find(path);
        if (it != m_pages.end()) {
            page = it->second;
            found = true;
        }
    }
    if (!found) {
        SendAll(fd, "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found");
    } else if (!page.stalled) {
        SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: " + page.contentType + "\r\nContent-Length: " +
                        std::to_string(page.body.size()) + "\r\n" + page.extraHeaders + "Connection: close\r\n\r\n" + page.body);
    } else {
        // A body announced far longer than what ever comes.
        SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: " + page.contentType + "\r\nContent-Length: 100000000\r\nConnection: close\r\n\r\n" +
                        page.body);
        std::unique_lock<std::mutex> guard(m_lock);
        m_stopped.wait(guard, [this] { return m_stopping.load(); });
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}
