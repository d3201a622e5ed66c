#include "demo/DemoSite.h"

#include <chrono>
#include <ctime>
#include <fstream>
#include <sstream>

#include "demo/DemoText.h"
#include "demo/Md5.h"
#include "demo/SiteFiles.h"

namespace orv::demo {

namespace {

// Both limits apply, and for long characters the bytes run out first: 21 letters of three bytes
// are 63 bytes and pass, 22 are 66 and fail although they are under 24 characters.
constexpr std::size_t kMaxAccountBytes = 64;
constexpr std::size_t kMaxAccountChars = 24;
// OnPlay empties the whole table when a new account would exceed this, so memory stays bounded at
// the price of the counts starting over.
constexpr std::size_t kMaxPlayRecords = 4096;

const char kHtml[] = "text/html; charset=utf-8";

// The game page the autoplay login page goes to unless a benchmark chose a scene.
const char kBenchGameDefault[] = "/user/play/?acc=bench&server=S1";
// Where Debian installs the 3D library the WebGL scene draws with (libjs-three);
// read when asked for, so the site runs without it and only that scene needs it.
const char kThreeScript[] = "/usr/share/javascript/three/three.min.js";
// The refusal text in OnBenchGame spells this number out, so the two must change together.
constexpr std::int64_t kMaxSceneSprites = 50000;

// m_path is compared with the whole request path; m_file is the name looked up among the site's
// built-in files.
struct StaticFile {
    const char* m_path;
    const char* m_file;
    const char* m_type;
};

// Every file the site serves, by exact address: nothing outside this table
// can be reached, whatever the request's path says.
const StaticFile kStaticFiles[] = {
    { "/static/site.css", "site.css", "text/css; charset=utf-8" },
    { "/static/login.css", "login.css", "text/css; charset=utf-8" },
    { "/static/game.js", "game.js", "text/javascript; charset=utf-8" },
    { "/static/keys.js", "keys.js", "text/javascript; charset=utf-8" },
    { "/static/icon.svg", "icon.svg", "image/svg+xml" },
    { "/static/art.svg", "art.svg", "image/svg+xml" },
    { "/favicon.ico", "icon.svg", "image/svg+xml" },
};

// Addresses without their final slash lead to the page.
const char* const kSlashless[] = { "/login", "/user/play", "/pay", "/forum", "/support" };

// An unknown name gives an empty string, not an error, so a misspelled name shows up as an empty
// page or file.
std::string SiteText(std::string_view name)
{
    const auto file = FindSiteFile(name);
    return file ? std::string(*file) : std::string{};
}

std::size_t CountChars(std::string_view utf8)
{
    // Counts the bytes that do not continue a character (continuation bytes are 10xxxxxx): "Nạp"
    // is five bytes but three characters.
    std::size_t n = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

bool IsUsableAccount(std::string_view account)
{
    // The UTF-8 check must precede CountChars, whose result means something only for valid text.
    if (account.empty() || account.size() > kMaxAccountBytes || !IsValidUtf8(account) ||
        CountChars(account) > kMaxAccountChars)
        return false;
    for (unsigned char c : account)
        if (c < 0x20 || c == 0x7f)
            return false;
    return true;
}

// The version goes unescaped into the XML of OnVersionFile and into the package script, so only
// digits and dots pass. Their arrangement is not checked.
bool IsVersionText(std::string_view version)
{
    if (version.empty() || version.size() > 32)
        return false;
    for (char c : version)
        if (!(c >= '0' && c <= '9') && c != '.')
            return false;
    return true;
}

// Looks at every byte even after a difference, so the time taken does not tell how much of a
// signature was right. Letter case counts.
bool SameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

HttpResponse Page(std::string body)
{
    HttpResponse response = HttpResponse::Text(200, kHtml, std::move(body));
    // Keeps pages out of caches so that each load reaches the server; the load counts in OnPlay
    // depend on it.
    response.m_headers.emplace_back("Cache-Control", "no-store");
    return response;
}

}

DemoSite::DemoSite(DemoSiteOptions options) : m_options(std::move(options)) {}

std::int64_t DemoSite::Now() const
{
    // Seconds since the epoch, unless the options supply a clock of their own. Every freshness
    // check goes through here, so a replaced clock governs them all.
    return m_options.m_clock ? m_options.m_clock() : std::int64_t(std::time(nullptr));
}

bool DemoSite::Prepare(std::uint16_t port, std::string* error)
{
    if (!IsVersionText(m_options.m_updateVersion)) {
        if (error) *error = "the update version must be digits and dots, such as 1.0.0.2";
        return false;
    }
    // OnUserInfo hashes this key together with fields of the request; without it the signature
    // could be computed from the request alone.
    if (m_options.m_key.empty()) {
        if (error) *error = "no signing key for the game address";
        return false;
    }
    // The handlers build their absolute addresses from this, so port must be the one the server
    // really listens on.
    m_baseUrl = "http://127.0.0.1:" + std::to_string(port);
    if (m_options.m_packageFile.empty()) {
        m_packagePath = "/update/orvessa-update.sh";
        m_package = RenderTemplate(SiteText("orvessa-update.sh"), { { "VERSION", m_options.m_updateVersion } });
    } else {
        // A newer client itself: its bytes as they are.
        std::ifstream in(m_options.m_packageFile, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        // The stream test catches a file that could not be opened. An empty file opens without
        // error and needs the second test.
        if (!in || bytes.str().empty()) {
            if (error) *error = "cannot read the update package " + m_options.m_packageFile;
            return false;
        }
        m_packagePath = "/update/orvessa-client";
        m_package = bytes.str();
    }
    // Two copies are kept: m_package is what gets signed, m_servedPackage is what gets sent. They
    // differ only when tampering is switched on.
    m_servedPackage = m_package;
    if (m_options.m_tamper)
        m_servedPackage += "echo \"This line was added after the package was signed.\"\n";
    // Left empty without a key file, which makes the .minisig address answer 404. Clearing it also
    // drops the signature of an earlier Prepare.
    m_signature.clear();
    if (!m_options.m_signKeyFile.empty()) {
        if (!m_signer.LoadSecretKeyFile(m_options.m_signKeyFile, error))
            return false;
        // Signs the unaltered package, so with tampering on the signature does not match the bytes
        // that are served. The version is handed over along with it, tying the signature to that
        // version.
        m_signature = m_signer.Sign(m_package, "version:" + m_options.m_updateVersion);
    }
    return true;
}

HttpResponse DemoSite::Handle(const HttpRequest& request)
{
    const std::string& path = request.m_path;
    // HEAD takes the same route as GET, and the handlers build the same response for both.
    const bool get = request.m_method == "GET" || request.m_method == "HEAD";
    const bool post = request.m_method == "POST";
    auto notAllowed = [](const char* allow) {
        HttpResponse response = HttpResponse::Error(405);
        response.m_headers.emplace_back("Allow", allow);
        return response;
    };

    // Pages report their load event here; the benchmarks read the log.
    if (path == "/bench/loaded")
        return get || post ? OnBenchLoaded(request) : notAllowed("GET, HEAD, POST");
    if (path == "/bench/game")
        return get ? OnBenchGame(request) : notAllowed("GET, HEAD");

    if (path == "/login/") {
        if (post)
            return OnLoginPost(request);
        // Only the exact value "1" turns autoplay on; the empty strings mean no prefilled account
        // and no error message.
        return get ? OnLoginPage({}, {}, FormValue(ParseForm(request.m_query), "bench_autoplay") == "1")
                   : notAllowed("GET, HEAD, POST");
    }

    // Decides between 405 and 404 for other methods. The prefixes count even when no such file
    // exists: POST /static/x gives 405, GET /static/x gives 404. A new page needs an entry here as
    // well as its branch below.
    const bool known = path == "/" || path == "/user/play/" || path == "/user/play/scene/" ||
                       path == "/bench/three.min.js" || path == "/api/userinfo" || path == "/pay/" ||
                       path == "/forum/" || path == "/support/" || path.rfind("/update/", 0) == 0 ||
                       path.rfind("/static/", 0) == 0 || path == "/favicon.ico";
    if (known && !get)
        return notAllowed("GET, HEAD");
    // Past this point the method is GET or HEAD, so the branches below look at the path only.
    if (!get)
        return HttpResponse::Error(404);

    if (path == "/")
        return OnWebPage("home.html", "Trang chủ", "home");
    if (path == "/pay/")
        return OnWebPage("pay.html", "Nạp", "pay");
    if (path == "/forum/")
        return OnWebPage("forum.html", "Diễn Đàn", "forum");
    if (path == "/support/")
        return OnWebPage("support.html", "Hỗ trợ", "support");
    if (path == "/user/play/")
        return OnPlay(request);
    if (path == "/user/play/scene/")
        return OnScene(request);
    if (path == "/bench/three.min.js") {
        // Read anew for each request, so a library installed while the site runs is found without
        // a restart. A missing or empty file gives 404.
        std::ifstream in(kThreeScript, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        if (!in || bytes.str().empty())
            return HttpResponse::Error(404);
        HttpResponse response = HttpResponse::Text(200, "text/javascript; charset=utf-8", bytes.str());
        response.m_headers.emplace_back("Cache-Control", "max-age=3600");
        return response;
    }
    if (path == "/api/userinfo") {
        if (m_options.m_silentUserInfo) {
            // Held by the server, not on its thread: the rest of the site answers meanwhile.
            HttpResponse response = HttpResponse::Error(503);
            // Release may run on another thread. Once it has, this answer goes out as a plain 503
            // with no hold.
            std::lock_guard lock(m_mutex);
            if (!m_released)
                response.m_holdMs = kSilentHoldSeconds * 1000;
            return response;
        }
        return OnUserInfo(request);
    }
    if (path == "/update/version.xml")
        return OnVersionFile();
    // The path depends on which kind of package Prepare loaded, so it is compared here and is not
    // part of a fixed table.
    if (path == m_packagePath) {
        HttpResponse response = HttpResponse::Text(200, "application/octet-stream", m_servedPackage);
        response.m_holdMs = m_options.m_packageDelayMs;
        response.m_headers.emplace_back("Cache-Control", "no-store");
        // The altered package is marked in the log only; nothing in the response tells the client.
        if (m_options.m_tamper)
            response.m_logNote = "(tampered package)";
        return response;
    }
    if (path == m_packagePath + ".minisig") {
        if (m_signature.empty())
            return HttpResponse::Error(404);
        HttpResponse response = HttpResponse::Text(200, "text/plain; charset=utf-8", m_signature);
        response.m_headers.emplace_back("Cache-Control", "no-store");
        return response;
    }
    for (const auto& file : kStaticFiles) {
        if (path == file.m_path) {
            HttpResponse response = HttpResponse::Text(200, file.m_type, SiteText(file.m_file));
            // Unlike no-store, this lets the client keep the file but makes it check with the
            // server before using it again.
            response.m_headers.emplace_back("Cache-Control", "no-cache");
            return response;
        }
    }
    for (const char* slashless : kSlashless) {
        // The query is carried over, so /login?bench_autoplay=1 leads to /login/?bench_autoplay=1
        // and still plays by itself.
        if (path == slashless)
            return HttpResponse::Redirect(path + "/" + (request.m_query.empty() ? "" : "?" + request.m_query));
    }
    return HttpResponse::Error(404);
}

std::string DemoSite::GameUrl(const std::string& account) const
{
    // Encoding keeps an account with "&" or "=" from adding fields of its own. OnUserInfo relies
    // on the query having begun, as it appends "&t=" to this.
    return m_baseUrl + "/user/play/?acc=" + UrlEncode(account) + "&server=S1";
}

HttpResponse DemoSite::OnLoginPage(const std::string& account, const std::string& error, bool autoplay) const
{
    // For the benchmarks: the page goes on to the game by itself once loaded.
    const std::string autoplayJs = autoplay ? "\n  setTimeout(function () {\n    benchBeacon('leave');\n"
                                              "    location.href = '" + BenchGameAddress() + "';\n  }, 1000);"
                                            : "";
    // The message is escaped here because the value also carries markup of its own, which has to
    // stay as it is.
    const std::string errorHtml = error.empty() ? std::string{} : "<p class=\"error\" role=\"alert\">" + HtmlEscape(error) + "</p>";
    return Page(RenderTemplate(SiteText("login.html"), {
        { "ACC", HtmlEscape(account) },
        { "ERROR", errorHtml },
        { "BASE", m_baseUrl },
        { "AUTOPLAY", autoplayJs },
    }));
}

HttpResponse DemoSite::OnLoginPost(const HttpRequest& request) const
{
    const FormFields fields = ParseForm(request.m_body);
    // The account is trimmed, the password is not: an account of blanks counts as an empty field,
    // a password of blanks does not.
    const std::string account(Trim(FormValue(fields, "acc")));
    const std::string password = FormValue(fields, "pw");
    if (account.empty() || password.empty()) {
        // Reached when either field is empty. A usable account is put back into the form so that
        // only the password has to be typed again.
        HttpResponse response = OnLoginPage(IsUsableAccount(account) ? account : std::string{},
                                            "Vui lòng nhập tài khoản và mật khẩu.");
        response.m_logNote = "(login refused: empty field)";
        return response;
    }
    if (!IsUsableAccount(account)) {
        HttpResponse response = OnLoginPage({}, "Tên tài khoản không hợp lệ (tối đa 24 ký tự).");
        response.m_logNote = "(login refused: unusable account name)";
        return response;
    }
    // Any password signs the demo player in: there are no real accounts here.
    const std::string gameUrl = GameUrl(account);
    HttpResponse response = Page(RenderTemplate(SiteText("welcome.html"), {
        { "ACC", HtmlEscape(account) },
        { "GAME_URL", HtmlEscape(gameUrl) },
        { "LOADGAME_URL", HtmlEscape("app://loadgame|" + gameUrl) },
        { "SERVER_NAME", kServerName },
        { "BASE", m_baseUrl },
    }));
    response.m_logNote = "(signed in acc=" + ForLog(account) + ")";
    return response;
}

HttpResponse DemoSite::OnPlay(const HttpRequest& request)
{
    const FormFields fields = ParseForm(request.m_query);
    std::string account = FormValue(fields, "acc");
    // An unusable account is not refused but becomes the empty guest account, so all guests share
    // one play record.
    if (!IsUsableAccount(account))
        account.clear();
    const auto time = ParseDecimal(FormValue(fields, "t"));
    // The time may differ from the server's by the window in either direction, so a clock slightly
    // ahead is accepted too. Without a readable t the load counts as unsigned.
    const bool fresh = time && (*time - Now() <= kSignatureWindowSeconds) && (Now() - *time <= kSignatureWindowSeconds);

    // Loads with a fresh signed address, counted per account: each reload of
    // the game window asks for a new address, so a new time means a reload.
    int signedLoads = 0;
    if (fresh) {
        std::lock_guard lock(m_mutex);
        // Only a new account can trigger the clearing; one already in the table adds no record and
        // keeps its count.
        if (m_plays.size() >= kMaxPlayRecords && m_plays.find(account) == m_plays.end())
            m_plays.clear();
        PlayRecord& record = m_plays[account];
        // Loading the same address twice counts once: times 100, 100 and 105 add two loads, not
        // three. The page shows one less than the count, since the first load is no reload.
        if (record.m_lastTime != *time) {
            record.m_lastTime = *time;
            ++record.m_signedLoads;
        }
        signedLoads = record.m_signedLoads;
    }
    HttpResponse response = Page(RenderTemplate(SiteText("play.html"), {
        { "ACC", HtmlEscape(account) },
        { "SERVER_NAME", kServerName },
        { "SIGNED", fresh ? "1" : "0" },
        { "RELOADS", std::to_string(signedLoads > 0 ? signedLoads - 1 : 0) },
        { "T", fresh ? std::to_string(*time) : std::string{} },
        { "BASE", m_baseUrl },
    }));
    response.m_logNote = "(" + (account.empty() ? std::string("guest") : "acc=" + ForLog(account)) +
                         (fresh ? ", signed address, load " + std::to_string(signedLoads) : "") + ")";
    return response;
}

HttpResponse DemoSite::OnUserInfo(const HttpRequest& request) const
{
    const FormFields fields = ParseForm(request.m_query);
    const std::string user = FormValue(fields, "user");
    // Goes into the log only; it has no part in the signature or the answer.
    const std::string reload = FormValue(fields, "reload");
    const std::string timeText = FormValue(fields, "time");
    const std::string sign = FormValue(fields, "sign");
    const auto time = ParseDecimal(timeText);

    // The checks go from form to signature, and the first failure is the one logged. The time must
    // be spelled just as its number prints, so "0120" is refused, because that very text is hashed
    // and then copied into the address.
    std::string refusal;
    if (!IsUsableAccount(user) || !time || sign.empty())
        refusal = "missing or malformed field";
    else if (std::to_string(*time) != timeText)
        refusal = "malformed time";
    else if (*time - Now() > kSignatureWindowSeconds || Now() - *time > kSignatureWindowSeconds)
        refusal = "expired";
    else if (!SameText(sign, Md5Hex(user + timeText + m_options.m_key)))
        refusal = "wrong signature";

    // A refused request gets an empty body: the client then shows its login window.
    HttpResponse response = HttpResponse::Text(200, "text/plain; charset=utf-8",
                                               refusal.empty() ? GameUrl(user) + "&t=" + timeText : std::string{});
    response.m_headers.emplace_back("Cache-Control", "no-store");
    // The client sees no reason for a refusal, only the empty body; the log is where it can be
    // read.
    response.m_logNote = "(user=" + ForLog(user) + " reload=" + ForLog(reload, 8) + " signature " +
                         (refusal.empty() ? std::string("accepted") : "refused: " + refusal) + ")";
    return response;
}

HttpResponse DemoSite::OnWebPage(const char* file, const char* title, const char* active) const
{
    // Filled in two passes: the page's own text first, then the layout around it. Both use BASE,
    // so both passes supply it.
    const std::string content = RenderTemplate(SiteText(file), { { "BASE", m_baseUrl } });
    // active must be one of the four names used below; any other leaves every link unmarked.
    auto navClass = [&](const char* name) { return std::string(std::string_view(active) == name ? "active" : ""); };
    return Page(RenderTemplate(SiteText("layout.html"), {
        { "TITLE", title },
        { "CONTENT", content },
        { "NAV_HOME", navClass("home") },
        { "NAV_PAY", navClass("pay") },
        { "NAV_FORUM", navClass("forum") },
        { "NAV_SUPPORT", navClass("support") },
        { "BASE", m_baseUrl },
    }));
}

HttpResponse DemoSite::OnBenchLoaded(const HttpRequest& request) const
{
    // Taken before anything is parsed, so that the server's own work does not add to the measured
    // time.
    const std::int64_t received = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch()).count();
    const FormFields fields = ParseForm(request.m_query);
    std::string page = FormValue(fields, "page");
    // The name goes into a log line whose fields are separated by blanks, so only short plain
    // names pass; "Home" or "a b" is logged as "?".
    const bool plainName = !page.empty() && page.size() <= 16 &&
        page.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_-") == std::string::npos;
    if (!plainName)
        page = "?";
    // t: the page's own clock at its load event; o: when its navigation began.
    const auto pageTime = ParseDecimal(FormValue(fields, "t"));
    const auto origin = ParseDecimal(FormValue(fields, "o"));
    HttpResponse response = HttpResponse::Text(204, "text/plain; charset=utf-8", {});
    response.m_headers.emplace_back("Cache-Control", "no-store");
    // A scene's frame count over its last interval, and the size it drew at.
    std::string frames;
    const auto count = ParseDecimal(FormValue(fields, "frames"));
    const auto ms = ParseDecimal(FormValue(fields, "ms"));
    const auto width = ParseDecimal(FormValue(fields, "w"));
    const auto height = ParseDecimal(FormValue(fields, "h"));
    // All four numbers or none: 120 frames in 2000 ms at 800 by 600 adds " frames=120 ms=2000
    // size=800x600", while a report lacking one of them is logged without this part.
    if (count && ms && width && height)
        frames = " frames=" + std::to_string(*count) + " ms=" + std::to_string(*ms) + " size=" +
                 std::to_string(*width) + "x" + std::to_string(*height);
    response.m_logNote = "(bench page=" + page + " received=" + std::to_string(received) +
                         " t=" + (pageTime ? std::to_string(*pageTime) : std::string("?")) +
                         " o=" + (origin ? std::to_string(*origin) : std::string("?")) + frames + ")";
    return response;
}

std::string DemoSite::BenchGameAddress() const
{
    // Returns a copy made under the lock, as OnBenchGame may replace the text while a login page
    // is being built.
    std::lock_guard lock(m_benchMutex);
    return m_benchGame.empty() ? std::string(kBenchGameDefault) : m_benchGame;
}

HttpResponse DemoSite::OnBenchGame(const HttpRequest& request)
{
    // Chooses the game the autoplay login page goes to: a scene of moving
    // sprites (the frame-rate benchmark) or, with no scene, the game page.
    const FormFields fields = ParseForm(request.m_query);
    const std::string scene = FormValue(fields, "scene");
    const auto sprites = ParseDecimal(FormValue(fields, "sprites"));
    // Stays empty when no scene is given, which sets the autoplay target back to the default game
    // page.
    std::string game;
    if (!scene.empty()) {
        // A scene needs a sprite count in range. A refusal returns before the store below, so the
        // earlier choice remains.
        if ((scene != "webgl" && scene != "canvas") || !sprites || *sprites < 1 || *sprites > kMaxSceneSprites)
            return HttpResponse::Text(400, "text/plain; charset=utf-8", "scene: webgl or canvas; sprites: 1 to 50000\n");
        // Built from one of two fixed words and a printed number, so it can go unescaped into the
        // script of OnLoginPage.
        game = "/user/play/scene/?kind=" + scene + "&sprites=" + std::to_string(*sprites);
    }
    {
        // Held for the assignment only; the response is made from the local copy.
        std::lock_guard lock(m_benchMutex);
        m_benchGame = game;
    }
    HttpResponse response = HttpResponse::Text(204, "text/plain; charset=utf-8", {});
    response.m_headers.emplace_back("Cache-Control", "no-store");
    response.m_logNote = "(autoplay goes to " + (game.empty() ? std::string(kBenchGameDefault) : game) + ")";
    return response;
}

HttpResponse DemoSite::OnScene(const HttpRequest& request) const
{
    const FormFields fields = ParseForm(request.m_query);
    // More lenient than OnBenchGame: an unknown kind becomes webgl, and a missing or out-of-range
    // count, such as 0 or 60000, becomes 3000, so an address typed by hand still shows a scene.
    const std::string kind = FormValue(fields, "kind") == "canvas" ? "canvas" : "webgl";
    const auto sprites = ParseDecimal(FormValue(fields, "sprites"));
    const std::int64_t count = sprites && *sprites >= 1 && *sprites <= kMaxSceneSprites ? *sprites : 3000;
    return Page(RenderTemplate(SiteText("scene.html"), {
        { "KIND", kind },
        { "SPRITES", std::to_string(count) },
        { "LIBRARY", kind == "webgl" ? "<script src=\"/bench/three.min.js\"></script>" : "" },
    }));
}

HttpResponse DemoSite::OnVersionFile() const
{
    // The url attribute is the base address followed by m_packagePath, the very path Handle
    // compares with, so the announced address always leads to the package Prepare loaded.
    HttpResponse response = HttpResponse::Text(200, "text/xml; charset=utf-8",
        "<?xml version=\"1.0\"?><UPDATE><CLIENT version=\"" + m_options.m_updateVersion + "\" url=\"" + m_baseUrl +
        m_packagePath + "\"/></UPDATE>");
    response.m_headers.emplace_back("Cache-Control", "no-store");
    response.m_logNote = "(version " + m_options.m_updateVersion + ")";
    return response;
}

void DemoSite::Release()
{
    // Sets the flag for user-info answers built from now on; a response already given its hold
    // time is not changed here.
    std::lock_guard lock(m_mutex);
    m_released = true;
}

}
