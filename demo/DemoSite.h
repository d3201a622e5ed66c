#pragma once
// The bundled demo game site: the login page the client opens first, the game
// page, the web pages of the link buttons, the signed game-address endpoint,
// and the version file with a signed update package.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "demo/HttpRequest.h"
#include "demo/HttpResponse.h"
#include "demo/MinisignSigner.h"

namespace orv::demo {

struct DemoSiteOptions {
    std::string m_key;                          // signing key of the game address
    std::string m_updateVersion { "1.0.0.1" };  // version the version file announces
    std::string m_signKeyFile;                  // minisign secret key; empty: the package stays unsigned
    bool m_tamper { false };                    // serve a changed package under the original signature
    std::string m_packageFile;                  // a program to serve as the package; empty: the update script
    int m_packageDelayMs { 0 };                 // the package's answer waits this long (a slow download)
    bool m_silentUserInfo { false };            // the signed-address endpoint holds the connection, never answering
    std::function<std::int64_t()> m_clock;      // seconds since 1970; the system clock when empty
};

class DemoSite {
public:
    static constexpr std::int64_t kSignatureWindowSeconds = 300;
    static constexpr const char* kServerName = "S1 - Orvessa";

    explicit DemoSite(DemoSiteOptions options);

    // Builds what depends on the site's own address: the version file, the
    // package and its signature. False (with a reason) when the options are unusable.
    bool Prepare(std::uint16_t port, std::string* error);
    // Thread-safe. A held answer (m_holdMs) is the server's to send later.
    HttpResponse Handle(const HttpRequest& request);

    const std::string& BaseUrl() const { return m_baseUrl; }
    // A silent endpoint answers at once from now on; the server's ReleaseHeld
    // sends the answers it already holds.
    void Release();
    // How long a silent endpoint holds a request at most.
    static constexpr int kSilentHoldSeconds = 600;

private:
    HttpResponse OnLoginPage(const std::string& account, const std::string& error, bool autoplay = false) const;
    HttpResponse OnLoginPost(const HttpRequest& request) const;
    HttpResponse OnPlay(const HttpRequest& request);
    HttpResponse OnUserInfo(const HttpRequest& request) const;
    HttpResponse OnWebPage(const char* file, const char* title, const char* active) const;
    HttpResponse OnVersionFile() const;
    HttpResponse OnBenchLoaded(const HttpRequest& request) const;
    HttpResponse OnBenchGame(const HttpRequest& request);
    HttpResponse OnScene(const HttpRequest& request) const;
    std::string BenchGameAddress() const;
    std::string GameUrl(const std::string& account) const;
    std::int64_t Now() const;

    struct PlayRecord {
        std::int64_t m_lastTime { 0 };
        int m_signedLoads { 0 };
    };

    DemoSiteOptions m_options;
    std::string m_baseUrl;
    std::string m_package;
    std::string m_servedPackage;
    std::string m_packagePath; // where the version file says the package is
    std::string m_signature;
    MinisignSigner m_signer;
    std::mutex m_mutex;
    std::map<std::string, PlayRecord> m_plays;  // by account: loads with a fresh signed address
    bool m_released { false };                  // guarded by m_mutex
    mutable std::mutex m_benchMutex;
    std::string m_benchGame;                    // where the autoplay login page goes; guarded by m_benchMutex
};

}
