#pragma once
// An HTTPS server on 127.0.0.1 with a self-signed certificate made for the
// test (`openssl s_server -www`): no system trust store knows it, so a client
// that verifies certificates must refuse it unless told to trust that file.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

extern char** environ;

namespace orv::test {

class TlsTestServer {
public:
    explicit TlsTestServer(const std::string& folder) : m_folder(folder)
    {
        const std::string key = folder + "/tls-key.pem";
        m_cert = folder + "/tls-cert.pem";
        const std::string make = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
                                 " -keyout '" + key + "' -out '" + m_cert + "' -days 2 -subj /CN=127.0.0.1"
                                 " -addext subjectAltName=IP:127.0.0.1 >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0) return;
        int out[2];
        if (::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string args[] = {"openssl", "s_server", "-accept", "127.0.0.1:0", "-cert", m_cert, "-key", key, "-www"};
        char* argv[10] = {};
        for (int i = 0; i < 9; ++i) argv[i] = args[i].data();
        const int rc = ::posix_spawnp(&m_pid, "openssl", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (rc != 0) {
            m_pid = 0;
            ::close(out[0]);
            return;
        }
        // "ACCEPT 127.0.0.1:<port>" once it listens; give up after 10 s.
        m_output = out[0];
        std::string text;
        char buffer[256];
        for (;;) {
            pollfd p {m_output, POLLIN, 0};
            if (::poll(&p, 1, 10000) <= 0) break;
            const ssize_t n = ::read(m_output, buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, std::size_t(n));
            const auto accept = text.find("ACCEPT ");
            const auto end = accept == std::string::npos ? accept : text.find('\n', accept);
            if (end != std::string::npos) {
                const auto colon = text.rfind(':', end);
                m_port = std::atoi(text.c_str() + colon + 1);
                break;
            }
        }
    }
    ~TlsTestServer()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
        if (m_output >= 0) ::close(m_output);
    }
    TlsTestServer(const TlsTestServer&) = delete;
    TlsTestServer& operator=(const TlsTestServer&) = delete;

    bool Running() const { return m_port > 0; }
    std::string Url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(m_port) + path; }
    const std::string& CertFile() const { return m_cert; }

private:
    std::string m_folder;
    std::string m_cert;
    pid_t m_pid { 0 };
    int m_port { 0 };
    int m_output { -1 };
};

} // namespace orv::test
