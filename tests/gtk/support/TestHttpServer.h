#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests of the real web view: one
// thread per connection, pages from memory, "Connection: close" replies.
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CTestHttpServer {
public:
    CTestHttpServer();
    ~CTestHttpServer();
    CTestHttpServer(const CTestHttpServer&) = delete;
    CTestHttpServer& operator=(const CTestHttpServer&) = delete;

    int Port() const { return m_port; }
    std::string Url(const std::string& path) const;

    // Serves body at path (the query is not part of the match).
    void Add(const std::string& path, std::string body, std::string contentType = "text/html; charset=utf-8",
             std::string extraHeaders = {});
    // Sends the headers and the first part of the body, then holds the
    // connection open without finishing until the server stops.
    void AddStalled(const std::string& path, std::string firstPart);
    // How many requests asked for path.
    int Hits(const std::string& path) const;

private:
    struct Page {
        std::string body;
        std::string contentType;
        std::string extraHeaders;
        bool stalled = false;
    };

    void AcceptLoop();
    void Serve(int fd);

    int m_listen = -1;
    int m_port = 0;
    int m_wake[2] = { -1, -1 };
    std::atomic<bool> m_stopping { false };
    mutable std::mutex m_lock;
    std::condition_variable m_stopped;
    std::map<std::string, Page> m_pages;
    std::map<std::string, int> m_hits;
    std::vector<std::thread> m_threads;
    std::thread m_acceptor;
};
