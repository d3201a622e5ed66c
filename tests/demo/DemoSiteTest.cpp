#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "demo/DemoSite.h"
#include "demo/HttpServer.h"
#include "demo/Md5.h"
#include "tests/demo/DemoTestSupport.h"

using namespace orv::demo;
using namespace orv::demo::test;

namespace {

// Signs the requests in the tests and is also searched for in the log, so it must be a text that
// no log line contains by chance.
constexpr const char* kKey = "TestKey123";
// The site's time in seconds at the start of a test. Expected addresses and signatures are built
// from it, so they don't depend on when the tests run.
constexpr std::int64_t kNow = 1797800000;

// Owns the site, the server and the log for one test. The server's callbacks use all three through
// the fixture, so TearDown has to stop the server while the members still exist: m_log and
// m_logMutex are declared after m_server and would be destroyed before it.
class DemoSiteTest : public ::testing::Test {
protected:
    // Returns void because gtest's ASSERT macros need that, so the port and the base address are
    // handed over as members.
    void StartSite(DemoSiteOptions options = {}, HttpServer::Limits limits = {})
    {
        // A test that wants an empty key can't use StartSite, as it would get kKey here; such
        // cases build their own DemoSite.
        if (options.m_key.empty())
            options.m_key = kKey;
        // The site asks for the time through this function, so a test that adds to m_now moves the
        // site's clock at once.
        options.m_clock = [this] { return m_now.load(); };
        m_site = std::make_unique<DemoSite>(std::move(options));
        m_server = std::make_unique<HttpServer>(
            [this](const HttpRequest& request) { return m_site->Handle(request); },
            [this](const std::string& line) {
                std::lock_guard lock(m_logMutex);
                m_log += line + "\n";
            },
            limits);
        std::string error;
        // The order matters: port 0 lets the system choose, so the real port is known only after
        // Listen. Prepare needs that port for the absolute addresses the site hands out, and Start
        // comes last so that no request meets an unprepared site.
        ASSERT_TRUE(m_server->Listen(0, &error)) << error;
        ASSERT_TRUE(m_site->Prepare(m_server->Port(), &error)) << error;
        ASSERT_TRUE(m_server->Start());
        m_port = m_server->Port();
        m_base = "http://127.0.0.1:" + std::to_string(m_port);
    }

    void TearDown() override
    {
        // Requests that the site holds back are let go before the server stops. Either pointer is
        // null when a test ended before StartSite or never called it. Both calls may be repeats,
        // since some tests release or stop by themselves.
        if (m_site)
            m_site->Release();
        if (m_server)
            m_server->Stop();
    }

