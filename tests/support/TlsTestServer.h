#pragma once
// An HTTPS server on 127.0.0.1 with a self-signed certificate made for the
// test (openssl req): no system trust store knows it, so a client that
// verifies certificates must refuse it unless told to trust that file. Every
// path answers 200 with a short page.
#include <cstdlib>
#include <memory>
#include <string>

#include "tests/support/LoopbackServer.h"

namespace orv::test {

class TlsTestServer {
public:
    explicit TlsTestServer(const std::string& folder)
    {
        const std::string key = folder + "/tls-key.pem";
        m_cert = folder + "/tls-cert.pem";
        const std::string make = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
                                 " -keyout '" + key + "' -out '" + m_cert + "' -days 2 -subj /CN=127.0.0.1"
                                 " -addext subjectAltName=IP:127.0.0.1 >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0) return;
        m_server = std::make_unique<LoopbackServer>(
            [](SoupServerMessage* msg, const std::string&, const std::string&) {
                static const char page[] = "<html><body>TLS test page</body></html>";
                soup_server_message_set_response(msg, "text/html", SOUP_MEMORY_STATIC, page, sizeof page - 1);
                soup_server_message_set_status(msg, 200, nullptr);
            },
            m_cert, key);
    }
    TlsTestServer(const TlsTestServer&) = delete;
    TlsTestServer& operator=(const TlsTestServer&) = delete;

    bool Running() const { return m_server && m_server->Port() > 0; }
    std::string Url(const std::string& path) const
    {
        return "https://127.0.0.1:" + std::to_string(m_server ? m_server->Port() : 0) + path;
    }
    const std::string& CertFile() const { return m_cert; }

private:
    std::string m_cert;
    std::unique_ptr<LoopbackServer> m_server;
};

} // namespace orv::test
