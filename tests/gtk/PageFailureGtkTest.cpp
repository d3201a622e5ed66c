// The real web view when a page cannot load: the failure is reported with
// its kind, the host's page shows instead of the engine's, and only that
// page's own button asks the host for a retry.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#include "browser/PageRecovery.h"
#include "framework/core/Text.h"
#include "framework/gtk/WebKitBrowserControl.h"
#include "tests/gtk/GtkTestSupport.h"
#include "tests/gtk/support/EvalScript.h"
#include "tests/gtk/support/TestHttpServer.h"

using orv::CWebKitBrowserControl;
using orv::LoadFailure;

namespace {

// A loopback port nobody listens on: connections to it are refused.
int ClosedPort()
{
    // The port in the address stays zero, so bind picks a free one and getsockname tells which.
    // Closing the socket without ever listening on it leaves a port that was free a moment ago.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    // Zero means that bind or getsockname failed.
    return port;
}

// Shows the client's page on every failure, as the client's view does.
class Host : public orv::IBrowserEvents {
public:
    // Set by the fixture once the control exists, as the control's constructor already needs this
    // host. It must be set before the first navigation, since OnLoadFailed dereferences it.
    CWebKitBrowserControl* control { nullptr };
    std::vector<std::pair<CString, LoadFailure>> failures;
    std::vector<CString> committed;
    std::vector<CString> documents;
    std::vector<CString> titles;
    int retries { 0 };

    void OnBeforeNavigate(const CString&, bool, bool&) override {}
    void OnNewWindow(const CString&, bool&) override {}
    void OnNavigateComplete(const CString& url) override { committed.push_back(url); }
    void OnDocumentComplete(const CString& url) override { documents.push_back(url); }
    void OnTitleChange(const CString& title) override { titles.push_back(title); }
    void OnLoadFailed(const CString& url, LoadFailure reason) override
    {
        failures.push_back({url, reason});
        control->ShowFailurePage(orv::FailurePageHtml(reason, {}));
    }
    void OnRetryRequested() override { ++retries; }
};

// Gives each test a local server, a shown window and a web view reporting to a recording host. The
// control keeps company with the host it was built on, so the host is declared first and outlives
// it.
class PageFailureGtkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.Add("/page.html", "<!doctype html><html><head><title>Site</title></head><body>site</body></html>");
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(window), 640, 400);
        control = std::make_unique<CWebKitBrowserControl>(host, orv::BrowserOptions {});
        host.control = control.get();
        gtk_container_add(GTK_CONTAINER(window), static_cast<GtkWidget*>(control->GetNativeWidget()));
        gtk_widget_show_all(window);
    }
    void TearDown() override
    {
        // The control goes first, while the window holding its widget still exists. The short pump
        // then lets GTK finish work left over from the teardown.
        control.reset();
        gtk_widget_destroy(window);
        orv::gtktest::PumpFor(50);
    }

    std::string Eval(const std::string& script) { return orv::gtktest::EvalScript(control->GetWebView(), script); }

    // The failure page is in: its heading is in the document.
    bool FailurePageIn(const CString& heading)
    {
        // Before a heading exists, the empty object stands in for it and the script yields an
        // empty string instead of throwing, so polling simply continues. The comparison is made in
        // UTF-8, the form in which Eval returns text.
        return orv::gtktest::PumpUntil(
            [&] { return Eval("(document.querySelector('h1')||{}).textContent||''") == orv::WideToUtf8(heading); }, 15000);
    }

    CTestHttpServer server;
    GtkWidget* window { nullptr };
    Host host;
    std::unique_ptr<CWebKitBrowserControl> control;
};

TEST_F(PageFailureGtkTest, ARefusedConnectionShowsTheHostsPageAndOnlyItsButtonAsksForARetry)
{
    const int port = ClosedPort();
    ASSERT_GT(port, 0);
    const CString url = orv::Utf8ToWide("http://127.0.0.1:" + std::to_string(port) + "/login/");
    control->Navigate(url, true);
    // Loading is asynchronous, so the failure is awaited before the list's front is read; on an
    // empty list that read would be undefined.
    ASSERT_TRUE(orv::gtktest::PumpUntil([&] { return !host.failures.empty(); }, 15000));
    EXPECT_EQ(host.failures.front().first, url);
    EXPECT_EQ(host.failures.front().second, LoadFailure::NoAnswer);

    ASSERT_TRUE(FailurePageIn(L"Máy chủ không trả lời"));
    const std::string text = Eval("document.body.innerText");
    // The engine's own English error text must be absent, and the host page's retry label present.
    EXPECT_EQ(text.find("Could not connect"), std::string::npos) << text;
    EXPECT_NE(text.find("Thử lại"), std::string::npos) << text;
    // The failure page's load reached the host as nothing of its own.
    orv::gtktest::PumpFor(200);
    EXPECT_TRUE(host.committed.empty());
    EXPECT_TRUE(host.documents.empty());
    EXPECT_TRUE(host.titles.empty());
    EXPECT_EQ(host.failures.size(), 1u);

    // A message that does not carry the page's token is nobody's.
    Eval("window.webkit.messageHandlers.orvessaRetry.postMessage('guess'), 1");
    // Script messages arrive through the main loop. Without this wait the zero below would hold
    // even for a message that was about to be accepted. The trailing ", 1" in the script makes its
    // value a plain number, whatever the call itself returns.
    orv::gtktest::PumpFor(200);
    EXPECT_EQ(host.retries, 0);
    // The page's own button.
    Eval("document.getElementById('retry').click(), 1");
    // Exactly one retry is expected: the count was still zero after the rejected message, so this
    // one comes from the click.
    EXPECT_TRUE(orv::gtktest::PumpUntil([&] { return host.retries == 1; }, 15000));
}

TEST_F(PageFailureGtkTest, ASitesPageCannotAskForARetry)
{
    const CString url = orv::Utf8ToWide(server.Url("/page.html"));
    control->Navigate(url, true);
    ASSERT_TRUE(orv::gtktest::PumpUntil([&] { return !host.documents.empty(); }, 15000));
    // The handler is reachable from a site's page too. This check keeps the test meaningful: were
    // the handler missing, the posts below would throw and the retry count would stay zero for the
    // wrong reason.
    EXPECT_EQ(Eval("typeof window.webkit.messageHandlers.orvessaRetry"), "object");
    Eval("window.webkit.messageHandlers.orvessaRetry.postMessage(''), 1");
    // Neither an empty message nor a 32-character one may count as a retry.
    Eval("window.webkit.messageHandlers.orvessaRetry.postMessage('0123456789abcdef0123456789abcdef'), 1");
    orv::gtktest::PumpFor(300);
    EXPECT_EQ(host.retries, 0);
    EXPECT_TRUE(host.failures.empty());
}

TEST_F(PageFailureGtkTest, AReloadOfTheFailurePageLoadsTheFailedAddressAgain)
{
    const int port = ClosedPort();
    const CString url = orv::Utf8ToWide("http://127.0.0.1:" + std::to_string(port) + "/x/");
    control->Navigate(url, true);
    // Waiting for the heading makes sure the failure page is the current document, so the refresh
    // acts on it and not on the load still under way.
    ASSERT_TRUE(FailurePageIn(L"Máy chủ không trả lời"));
    control->Refresh();
    // The first load recorded one failure. A second one carrying the same address shows that the
    // refresh went back to the refused port instead of just redrawing the failure page.
    ASSERT_TRUE(orv::gtktest::PumpUntil([&] { return host.failures.size() == 2; }, 15000));
    EXPECT_EQ(host.failures.back().first, url);
}

} // namespace