    // A line is logged once its answer has gone out, so wait for it a little.
    bool LogHas(const std::string& text)
    {
        // Up to 200 looks with 10 ms between them, so a missing text costs about two seconds. The
        // lock is dropped before each sleep, or the server could not add the awaited line.
        for (int i = 0; i < 200; ++i) {
            {
                std::lock_guard lock(m_logMutex);
                if (m_log.find(text) != std::string::npos)
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    std::string Log()
    {
        // Hands out a copy made under the lock, so a test can search it while the server goes on
        // logging.
        std::lock_guard lock(m_logMutex);
        return m_log;
    }

    // Puts the user in as it is, without percent-encoding. Names with special characters need a
    // target written out by hand, as in SignedAddressCarriesTheAccountSafelyEncoded.
    std::string UserInfoQuery(const std::string& user, std::int64_t time, const std::string& sign, int reload = 0)
    {
        return "/api/userinfo?user=" + user + "&reload=" + std::to_string(reload) + "&time=" + std::to_string(time) +
               "&sign=" + sign;
    }

    // Atomic because the site's clock reads it while serving and the test thread changes it.
    std::atomic<std::int64_t> m_now { kNow };
    std::unique_ptr<DemoSite> m_site;
    std::unique_ptr<HttpServer> m_server;
    std::uint16_t m_port { 0 };
    // Has no slash at the end, so expected addresses are formed by adding a path that starts with
    // one.
    std::string m_base;
    std::mutex m_logMutex;
    std::string m_log;
};

}

TEST_F(DemoSiteTest, EveryPageAnswersWithItsContent)
{
    StartSite();
    struct Case { const char* path; const char* type; std::vector<std::string> markers; };
    const Case cases[] = {
        { "/login/", "text/html", { "<title>Orvessa · Đăng nhập</title>", "Tài khoản", "Mật khẩu", "name=\"acc\"",
                                    "name=\"pw\"", "action=\"/login/\"", "href=\"app://minimize|\"",
                                    "href=\"app://exitgame|\"", "data-page=\"login\"" } },
        { "/user/play/", "text/html", { "<canvas id=\"game\">", "data-server=\"S1 - Orvessa\"", "/static/game.js",
                                        "src=\"/static/keys.js\" data-page=\"game\"" } },
        { "/", "text/html", { "<title>Trang chủ · Orvessa</title>", "href=\"/pay/\"", "class=\"active\" href=\"/\"" } },
        { "/pay/", "text/html", { "<title>Nạp · Orvessa</title>", "Kim Cương", "class=\"active\" href=\"/pay/\"" } },
        { "/forum/", "text/html", { "<title>Diễn Đàn · Orvessa</title>", "Chuyên mục" } },
        { "/support/", "text/html", { "<title>Hỗ trợ · Orvessa</title>", "Câu hỏi thường gặp" } },
        { "/static/game.js", "text/javascript", { "window.external", "'getGsName'", "'getNewMsg'", "requestAnimationFrame" } },
        { "/static/keys.js", "text/javascript", { "document.hasFocus()", "'/bench/loaded?page=' + page + '-keys'" } },
        { "/static/login.css", "text/css", { ".box" } },
        { "/static/site.css", "text/css", { ".hero" } },
        { "/static/art.svg", "image/svg+xml", { "<svg" } },
        { "/static/icon.svg", "image/svg+xml", { "<svg" } },
    };
    for (const auto& c : cases) {
        const HttpReply reply = Get(m_port, c.path);
        ASSERT_EQ(reply.m_status, 200) << c.path;
        EXPECT_EQ(reply.m_headers.at("content-type").rfind(c.type, 0), 0u) << c.path;
        for (const auto& marker : c.markers)
            EXPECT_NE(reply.m_body.find(marker), std::string::npos) << c.path << " lacks " << marker;
        EXPECT_EQ(reply.m_body.find("{{"), std::string::npos) << c.path << " has an unfilled placeholder";
    }
    EXPECT_TRUE(LogHas("GET /support/ 200"));
}

TEST_F(DemoSiteTest, SigningInOffersBothRoadsToTheGame)
{
    StartSite();
    const HttpReply reply = Post(m_port, "/login/", "acc=Minh&pw=demo");
    ASSERT_EQ(reply.m_status, 200);
    // The address stands inside an HTML attribute, so its & is written as &amp; in the page
    // source. A browser turns it back before following the link.
    const std::string game = m_base + "/user/play/?acc=Minh&amp;server=S1";
    EXPECT_NE(reply.m_body.find("data-href=\"" + game + "\""), std::string::npos);
    EXPECT_NE(reply.m_body.find("href=\"app://loadgame|" + game + "\""), std::string::npos);
    EXPECT_NE(reply.m_body.find("window.top.location.href"), std::string::npos);
    EXPECT_NE(reply.m_body.find("Xin chào, Minh!"), std::string::npos);
    EXPECT_NE(reply.m_body.find("href=\"app://exitgame|\""), std::string::npos);
    EXPECT_TRUE(LogHas("POST /login/ 200 (signed in acc=Minh)"));
}

TEST_F(DemoSiteTest, AccountNamesCannotBreakOutOfThePageOrTheAddress)
{
    StartSite();
    // "<b>&server=S9" typed as the account name, form-encoded.
    const HttpReply reply = Post(m_port, "/login/", "acc=%3Cb%3E%26server%3DS9+Nguy%E1%BB%85n&pw=x");
    ASSERT_EQ(reply.m_status, 200);
    // The name is decoded first (+ becomes a space, %3C becomes <) and then encoded again for each
    // place: HTML escapes in the greeting, percent-encoding in the address.
    EXPECT_NE(reply.m_body.find("Xin chào, &lt;b&gt;&amp;server=S9 Nguyễn!"), std::string::npos);
    // The typed & must come back as %26, so that server=S9 stays part of the name and server=S1 is
    // the only server field. The closing quote proves nothing follows it.
    EXPECT_NE(reply.m_body.find("/user/play/?acc=%3Cb%3E%26server%3DS9%20Nguy%E1%BB%85n&amp;server=S1\""),
              std::string::npos);
    EXPECT_EQ(reply.m_body.find("<b>&server"), std::string::npos);
    EXPECT_EQ(reply.m_body.find("acc=<"), std::string::npos);
}

TEST_F(DemoSiteTest, ASilentSigningEndpointHoldsTheRequestWhileTheRestOfTheSiteAnswers)
{
    DemoSiteOptions options;
    options.m_silentUserInfo = true;
    StartSite(std::move(options));
    // The signature is correct, so the silence can't be mistaken for a refusal.
    const std::string good = Md5Hex("demo" + std::to_string(kNow) + kKey);
    // Get blocks until the answer comes, so the held request needs its own thread. The future also
    // waits in its destructor, which runs before TearDown, so the request must be released within
    // the test body.
    auto held = std::async(std::launch::async, [&] { return Get(m_port, UserInfoQuery("demo", kNow, good)); });
    EXPECT_EQ(Get(m_port, "/login/").m_status, 200);
    // Still no answer 200 ms after the login page was served, so the request is held and not just
    // slow to start.
    EXPECT_EQ(held.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    // Let go (as the program does before it stops): an error, never an address.
    m_site->Release();
    m_server->ReleaseHeld();
    const HttpReply reply = held.get();
    EXPECT_EQ(reply.m_status, 503);
    EXPECT_EQ(reply.m_body.find("/user/play/"), std::string::npos);
}

TEST_F(DemoSiteTest, SigningInNeedsBothFields)
{
    StartSite();
    struct Case { const char* form; const char* error; };
    // A missing field counts like an empty one, and +++ decodes to three spaces, which is no name
    // either. The invalid names are a line break (%0A), a byte that is not UTF-8 (%FF) and one
    // that is too long.
    const Case cases[] = {
        { "acc=&pw=demo", "Vui lòng nhập tài khoản và mật khẩu." },
        { "acc=Minh&pw=", "Vui lòng nhập tài khoản và mật khẩu." },
        { "acc=+++&pw=demo", "Vui lòng nhập tài khoản và mật khẩu." },
        { "pw=demo", "Vui lòng nhập tài khoản và mật khẩu." },
        { "acc=a%0Ab&pw=demo", "Tên tài khoản không hợp lệ" },
        { "acc=%FF&pw=demo", "Tên tài khoản không hợp lệ" },
        { "acc=aaaaaaaaaaaaaaaaaaaaaaaaa&pw=demo", "Tên tài khoản không hợp lệ" },  // 25 letters
    };
    for (const auto& c : cases) {
        const HttpReply reply = Post(m_port, "/login/", c.form);
        // A refused sign-in is an ordinary page with status 200; only its text and the missing
        // game address tell it from a success.
        ASSERT_EQ(reply.m_status, 200) << c.form;
        EXPECT_NE(reply.m_body.find(c.error), std::string::npos) << c.form;
        EXPECT_EQ(reply.m_body.find("user/play/"), std::string::npos) << c.form;
        EXPECT_NE(reply.m_body.find("name=\"pw\""), std::string::npos) << c.form;  // the form again
    }
    // The name is kept for a second try when only the password was missing.
    EXPECT_NE(Post(m_port, "/login/", "acc=Minh&pw=").m_body.find("value=\"Minh\""), std::string::npos);
}

TEST_F(DemoSiteTest, SignedAddressIsGivenOnlyForAFreshCorrectSignature)
{
    StartSite();
    // The signature is the MD5 in hex of user, time and key joined without separators, here of
    // "demo1797800000TestKey123".
    const std::string good = Md5Hex("demo" + std::to_string(kNow) + kKey);
    const HttpReply accepted = Get(m_port, UserInfoQuery("demo", kNow, good));
    ASSERT_EQ(accepted.m_status, 200);
    EXPECT_EQ(accepted.m_headers.at("content-type").rfind("text/plain", 0), 0u);
    EXPECT_EQ(accepted.m_body, m_base + "/user/play/?acc=demo&server=S1&t=" + std::to_string(kNow));
    EXPECT_TRUE(LogHas("GET /api/userinfo 200 (user=demo reload=0 signature accepted)"));

    // Within the window on either side of the server's clock.
    for (std::int64_t skew : { -300, 300 }) {
        const std::int64_t time = kNow + skew;
        const HttpReply reply = Get(m_port, UserInfoQuery("demo", time, Md5Hex("demo" + std::to_string(time) + kKey), 1));
        EXPECT_EQ(reply.m_body, m_base + "/user/play/?acc=demo&server=S1&t=" + std::to_string(time)) << skew;
    }

    struct Case { std::string target; const char* reason; };
    // One second outside the window on each side. Both are signed correctly for their own time, so
    // age is the only ground for refusal.
    const std::string signedLate = Md5Hex("demo" + std::to_string(kNow - 301) + kKey);
    const std::string signedEarly = Md5Hex("demo" + std::to_string(kNow + 301) + kKey);
    // Each entry departs from a good request in one respect, apart from the bare address at the
    // end. kNow + 1 is well within the window, so it fails by its signature alone. The time
    // "01797800000" has the same value as kNow but is refused for its leading zero, before it
    // could count as a wrong signature.
    const Case refused[] = {
        { UserInfoQuery("demo", kNow, Md5Hex("demo" + std::to_string(kNow) + "OtherKey")), "wrong signature" },
        { UserInfoQuery("demo", kNow, std::string(32, '0')), "wrong signature" },
        { UserInfoQuery("demo2", kNow, good), "wrong signature" },
        { UserInfoQuery("demo", kNow + 1, good), "wrong signature" },
        { UserInfoQuery("demo", kNow, good.substr(0, 31)), "wrong signature" },
        { UserInfoQuery("demo", kNow - 301, signedLate), "expired" },
        { UserInfoQuery("demo", kNow + 301, signedEarly), "expired" },
        { "/api/userinfo?user=demo&reload=0&time=0" + std::to_string(kNow) + "&sign=" + good, "malformed time" },
        { "/api/userinfo?user=demo&reload=0&time=abc&sign=" + good, "missing or malformed field" },
        { "/api/userinfo?user=&reload=0&time=" + std::to_string(kNow) + "&sign=" + good, "missing or malformed field" },
        { "/api/userinfo?user=demo&reload=0&time=" + std::to_string(kNow), "missing or malformed field" },
        { "/api/userinfo", "missing or malformed field" },
    };
    for (const auto& c : refused) {
        const HttpReply reply = Get(m_port, c.target);
        // The client gets 200 and an empty body whatever the reason was. The reason stands only in
        // the log, so the log is what tells the cases apart.
        EXPECT_EQ(reply.m_status, 200) << c.target;
        EXPECT_EQ(reply.m_body, "") << c.target;
        EXPECT_TRUE(LogHas(std::string("refused: ") + c.reason)) << c.target;
    }
    EXPECT_EQ(Log().find(kKey), std::string::npos) << "the key must never be logged";
    EXPECT_EQ(Log().find(good), std::string::npos) << "nor the signatures";
}

TEST_F(DemoSiteTest, SignedAddressCarriesTheAccountSafelyEncoded)
{
    StartSite();
    const std::string user = "Nguyễn&server=S9";
    // The signature covers the decoded name in UTF-8, not the percent-encoded form in the request.
    // The site has to decode before it checks and encode again for the address.
    const std::string sign = Md5Hex(user + std::to_string(kNow) + kKey);
    const HttpReply reply = Get(m_port, "/api/userinfo?user=Nguy%E1%BB%85n%26server%3DS9&reload=1&time=" +
                                            std::to_string(kNow) + "&sign=" + sign);
    EXPECT_EQ(reply.m_body,
              m_base + "/user/play/?acc=Nguy%E1%BB%85n%26server%3DS9&server=S1&t=" + std::to_string(kNow));
}

TEST_F(DemoSiteTest, GamePageCountsReloadsWithFreshSignedAddresses)
{
    StartSite();
    // Each call is a new request, so the count between them is kept by the site, by account.
    auto play = [&](const std::string& query) { return Get(m_port, "/user/play/?" + query).m_body; };
    const std::string t = std::to_string(kNow);

    // Without a t the page counts as opened by an unsigned address.
    EXPECT_NE(play("acc=Minh&server=S1").find("data-signed=\"0\""), std::string::npos);
    EXPECT_NE(play("acc=Minh&server=S1&t=" + t).find("data-signed=\"1\" data-reloads=\"0\""), std::string::npos);
    // The same address again (F5) is no new signed address.
    EXPECT_NE(play("acc=Minh&server=S1&t=" + t).find("data-reloads=\"0\""), std::string::npos);
    // The clock moves along with the signed times, so each new t equals the site's present time.
    // The count goes 0 at kNow, still 0 when that t is repeated, 1 at kNow + 40 and 2 at kNow +
    // 80.
    m_now += 40;
    EXPECT_NE(play("acc=Minh&server=S1&t=" + std::to_string(kNow + 40)).find("data-reloads=\"1\""), std::string::npos);
    m_now += 40;
    EXPECT_NE(play("acc=Minh&server=S1&t=" + std::to_string(kNow + 80)).find("data-reloads=\"2\""), std::string::npos);
    // Other accounts count on their own; stale times are not fresh.
    EXPECT_NE(play("acc=Lan&server=S1&t=" + std::to_string(kNow + 80)).find("data-reloads=\"0\""), std::string::npos);
    // By now the clock stands at kNow + 80, so this time is 1080 seconds old.
    EXPECT_NE(play("acc=Minh&server=S1&t=" + std::to_string(kNow - 1000)).find("data-signed=\"0\""), std::string::npos);

    // The name reaches a data attribute, where unescaped markup would end up in the page.
    const std::string page = play("acc=%3Cscript%3E&t=" + std::to_string(kNow + 80));
    EXPECT_NE(page.find("data-acc=\"&lt;script&gt;\""), std::string::npos);
}

TEST_F(DemoSiteTest, PagesReportTheirLoadEventWithTheServersReceiveTime)
{
    StartSite();
    const std::string login = Get(m_port, "/login/").m_body;
    EXPECT_NE(login.find("'/bench/loaded?page=' + page + '&t='"), std::string::npos);
    EXPECT_NE(login.find("benchBeacon('login')"), std::string::npos);
    EXPECT_EQ(login.find("user/play/"), std::string::npos);
    const std::string autoplay = Get(m_port, "/login/?bench_autoplay=1").m_body;
    // The beacon has to go out before the page navigates away. If the beacon were missing, find
    // would give npos, the largest value, and the comparison would fail; a missing address would
    // let it pass, so the next check looks for that.
    EXPECT_LT(autoplay.find("benchBeacon('leave')"), autoplay.find("location.href = '/user/play/?acc=bench&server=S1'"));
    EXPECT_NE(autoplay.find("location.href = '/user/play/?acc=bench&server=S1'"), std::string::npos);
    EXPECT_NE(Get(m_port, "/user/play/?acc=Minh").m_body.find("/bench/loaded?page=game&t="), std::string::npos);

    // The receive time is taken from the real clock in milliseconds and not from m_now, so the
    // test brackets it with its own readings before and after the request.
    auto nowMs = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::system_clock::now().time_since_epoch()).count();
    };
    const std::int64_t before = nowMs();
    EXPECT_EQ(Post(m_port, "/bench/loaded?page=login&t=1797800000123&o=1797799999900", "").m_status, 204);
    const std::int64_t after = nowMs();
    // Waiting for the line first makes sure that the copy of the log taken next contains it.
    ASSERT_TRUE(LogHas("POST /bench/loaded 204 (bench page=login received="));
    const std::string log = Log();
    // 9 is the length of "received=". The number runs from there to the next space.
    const auto at = log.find("received=") + 9;
    const std::int64_t received = std::stoll(log.substr(at, log.find(' ', at) - at));
    EXPECT_GE(received, before);
    EXPECT_LE(received, after);
    EXPECT_NE(log.find(" t=1797800000123 o=1797799999900)"), std::string::npos);

    // The image fallback uses GET; a name that is not plain is not logged as sent.
    EXPECT_EQ(Get(m_port, "/bench/loaded?page=%0Aevil%20line&t=x").m_status, 204);
    // The decoded name starts with a line break, which would begin a log line of its own. A
    // question mark stands in for it, as it does for a t that is no number and for an o that was
    // not sent.
    EXPECT_TRUE(LogHas("(bench page=? received="));
    EXPECT_TRUE(LogHas(" t=? o=?)"));
    EXPECT_EQ(Log().find("evil"), std::string::npos);
    EXPECT_EQ(Send(m_port, "PUT /bench/loaded HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n").m_status, 405);
}

TEST_F(DemoSiteTest, ABenchmarkChoosesTheSceneTheAutoplayLoginGoesTo)
{
    StartSite();
    // The choice is kept by the site across requests and connections: set once here, it shapes
    // each later autoplay login until another valid choice replaces it.
    EXPECT_EQ(Get(m_port, "/bench/game?scene=canvas&sprites=500").m_status, 204);
    const std::string login = Get(m_port, "/login/?bench_autoplay=1").m_body;
    EXPECT_NE(login.find("location.href = '/user/play/scene/?kind=canvas&sprites=500'"), std::string::npos);
    // The scene is a game page to the client (its address holds the game check).
    const std::string scene = Get(m_port, "/user/play/scene/?kind=canvas&sprites=500").m_body;
    EXPECT_NE(scene.find("data-kind=\"canvas\" data-sprites=\"500\""), std::string::npos);
    EXPECT_EQ(scene.find("three.min.js"), std::string::npos);
    // <b> is no number, so the page falls back to 3000 sprites and the text does not appear in the
    // attribute. Only the webgl scene loads the three.js script.
    const std::string webgl = Get(m_port, "/user/play/scene/?kind=webgl&sprites=%3Cb%3E").m_body;
    EXPECT_NE(webgl.find("data-kind=\"webgl\" data-sprites=\"3000\""), std::string::npos);
    EXPECT_NE(webgl.find("<script src=\"/bench/three.min.js\"></script>"), std::string::npos);

    // A choice the scene cannot take leaves the last one; none goes back to the game page.
    for (const char* bad : { "/bench/game?scene=svg&sprites=10", "/bench/game?scene=webgl&sprites=0",
                             "/bench/game?scene=webgl&sprites=50001", "/bench/game?scene=webgl" })
        EXPECT_EQ(Get(m_port, bad).m_status, 400) << bad;
    // Still canvas with 500, the choice made before the four refused ones.
    EXPECT_NE(Get(m_port, "/login/?bench_autoplay=1").m_body.find("/user/play/scene/?kind=canvas&sprites=500'"),
              std::string::npos);
    EXPECT_EQ(Get(m_port, "/bench/game").m_status, 204);
    EXPECT_NE(Get(m_port, "/login/?bench_autoplay=1").m_body.find("location.href = '/user/play/?acc=bench&server=S1'"),
              std::string::npos);

    // The scene's frame reports are logged with their count, span and size.
    EXPECT_EQ(Post(m_port, "/bench/loaded?page=fps&frames=118&ms=2003&w=1916&h=1046", "").m_status, 204);
    EXPECT_TRUE(LogHas("(bench page=fps received="));
    EXPECT_TRUE(LogHas(" t=? o=? frames=118 ms=2003 size=1916x1046)"));
}

TEST_F(DemoSiteTest, OnlyTheSitesOwnAddressesAreServed)
{
    StartSite();
    struct Case { const char* target; int status; };
    // Addresses are matched exactly: another case, a doubled slash or a bare file name finds
    // nothing, and %2e is a dot in encoded form.
    const Case cases[] = {
        { "/../etc/passwd", 404 },          { "/%2e%2e/%2e%2e/etc/passwd", 404 },
        { "/static/%2e%2e/site.css", 404 }, { "/static/site.css/..", 404 },        { "/static/", 404 },
        { "/static/../../demo/keys/demo.key", 404 }, { "/login.html", 404 },      { "/site.css", 404 },
        { "/update/", 404 },                { "/update/../keys/demo.key", 404 },   { "/LOGIN/", 404 },
        { "//login/", 404 },                { "/login/%00", 400 },  // libsoup refuses a NUL
    };
    for (const auto& c : cases) {
        const HttpReply reply = Get(m_port, c.target);
        EXPECT_EQ(reply.m_status, c.status) << c.target;
        EXPECT_EQ(reply.m_body.find("<html"), std::string::npos) << c.target;
    }
    // libsoup resolves dot segments before the site sees the path, as a
    // browser does: what is served is still a page of the table.
    const HttpReply resolved = Get(m_port, "/static/../static/site.css");
    EXPECT_EQ(resolved.m_status, 200);
    EXPECT_EQ(resolved.m_body, Get(m_port, "/static/site.css").m_body);
    // The address without its last slash is redirected, and the query must survive or the account
    // name would be lost.
    const HttpReply redirect = Get(m_port, "/user/play?acc=Minh");
    EXPECT_EQ(redirect.m_status, 301);
    EXPECT_EQ(redirect.m_headers.at("location"), "/user/play/?acc=Minh");
}

TEST_F(DemoSiteTest, MethodsOtherThanTheirsAreRefused)
{
    StartSite();
    const HttpReply postPage = Post(m_port, "/user/play/", "x=1");
    EXPECT_EQ(postPage.m_status, 405);
    EXPECT_EQ(postPage.m_headers.at("allow"), "GET, HEAD");
    EXPECT_EQ(Send(m_port, "DELETE /login/ HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n").m_status, 405);
    // An unknown address gives 404 for any method tried here, so the address is looked up before
    // the method is judged.
    EXPECT_EQ(Send(m_port, "PUT /nowhere HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n").m_status, 404);

    const auto head = ParseReplies(Exchange(m_port, "HEAD /login/ HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
    ASSERT_EQ(head.size(), 1u);
    EXPECT_EQ(head[0].m_status, 200);
    // HEAD announces the length that the page would have, though no body follows.
    EXPECT_NE(head[0].m_headers.at("content-length"), "0");
}

TEST_F(DemoSiteTest, MalformedAndOversizedRequestsAreRefused)
{
    StartSite();
    // status 0: the connection ends without an answer. libsoup resets an
    // endless head, and the site cuts a connection that announces a body
    // beyond the limit rather than read it. Refusals of libsoup's own parser
    // carry no "Connection: close".
    struct Case { std::string request; int status; bool saysClose; };
    const Case cases[] = {
        { "GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(16 * 1024, 'a') + "\r\n\r\n", 431, true },
        { "GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(64 * 1024, 'a'), 0, false },  // never ends
        { "GET /" + std::string(20 * 1024, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n", 414, true },
        { "GET /" + std::string(3000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n", 414, true },
        { "POST /login/ HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000\r\n\r\n", 0, false },
        { "POST /login/ HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 501, true },
        { "GET http://elsewhere/login/ HTTP/1.1\r\nHost: x\r\n\r\n", 400, true },  // not a proxy
        { "HELLO\r\n\r\n", 400, false },
        { "GET / HTTP/1.1\r\n\r\n", 400, false },
    };
    for (const auto& c : cases) {
        const HttpReply reply = Send(m_port, c.request);
        EXPECT_EQ(reply.m_status, c.status) << c.request.substr(0, 60);
        if (c.saysClose) {
            // at() throws for a header that is not there, so count is asked first and a missing
            // header compares as an empty text.
            EXPECT_EQ(reply.m_headers.count("connection") ? reply.m_headers.at("connection") : "", "close")
                << c.request.substr(0, 60);
        }
    }
    EXPECT_TRUE(LogHas("- 431 header too large"));
    // The client saw only a closed connection for the announced body of 1000000 bytes; the log
    // still names the reason as 413.
    EXPECT_TRUE(LogHas("POST /login/ 413"));
    // None of them reached the pages.
    EXPECT_EQ(Log().find(" 200"), std::string::npos) << Log();
    // The server is still there.
    EXPECT_EQ(Get(m_port, "/login/").m_status, 200);
}

TEST_F(DemoSiteTest, ConnectionsStayOpenBetweenRequests)
{
    StartSite();
    const std::string form = "acc=Lan&pw=demo";
    // Three requests travel over one connection. Content-Length has to match the form exactly (15
    // bytes), or the start of the next request would be taken for body. Only the last asks to
    // close, which ends the exchange.
    const std::string raw = Exchange(m_port,
        "GET /login/ HTTP/1.1\r\nHost: x\r\n\r\n"
        "POST /login/ HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(form.size()) + "\r\n\r\n" + form +
        "GET /update/version.xml HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    const auto replies = ParseReplies(raw);
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(replies[0].m_headers.at("connection"), "keep-alive");
    EXPECT_NE(replies[1].m_body.find("Xin chào, Lan!"), std::string::npos);
    EXPECT_NE(replies[2].m_body.find("<CLIENT version="), std::string::npos);
    EXPECT_EQ(replies[2].m_headers.at("connection"), "close");
}

TEST_F(DemoSiteTest, AConnectionServesABoundedNumberOfRequests)
{
    HttpServer::Limits limits;
    limits.m_maxRequestsPerConnection = 2;
    StartSite({}, limits);
    const std::string get = "GET /update/version.xml HTTP/1.1\r\nHost: x\r\n\r\n";
    const auto replies = ParseReplies(Exchange(m_port, get + get + get));
    // Three requests are sent and two answered. The second answer already says close, so a client
    // knows that the third must go over a new connection.
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0].m_headers.at("connection"), "keep-alive");
    EXPECT_EQ(replies[1].m_headers.at("connection"), "close");
}

TEST_F(DemoSiteTest, ConnectionsBeyondTheLimitAreTurnedAway)
{
    HttpServer::Limits limits;
    limits.m_maxConnections = 2;
    StartSite({}, limits);
    // Two connections kept open after an answer each.
    std::vector<int> open;
    for (int i = 0; i < 2; ++i) {
        const int fd = Connect(m_port);
        ASSERT_GE(fd, 0);
        open.push_back(fd);
        const std::string get = "GET /update/version.xml HTTP/1.1\r\nHost: x\r\n\r\n";
        // MSG_NOSIGNAL makes a send to a closed connection fail with an error; otherwise SIGPIPE
        // would end the whole test program.
        ASSERT_EQ(send(fd, get.data(), get.size(), MSG_NOSIGNAL), ssize_t(get.size()));
        std::string answer;
        char chunk[4096];
        // Reading to the end of the body proves that the server has accepted and counted this
        // connection before the next one opens. The answer may arrive in pieces, so the search
        // runs over all that has come so far.
        while (answer.find("</UPDATE>") == std::string::npos) {
            // recv would block without limit on a silent server, so poll waits for data for at
            // most five seconds.
            pollfd pfd { fd, POLLIN, 0 };
            ASSERT_GT(poll(&pfd, 1, 5000), 0);
            const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
            ASSERT_GT(n, 0);
            answer.append(chunk, std::size_t(n));
        }
    }
    const HttpReply busy = Get(m_port, "/login/");
    EXPECT_EQ(busy.m_status, 503);
    EXPECT_EQ(busy.m_body.find("<html"), std::string::npos);
    EXPECT_TRUE(LogHas("- 503 too many connections"));

    // Once they have idled past their timeout, a new connection is served again.
    int status = 0;
    // The idle timeout is left at its default, so the test asks again every 20 ms, with at least
    // 15 seconds of sleep in all before it gives up.
    for (int i = 0; i < 750 && status != 200; ++i) {
        status = Get(m_port, "/login/").m_status;
        if (status != 200)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(status, 200);
    // The test's own ends stay open until here, so the places were freed by the server and not by
    // the client hanging up.
    for (int fd : open)
        close(fd);
}

TEST_F(DemoSiteTest, ASlowPackageDoesNotHoldUpTheRestOfTheSite)
{
    DemoSiteOptions options;
    // Far longer than the head start of 200 ms below, so the login request falls well within the
    // delay.
    options.m_packageDelayMs = 3000;
    StartSite(std::move(options));
    auto package = std::async(std::launch::async, [&] { return Get(m_port, "/update/orvessa-update.sh"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // a head start for the package's request
    EXPECT_EQ(Get(m_port, "/login/").m_status, 200);
    const HttpReply reply = package.get();
    EXPECT_EQ(reply.m_status, 200);
    EXPECT_NE(reply.m_body.find("Orvessa demo update"), std::string::npos);
    // Lines are logged as answers go out, so the login page standing first shows that it was
    // served during the package's delay.
    EXPECT_LT(Log().find("GET /login/ 200"), Log().find("GET /update/orvessa-update.sh 200"));
}

TEST_F(DemoSiteTest, SilentConnectionsAreDropped)
{
    HttpServer::Limits limits;
    limits.m_firstRequestTimeoutMs = 200;
    limits.m_idleTimeoutMs = 200;
    StartSite({}, limits);
    const auto started = std::chrono::steady_clock::now();
    // The server must end this after about 200 ms. The 5000 given to Exchange is longer than the
    // three seconds allowed below, so the client's own limit can't pass for the server's.
    EXPECT_EQ(Exchange(m_port, "GET /login/ HTTP/1.1\r\nHost: x", 5000), "");  // the head never ends
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    EXPECT_EQ(Get(m_port, "/login/").m_status, 200);
}

TEST_F(DemoSiteTest, ARequestTrickledInSlowlyIsCutOff)
{
    HttpServer::Limits limits;
    limits.m_firstRequestTimeoutMs = 300;
    StartSite({}, limits);
    const int fd = Connect(m_port);
    ASSERT_GE(fd, 0);
    // 33 bytes at 100 ms each would take about 3.3 seconds, while the limit is 300 ms. The limit
    // has to cover the whole request: counted anew for each byte it would never run out.
    const std::string request = "GET /login/ HTTP/1.1\r\nHost: x\r\n\r\n";
    const auto started = std::chrono::steady_clock::now();
    std::size_t sent = 0;
    for (; sent < request.size(); ++sent) {  // one byte every 100 ms, each well within the read timeout
        if (send(fd, &request[sent], 1, MSG_NOSIGNAL) != 1)
            break;
        // Serves as the pause between bytes and as the lookout: a closed connection makes the
        // socket readable and ends the wait early.
        pollfd pfd { fd, POLLIN, 0 };
        if (poll(&pfd, 1, 100) > 0)
            break;  // answered or closed
    }
    char byte = 0;
    // recv gives 0 for an orderly close and -1 for a reset, and either will do. A 1 would mean
    // that an answer had begun.
    EXPECT_LE(recv(fd, &byte, 1, 0), 0) << "closed without an answer";
    EXPECT_LT(sent, request.size());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    close(fd);
}

TEST_F(DemoSiteTest, StopDoesNotWaitForIdleConnections)
{
    StartSite();  // keep-alive connections may idle for seconds
    std::string answer;
    // The request doesn't ask to close, so the connection stays open after its answer and Exchange
    // keeps waiting on it.
    std::thread idle([&] { answer = Exchange(m_port, "GET /login/ HTTP/1.1\r\nHost: x\r\n\r\n", 8000); });
    // Stop may only be timed once the request is answered and the connection is idle.
    ASSERT_TRUE(LogHas("GET /login/ 200"));
    const auto stopping = std::chrono::steady_clock::now();
    m_server->Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(2));
    // The thread writes answer, so it must have ended before the test reads it.
    idle.join();
    ASSERT_EQ(ParseReplies(answer).size(), 1u);
    EXPECT_EQ(ParseReplies(answer)[0].m_headers.at("connection"), "keep-alive");
}

TEST_F(DemoSiteTest, VersionFileAnnouncesTheChosenVersion)
{
    DemoSiteOptions options;
    options.m_updateVersion = "1.0.0.2";
    StartSite(options);
    // The query does not change which file is served.
    const HttpReply reply = Get(m_port, "/update/version.xml?1797800000");
    ASSERT_EQ(reply.m_status, 200);
    EXPECT_EQ(reply.m_body, "<?xml version=\"1.0\"?><UPDATE><CLIENT version=\"1.0.0.2\" url=\"" + m_base +
                                "/update/orvessa-update.sh\"/></UPDATE>");
    EXPECT_TRUE(LogHas("(version 1.0.0.2)"));
}

// Uses no fixture, because StartSite would replace an empty key. Prepare needs just a port number;
// no server listens here.
TEST(DemoSiteOptionsTest, UnusableOptionsAreRefusedAtStart)
{
    struct Case { const char* version; const char* key; const char* signKey; };
    // Each row spoils one option and leaves the rest usable, so a refusal can be traced to that
    // option.
    const Case cases[] = {
        { "1.0.0.2\"/><x", kKey, "" },  // the version lands in XML and in a script
        { "", kKey, "" },
        { "1.0.0.2", "", "" },
        { "1.0.0.2", kKey, "/nonexistent/demo.key" },
    };
    for (const auto& c : cases) {
        DemoSiteOptions options;
        options.m_updateVersion = c.version;
        options.m_key = c.key;
        options.m_signKeyFile = c.signKey;
        DemoSite site(options);
        std::string error;
        EXPECT_FALSE(site.Prepare(18473, &error)) << c.version << " " << c.key << " " << c.signKey;
        EXPECT_FALSE(error.empty());
    }
}

namespace {

bool HaveMinisign()
{
    // The path is fixed when the tests are built. CMake's find_program leaves a value ending in
    // NOTFOUND when it finds nothing.
    const std::string path = ORVESSA_DEMO_TEST_MINISIGN;
    return !path.empty() && path.find("NOTFOUND") == std::string::npos;
}

// Fetches the package and its signature and asks minisign whether they match.
ProcessResult VerifyWithMinisign(std::uint16_t port, const ScratchDir& dir)
{
    const HttpReply package = Get(port, "/update/orvessa-update.sh");
    const HttpReply signature = Get(port, "/update/orvessa-update.sh.minisig");
    // EXPECT is used since ASSERT can't stand in a function that returns a value. After a failed
    // fetch minisign still runs, on whatever body came back.
    EXPECT_EQ(package.m_status, 200);
    EXPECT_EQ(signature.m_status, 200);
    const std::string packagePath = dir.Write("orvessa-update.sh", package.m_body);
    const std::string signaturePath = dir.Write("orvessa-update.sh.minisig", signature.m_body);
    // -V verifies the file given with -m against the signature file given with -x, using the
    // public key file given with -p.
    return RunProcess({ ORVESSA_DEMO_TEST_MINISIGN, "-V", "-p", ORVESSA_DEMO_TEST_PUBLIC_KEY, "-m", packagePath, "-x",
                        signaturePath });
}

}

TEST_F(DemoSiteTest, UpdatePackageIsSignedWithTheDemoKey)
{
    // Checked before StartSite, so without minisign the test fails at once and TearDown finds
    // nothing to stop.
    ASSERT_TRUE(HaveMinisign()) << "minisign is needed (scripts/setup.sh installs it)";
    DemoSiteOptions options;
    options.m_updateVersion = "1.0.0.2";
    options.m_signKeyFile = ORVESSA_DEMO_TEST_SECRET_KEY;
    StartSite(options);
    ScratchDir dir;
    const ProcessResult verified = VerifyWithMinisign(m_port, dir);
    EXPECT_EQ(verified.m_exitCode, 0) << verified.m_output;
    // minisign's signature covers the trusted comment too, so the version in it is vouched for
    // along with the package.
    EXPECT_NE(verified.m_output.find("Trusted comment: version:1.0.0.2"), std::string::npos) << verified.m_output;

    // The package is a script that only leaves its mark in HOME.
    const ProcessResult ran = RunProcess({ "/bin/sh", dir.Path() + "/orvessa-update.sh" }, { "HOME=" + dir.Path() });
    EXPECT_EQ(ran.m_exitCode, 0) << ran.m_output;
    EXPECT_NE(ran.m_output.find("Orvessa demo update 1.0.0.2 ran"), std::string::npos) << ran.m_output;
    EXPECT_NE(dir.Read("orvessa-update-ran").find("Orvessa demo update 1.0.0.2 ran"), std::string::npos);
}

TEST_F(DemoSiteTest, TamperedPackageFailsVerification)
{
    ASSERT_TRUE(HaveMinisign()) << "minisign is needed (scripts/setup.sh installs it)";
    DemoSiteOptions options;
    options.m_updateVersion = "1.0.0.2";
    options.m_signKeyFile = ORVESSA_DEMO_TEST_SECRET_KEY;
    options.m_tamper = true;
    StartSite(options);
    ScratchDir dir;
    const ProcessResult verified = VerifyWithMinisign(m_port, dir);
    // Package and signature are both still served with 200, so it is the verification that has to
    // fail.
    EXPECT_NE(verified.m_exitCode, 0) << verified.m_output;
    EXPECT_TRUE(LogHas("GET /update/orvessa-update.sh 200 (tampered package)"));
}

TEST_F(DemoSiteTest, WithoutASigningKeyThereIsNoSignature)
{
    StartSite();
    // The package itself doesn't depend on a key; only the address of its signature is missing.
    EXPECT_EQ(Get(m_port, "/update/orvessa-update.sh").m_status, 200);
    EXPECT_EQ(Get(m_port, "/update/orvessa-update.sh.minisig").m_status, 404);
}

TEST_F(DemoSiteTest, AProgramServedAsThePackageGoesOutAsItIsAndSigned)
{
    ASSERT_TRUE(HaveMinisign()) << "minisign is needed (scripts/setup.sh installs it)";
    ScratchDir dir;
    // The length is given because the text contains a NUL, at which a plain conversion would stop.
    // The literal is split after \x7f because the E that follows is a hex digit and would be read
    // as part of the escape.
    const std::string program = std::string("\x7f" "ELF pretend client\0with a NUL\n", 30);
    DemoSiteOptions options;
    options.m_updateVersion = "1.0.0.2";
    options.m_signKeyFile = ORVESSA_DEMO_TEST_SECRET_KEY;
    options.m_packageFile = dir.Write("next-client", program);
    StartSite(options);
    const HttpReply version = Get(m_port, "/update/version.xml");
    // The served name is orvessa-client although the file on disk is called next-client, so
    // clients never see the local name.
    EXPECT_NE(version.m_body.find("version=\"1.0.0.2\" url=\"http://127.0.0.1:" + std::to_string(m_port) +
                                  "/update/orvessa-client\""),
              std::string::npos)
        << version.m_body;
    const HttpReply package = Get(m_port, "/update/orvessa-client");
    const HttpReply signature = Get(m_port, "/update/orvessa-client.minisig");
    ASSERT_EQ(package.m_status, 200);
    // Compares all bytes, including those after the NUL, so a package cut short there would be
    // noticed.
    EXPECT_EQ(package.m_body, program);
    ASSERT_EQ(signature.m_status, 200);
    // The script is not served beside it.
    EXPECT_EQ(Get(m_port, "/update/orvessa-update.sh").m_status, 404);
    // Runs minisign directly, since VerifyWithMinisign fetches the script's addresses, which give
    // 404 here.
    const ProcessResult verified =
        RunProcess({ ORVESSA_DEMO_TEST_MINISIGN, "-V", "-p", ORVESSA_DEMO_TEST_PUBLIC_KEY, "-m",
                     dir.Write("got", package.m_body), "-x", dir.Write("got.minisig", signature.m_body) });
    EXPECT_EQ(verified.m_exitCode, 0) << verified.m_output;
    EXPECT_NE(verified.m_output.find("Trusted comment: version:1.0.0.2"), std::string::npos) << verified.m_output;
}

TEST_F(DemoSiteTest, AMissingProgramToServeIsRefused)
{
    DemoSiteOptions options;
    // Any key that is not empty will do; with it set, the missing file is what Prepare stumbles
    // over.
    options.m_key = "k";
    options.m_packageFile = "/nonexistent/next-client";
    DemoSite site(options);
    std::string error;
    EXPECT_FALSE(site.Prepare(1, &error));
    // The error has to name the path, so that whoever starts the program can see which file was
    // not found.
    EXPECT_NE(error.find("/nonexistent/next-client"), std::string::npos) << error;
}
