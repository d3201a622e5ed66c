/*
 * Checks downloads to a file, downloads to the cache and in-memory requests against local test
 * servers that can cut, stall, reset, redirect or oversize a reply. Each test sets up a route,
 * makes the request, then looks at the result code and at what is left on disk. A failed file
 * download leaves the target as it was and no partial file, while an in-memory request may keep
 * the bytes that arrived and tells through its status how it ended. Time limits are process-wide
 * and are shortened before each test and reset after it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <optional>

#include "framework/system/Internet.h"
#include "framework/core/Text.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TempHome.h"
#include "tests/support/TlsTestServer.h"

using namespace orv;
using orv::test::HttpTestServer;
using orv::test::TempHome;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Uses the steady clock, so a change of the system time cannot distort the measured span.
long long MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    // Directory iteration has no fixed order; sorting makes the lists comparable.
    std::sort(names.begin(), names.end());
    return names;
}

class InternetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Short limits, so that a stalled server fails a download in about a second.
        SetDownloadLimitsForTesting(DownloadLimits{2000, 1, 1});
        // Downloads get a folder of their own, so a listing shows exactly what they left,
        // temporary files included.
        fs::create_directory(home.Path("out"));
    }
    // The limits are shared by the whole process and would otherwise stay shortened for later
    // tests.
    void TearDown() override { ResetDownloadLimits(); }

    CString Target(const std::string& leaf) { return Utf8ToWide(home.Path("out/" + leaf)); }
    CString Url(const std::string& path) { return Utf8ToWide(server.Url(path)); }

    TempHome home;
    HttpTestServer server;
};

} // namespace

TEST_F(InternetTest, DownloadToFileWritesTheBody)
{
    // The length is given because the body holds a zero byte: 5 + 1 + 5 = 11. Without it the
    // string would end after "hello".
    server.Serve("/a.bin", std::string("hello\0world", 11));
    ASSERT_EQ(URLDownloadToFile(Url("/a.bin"), Target("a.bin")), S_OK);
    EXPECT_EQ(TempHome::ReadFile(home.Path("out/a.bin")), std::string("hello\0world", 11));
    EXPECT_EQ(FilesIn(home.Path("out")), std::vector<std::string>{"a.bin"}); // no temporary left
}

TEST_F(InternetTest, FailedDownloadsLeaveTheTargetAsItWas)
{
    server.Serve("/error", "server error page", 500);
    // Sends 5000 of 100000 bytes and closes, so the transfer starts well and only then fails.
    server.CloseMidBody("/cut", std::string(100000, 'x'), 5000);
    server.Stall("/stall");
    TempHome::WriteFile(home.Path("out/old.bin"), "previous");
    for (const char* path : {"/error", "/cut", "/stall", "/missing"}) {
        const auto start = Clock::now();
        // An error status, a cut body, a stall and an unknown path all end in the same code for
        // the caller.
        EXPECT_EQ(URLDownloadToFile(Url(path), Target("old.bin")), INET_E_DOWNLOAD_FAILURE) << path;
        EXPECT_LT(MsSince(start), 10000) << path;
        EXPECT_EQ(TempHome::ReadFile(home.Path("out/old.bin")), "previous") << path;
        // The second target did not exist before and must not appear; the listing would also
        // reveal a temporary file left behind.
        EXPECT_EQ(URLDownloadToFile(Url(path), Target("new.bin")), INET_E_DOWNLOAD_FAILURE) << path;
        EXPECT_EQ(FilesIn(home.Path("out")), std::vector<std::string>{"old.bin"}) << path;
    }
}

TEST_F(InternetTest, RedirectsAreFollowedToHttpOnly)
{
    server.Serve("/real", "moved body");
    server.Redirect("/moved", server.Url("/real"));
    // Following this redirect would copy a local file into the target, so the scheme has to be
    // checked again after a redirect.
    server.Redirect("/to-file", "file:///etc/hostname");
    EXPECT_EQ(URLDownloadToFile(Url("/moved"), Target("r")), S_OK);
    EXPECT_EQ(TempHome::ReadFile(home.Path("out/r")), "moved body");
    EXPECT_EQ(URLDownloadToFile(Url("/to-file"), Target("f")), INET_E_DOWNLOAD_FAILURE);
    EXPECT_FALSE(fs::exists(home.Path("out/f")));
}

TEST_F(InternetTest, OnlyHttpAddressesAreFetched)
{
    // Covers an empty address, other schemes, a missing scheme, a missing host and a space in the
    // host.
    for (const char* url : {"", "file:///etc/hostname", "ftp://127.0.0.1/x", "127.0.0.1/x", "http://", "http://a b/"}) {
        EXPECT_EQ(URLDownloadToFile(Utf8ToWide(url), Target("x")), E_INVALIDARG) << url;
        CString cached;
        EXPECT_EQ(URLDownloadToCacheFile(Utf8ToWide(url), cached), E_INVALIDARG) << url;
        EXPECT_EQ(HttpGet(url).status, HttpGetStatus::BadAddress) << url;
    }
    EXPECT_TRUE(server.Targets().empty());
    // The scheme is compared without regard to case.
    EXPECT_TRUE(IsHttpUrl("HTTPS://example.invalid/x?y=1"));
}

TEST_F(InternetTest, CancelAbortsAStalledTransfer)
{
    HttpTestServer::Route slow;
    slow.body = std::string(1000, 'x');
    slow.sendBytes = 10;
    slow.stallAfter = true;
    server.SetRoute("/slow", slow);
    // With 60 in place of the fixture's 1, the stall limit does not step in, and the cancel check
    // is what ends the transfer.
    SetDownloadLimitsForTesting(DownloadLimits{2000, 1, 60});
    const auto start = Clock::now();
    // Turns true after 200 ms, when the server has sent its 10 bytes and gone silent.
    const CancelCheck cancel = [&] { return MsSince(start) > 200; };
    // Cancelling has its own code, so a caller can tell it from a failed download.
    EXPECT_EQ(URLDownloadToFile(Url("/slow"), Target("s"), cancel), E_ABORT);
    EXPECT_LT(MsSince(start), 3000);
    EXPECT_FALSE(fs::exists(home.Path("out/s")));
}

TEST_F(InternetTest, CacheKeepsOneCopyPerAddress)
{
    server.Serve("/files/pkg-1.0.run", "first");
    const CString url = Url("/files/pkg-1.0.run");
    CString first, second, found;
    ASSERT_EQ(URLDownloadToCacheFile(url, first), S_OK);
    const std::string folder = home.Path("cache/orvessa/downloads");
    // rfind with position 0 is a prefix test: the file has to lie directly below the cache
    // folder's path.
    EXPECT_EQ(WideToUtf8(first).rfind(folder + "/", 0), 0u);
    EXPECT_NE(WideToUtf8(first).find("pkg-1.0.run"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    // Only the owner may list or enter the folder; the same holds for its parent.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(home.Path("cache/orvessa").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    server.Serve("/files/pkg-1.0.run", "second");
    ASSERT_EQ(URLDownloadToCacheFile(url, second), S_OK);
    // A repeated download gets a new path and the old file is removed, so a path from an earlier
    // call must not be kept.
    EXPECT_NE(first, second);
    EXPECT_FALSE(fs::exists(WideToUtf8(first)));
    EXPECT_EQ(TempHome::ReadFile(WideToUtf8(second)), "second");
    ASSERT_TRUE(GetUrlCacheEntry(url, found));
    EXPECT_EQ(found, second);

    EXPECT_TRUE(DeleteUrlCacheEntry(url));
    EXPECT_FALSE(fs::exists(WideToUtf8(second)));
    EXPECT_FALSE(GetUrlCacheEntry(url, found));
    // The first delete took both file and entry, so there is nothing left to find.
    EXPECT_FALSE(DeleteUrlCacheEntry(url));
}

TEST_F(InternetTest, DamagedCacheIndexNeverDeletesOutsideTheFolder)
{
    server.Serve("/x", "x");
    CString cached;
    ASSERT_EQ(URLDownloadToCacheFile(Url("/x"), cached), S_OK);
    const std::string victim = home.Path("victim");
    TempHome::WriteFile(victim, "keep");
    // An index line is a file name, a tab and the address. From cache/orvessa/downloads three
    // steps up lead to the home folder, so this name would reach the victim file.
    TempHome::WriteFile(home.Path("cache/orvessa/downloads/index"),
                        "../../../victim\t" + server.Url("/y") + "\n");
    EXPECT_FALSE(DeleteUrlCacheEntry(Url("/y")));
    EXPECT_EQ(TempHome::ReadFile(victim), "keep");
}

TEST_F(InternetTest, CachePathsStayBelowMaxPath)
{
    server.Serve("/" + std::string(200, 'n') + ".bin", "long");
    // A cache folder of 200 characters leaves room for a shortened name.
    std::string deep = home.Root();
    while (deep.size() < 180) deep += "/dddddddddd";
    ::setenv("XDG_CACHE_HOME", deep.c_str(), 1);
    CString cached;
    ASSERT_EQ(URLDownloadToCacheFile(Url("/" + std::string(200, 'n') + ".bin"), cached), S_OK);
    // MAX_PATH is 260 and counts the terminator, so the path itself must be shorter.
    EXPECT_LT(cached.size(), std::size_t(MAX_PATH));
    EXPECT_EQ(TempHome::ReadFile(WideToUtf8(cached)), "long");

    // One that leaves no room fails without a request.
    while (deep.size() < 250) deep += "/dddddddddd";
    ::setenv("XDG_CACHE_HOME", deep.c_str(), 1);
    // The base folder alone now has at least 250 characters, and the cache's subfolders take it
    // past 260.
    const int before = int(server.Targets().size());
    EXPECT_EQ(URLDownloadToCacheFile(Url("/x"), cached), INET_E_DOWNLOAD_FAILURE);
    EXPECT_EQ(int(server.Targets().size()), before);
}

TEST_F(InternetTest, HttpGetReadsAnyStatusWithinItsLimits)
{
    server.Serve("/text", "http://game.example/play?k=1");
    server.Serve("/500", "oops", 500);
    server.ServeGenerated("/huge", 100u * 1024 * 1024);
    HttpTestServer::Route endless;
    endless.generatedBytes = 100u * 1024 * 1024;
    // Without an announced length the client can notice the excess only by counting what it
    // receives.
    endless.noContentLength = true;
    server.SetRoute("/huge-unannounced", endless);
    server.CloseMidBody("/cut", "0123456789abcdef", 8);
    server.Stall("/stall");

    HttpGetResult r = HttpGet(server.Url("/text"));
    EXPECT_EQ(r.status, HttpGetStatus::Ok);
    EXPECT_EQ(r.httpCode, 200);
    EXPECT_EQ(r.body, "http://game.example/play?k=1");

    r = HttpGet(server.Url("/500"));
    // Ok means that a whole reply arrived, not that the server was content; callers have to look
    // at httpCode as well.
    EXPECT_EQ(r.status, HttpGetStatus::Ok);
    EXPECT_EQ(r.httpCode, 500);
    EXPECT_EQ(r.body, "oops");

    for (const char* path : {"/huge", "/huge-unannounced"}) {
        const auto start = Clock::now();
        r = HttpGet(server.Url(path));
        EXPECT_EQ(r.status, HttpGetStatus::TooLarge) << path;
        // An oversized body is dropped completely, unlike the cut one below, which keeps its first
        // 8 bytes.
        EXPECT_TRUE(r.body.empty()) << path;
        EXPECT_LT(MsSince(start), 5000) << path;
    }

    r = HttpGet(server.Url("/cut"));
    EXPECT_EQ(r.status, HttpGetStatus::Failed);
    EXPECT_EQ(r.body, "01234567");

    HttpGetOptions quick;
    quick.timeoutMs = 300;
    const auto start = Clock::now();
    r = HttpGet(server.Url("/stall"), quick);
    EXPECT_EQ(r.status, HttpGetStatus::TimedOut);
    EXPECT_LT(MsSince(start), 3000);

    // Asked for fresh content, as the session does.
    EXPECT_EQ(server.RequestCount("/text"), 1);
}

TEST_F(InternetTest, HttpsNeedsATrustedCertificate)
{
    orv::test::TlsTestServer tls(home.Root());
    ASSERT_TRUE(tls.Running()) << "openssl s_server did not start";
    HttpGetResult refused = HttpGet(tls.Url("/"));
    // The certificate is not trusted by default, so the request fails before any content is taken.
    EXPECT_EQ(refused.status, HttpGetStatus::Failed);
    EXPECT_TRUE(refused.body.empty());
    // Before the trusting request: the TLS layer may resume the session that
    // one verified instead of verifying again.
    EXPECT_EQ(URLDownloadToFile(Utf8ToWide(tls.Url("/")), Target("tls")), INET_E_DOWNLOAD_FAILURE);

    HttpGetOptions trusting;
    // Names the server's own certificate as the trusted one, for requests made with these options.
    trusting.caFile = tls.CertFile();
    HttpGetResult accepted = HttpGet(tls.Url("/"), trusting);
    EXPECT_EQ(accepted.status, HttpGetStatus::Ok);
    EXPECT_EQ(accepted.httpCode, 200);
    EXPECT_FALSE(accepted.body.empty());
}

TEST_F(InternetTest, AResetConnectionKeepsWhatArrivedAndLeavesNoFile)
{
    HttpTestServer::Route reset;
    reset.body = std::string(20000, 'r');
    reset.sendBytes = 5000;
    reset.resetAfter = true;
    server.SetRoute("/reset", reset);

    const HttpGetResult r = HttpGet(server.Url("/reset"));
    EXPECT_EQ(r.status, HttpGetStatus::Failed);
    // A reset may discard bytes that were received but not yet read, so only the upper bound is
    // certain.
    EXPECT_LE(r.body.size(), 5000u); // what arrived before the reset, at most
    // Compares with a string of the same length, so whatever arrived must be unaltered.
    EXPECT_EQ(r.body, std::string(r.body.size(), 'r'));

    TempHome::WriteFile(home.Path("out/old.bin"), "previous");
    EXPECT_EQ(URLDownloadToFile(Url("/reset"), Target("old.bin")), INET_E_DOWNLOAD_FAILURE);
    EXPECT_EQ(TempHome::ReadFile(home.Path("out/old.bin")), "previous");
    CString cached;
    EXPECT_EQ(URLDownloadToCacheFile(Url("/reset"), cached), INET_E_DOWNLOAD_FAILURE);
    // A failed download must not leave an index entry pointing to a file that was never completed.
    EXPECT_FALSE(GetUrlCacheEntry(Url("/reset"), cached));
    EXPECT_EQ(FilesIn(home.Path("out")), std::vector<std::string> {"old.bin"});
}

TEST_F(InternetTest, AServerThatStallsMidBodyRunsIntoTheTimeLimitWithWhatArrived)
{
    HttpTestServer::Route half;
    half.body = "http://game.example/play?session=42";
    half.sendBytes = 19;
    half.stallAfter = true;
    server.SetRoute("/half", half);
    HttpGetOptions quick;
    quick.timeoutMs = 300;
    const auto start = Clock::now();
    const HttpGetResult r = HttpGet(server.Url("/half"), quick);
    EXPECT_EQ(r.status, HttpGetStatus::TimedOut);
    // The part that arrived looks like a complete address, so the status has to be checked before
    // the body is used.
    EXPECT_EQ(r.body, "http://game.example");
    EXPECT_LT(MsSince(start), 3000);
}

TEST_F(InternetTest, ADownloadOverItsSizeCapFailsAndLeavesNothing)
{
    // 4096 bytes against a cap of 4000, once with the length announced and once without.
    server.ServeGenerated("/announced", 4096);
    HttpTestServer::Route unannounced;
    unannounced.generatedBytes = 4096;
    unannounced.noContentLength = true;
    server.SetRoute("/unannounced", unannounced);
    server.ServeGenerated("/fits", 4000);

    for (const char* path : {"/announced", "/unannounced"}) {
        // The empty braces pass no cancel check; the last argument is the size cap in bytes.
        EXPECT_EQ(URLDownloadToFile(Url(path), Target("p.bin"), {}, 4000), INET_E_DOWNLOAD_FAILURE) << path;
        CString cached;
        EXPECT_EQ(URLDownloadToCacheFile(Url(path), cached, {}, 4000), INET_E_DOWNLOAD_FAILURE) << path;
        EXPECT_FALSE(GetUrlCacheEntry(Url(path), cached)) << path;
        EXPECT_TRUE(FilesIn(home.Path("out")).empty()) << path;
        // Only the index may stand in the cache folder, never a part of a body.
        for (const std::string& name : FilesIn(WideToUtf8(DownloadCacheFolder())))
            EXPECT_EQ(name, "index") << path;
    }
    // A body of exactly the cap is whole.
    ASSERT_EQ(URLDownloadToFile(Url("/fits"), Target("fits.bin"), {}, 4000), S_OK);
    const std::string body = TempHome::ReadFile(home.Path("out/fits.bin")).value_or("");
    ASSERT_EQ(body.size(), 4000u);
    // Checks the last byte by its position, so a body of the right length but shifted content
    // would fail.
    EXPECT_EQ(body[3999], HttpTestServer::PatternByte(3999));
}

namespace {

// Sets an environment variable for one test, as a desktop session would have it.
class ScopedEnv {
public:
    // Keeps only the pointer to the name, so it has to outlive the object; the string literals
    // used here do.
    ScopedEnv(const char* name, const std::string& value) : m_name(name)
    {
        // The old value is copied before setenv, which may invalidate the pointer from getenv.
        if (const char* old = std::getenv(name)) m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        // A variable that was not set is removed again, not set to an empty text, because the two
        // can mean different things to a reader.
        if (m_old) ::setenv(m_name, m_old->c_str(), 1);
        else ::unsetenv(m_name);
    }

private:
    const char* m_name;
    // Empty when the variable did not exist before.
    std::optional<std::string> m_old;
};

} // namespace

TEST_F(InternetTest, TransfersGoThroughTheDesktopsProxy)
{
    // The proxy is the test's own server; the address's host does not exist
    // (.test is reserved), so only a request sent through the proxy succeeds.
    HttpTestServer proxy;
    proxy.Serve("/version.xml", "<CLIENT version=\"1.0.0.2\"/>");
    // Declared after the proxy, so the variables are restored before the proxy server goes away.
    const ScopedEnv http("http_proxy", "http://127.0.0.1:" + std::to_string(proxy.Port()));
    const ScopedEnv https("https_proxy", "http://127.0.0.1:" + std::to_string(proxy.Port()));
    const std::string address = "http://update.orvessa.test/version.xml";

    const HttpGetResult got = HttpGet(address);
    EXPECT_EQ(got.status, HttpGetStatus::Ok);
    EXPECT_EQ(got.body, "<CLIENT version=\"1.0.0.2\"/>");
    ASSERT_EQ(URLDownloadToFile(Utf8ToWide(address), Target("v.xml")), S_OK);
    EXPECT_EQ(TempHome::ReadFile(home.Path("out/v.xml")), "<CLIENT version=\"1.0.0.2\"/>");
    CString cached;
    EXPECT_EQ(URLDownloadToCacheFile(Utf8ToWide(address), cached), S_OK);
    // One request each for the memory, file and cache call, so none of them went past the proxy or
    // was answered from the cache.
    EXPECT_EQ(proxy.RequestCount("/version.xml"), 3);
    // The proxy sees the host of the requested address, not its own.
    for (const std::string& host : proxy.Hosts()) EXPECT_EQ(host, "update.orvessa.test");

    // HTTPS asks the proxy for a tunnel (which this one refuses), and the
    // loopback servers named in no_proxy are reached directly.
    const std::size_t before = proxy.Hosts().size();
    const HttpGetResult tunnel = HttpGet("https://update.orvessa.test/version.xml");
    EXPECT_NE(tunnel.httpCode, 200);
    // The tunnel request reached the proxy, so HTTPS did not try the host directly.
    ASSERT_EQ(proxy.Hosts().size(), before + 1);
    EXPECT_EQ(proxy.Hosts().back(), "update.orvessa.test");
    server.Serve("/direct", "direct");
    EXPECT_EQ(HttpGet(server.Url("/direct")).body, "direct");
    EXPECT_EQ(server.RequestCount("/direct"), 1);
}

TEST_F(InternetTest, ABodyAnnouncedTooLargeEndsTheTransferWithoutReadingIt)
{
    // The server announces more than the cap, sends a little and then goes
    // silent: the transfer ends on the announcement, with nothing waited for.
    HttpTestServer::Route announced;
    announced.body = std::string(200000, 'x');
    // 10 of 200000 bytes are sent before the silence, so the size can be known only from the
    // announcement.
    announced.sendBytes = 10;
    announced.stallAfter = true;
    server.SetRoute("/announced", announced);
    HttpGetOptions options;
    // With 60 seconds allowed, a client that waited for the body would end in TimedOut instead of
    // TooLarge.
    options.timeoutMs = 60000;
    EXPECT_EQ(HttpGet(server.Url("/announced"), options).status, HttpGetStatus::TooLarge);
    SetDownloadLimitsForTesting(DownloadLimits{2000, 1, 60});
    // The file download has its own cap, here 1000 bytes, and must leave no file when it stops at
    // the announcement.
    EXPECT_EQ(URLDownloadToFile(Url("/announced"), Target("a.bin"), {}, 1000), INET_E_DOWNLOAD_FAILURE);
    EXPECT_FALSE(fs::exists(home.Path("out/a.bin")));
}
