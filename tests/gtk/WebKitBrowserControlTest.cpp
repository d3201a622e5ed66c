#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "browser/CDocHostSite.h"
#include "framework/core/Text.h"
#include "framework/gtk/WebKitBrowserControl.h"
#include "framework/web/WebEngine.h"
#include "tests/gtk/GtkTestSupport.h"
#include "tests/gtk/support/EvalScript.h"
#include "tests/gtk/support/TestHttpServer.h"

using orv::CWebKitBrowserControl;
using orv::ExternalValue;

namespace {

bool RunUntil(const std::function<bool()>& done, int timeoutMs = 15000)
{
    return orv::gtktest::PumpUntil(done, timeoutMs);
}

void RunFor(int ms)
{
    orv::gtktest::PumpFor(ms);
}

// Where a test may leave a screenshot for a person to look at; empty when unset.
std::string ShotDir()
{
    const char* dir = std::getenv("ORVESSA_SHOT_DIR");
    return dir ? dir : "";
}

struct Event {
    std::string kind; // before, newwindow, navigated, document, title
    CString url;
    bool mainFrame = true;
};

class Recorder : public orv::IBrowserEvents {
public:
    std::vector<Event> events;
    std::function<bool(const CString&, bool)> cancelNavigation = [](const CString& url, bool) {
        return url.rfind(L"app://", 0) == 0 || url.rfind(L"APP://", 0) == 0;
    };
    std::function<bool(const CString&)> cancelNewWindow = [](const CString& url) {
        return url.find(L"/user/play/") != CString::npos || url.rfind(L"app://", 0) == 0;
    };

    void OnBeforeNavigate(const CString& url, bool mainFrame, bool& cancel) override
    {
        events.push_back({ "before", url, mainFrame });
        cancel = cancelNavigation(url, mainFrame);
    }
    void OnNewWindow(const CString& url, bool& cancel) override
    {
        events.push_back({ "newwindow", url, true });
        cancel = cancelNewWindow(url);
    }
    void OnNavigateComplete(const CString& url) override { events.push_back({ "navigated", url, true }); }
    void OnDocumentComplete(const CString& url) override { events.push_back({ "document", url, true }); }
    void OnTitleChange(const CString& title) override { events.push_back({ "title", title, true }); }

    const Event* Find(const std::string& kind, const CString& url) const
    {
        for (const auto& e : events)
            if (e.kind == kind && e.url == url) return &e;
        return nullptr;
    }
    int Count(const std::string& kind) const
    {
        return int(std::count_if(events.begin(), events.end(), [&](const Event& e) { return e.kind == kind; }));
    }
    int IndexOf(const std::string& kind, const CString& url) const
    {
        for (std::size_t i = 0; i < events.size(); ++i)
            if (events[i].kind == kind && events[i].url == url) return int(i);
        return -1;
    }
};

// The view's half of the host: no scroll bars, and a scripting object that
// records the page's calls.
class TestView : public CHtmlViewUI, public IDispatch {
public:
    struct Call {
        CString member;
        std::vector<ExternalValue> args;
    };
    std::vector<Call> calls;
    ExternalValue answer = ExternalValue::String(L"ok");

    HRESULT OnGetHostInfo(DOCHOSTUIINFO* info) override
    {
        info->cbSize = DOCHOSTUIINFO_SIZE;
        info->dwFlags = DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO | DOCHOSTUIFLAG_THEME;
        return S_OK;
    }
    HRESULT OnGetExternal(IDispatch** dispatch) override
    {
        *dispatch = this;
        return S_OK;
    }
    std::vector<CString> GetMemberNames() const override { return { L"Invoke_Client", L"getNewMsg", L"getGsName" }; }
    ExternalValue Invoke(const CString& member, const std::vector<ExternalValue>& args) override
    {
        calls.push_back({ member, args });
        return answer;
    }
};

CString Wide(const std::string& s)
{
    return orv::Utf8ToWide(s);
}

class WebKitBrowserControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.Add("/page.html", R"(<!doctype html><html><head><meta charset="utf-8"><title>Page</title></head><body>
<a id="load" href="app://loadgame|)" + server.Url("/user/play/g.html?t=Ab|c") + R"(">load</a>
<a id="mixed" href="APP://MiniMize|">min</a>
<a id="blank" target="_blank" href="app://loadgame|)" + server.Url("/user/play/b.html") + R"(">blank</a>
<a id="main" href="/user/play/main.html">main</a>
<a id="targeted" target="fr" href="/user/play/targeted.html">targeted</a>
<form id="exit" action="app://exitgame|"></form>
<iframe name="fr" src="/frame.html"></iframe>
</body></html>)");
        server.Add("/frame.html", R"(<!doctype html><html><body>
<a id="sub" href="/user/play/sub.html">sub</a>
<a id="top" target="_top" href="/user/play/top.html">top</a>
<form id="f" action="/user/play/subform.html"><input name="q" value="1"></form>
</body></html>)");
        server.Add("/parsed.html", R"(<!doctype html><html><body><iframe src="/user/play/parsed-frame.html"></iframe></body></html>)");
        server.Add("/titled.html", "<!doctype html><html><head><title>Titled</title></head><body>t</body></html>");
        for (const char* name : { "g", "b", "main", "targeted", "sub", "top", "subform", "parsed-frame", "srcset", "script" })
            server.Add(std::string("/user/play/") + name + ".html", "<!doctype html><html><body>game</body></html>");

        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
        gtk_window_set_default_size(GTK_WINDOW(window), 640, 400);
        gtk_window_move(GTK_WINDOW(window), 0, 0);
        options.host = &site;
        control = std::make_unique<CWebKitBrowserControl>(recorder, options);
        gtk_container_add(GTK_CONTAINER(window), static_cast<GtkWidget*>(control->GetNativeWidget()));
        gtk_widget_show_all(window);
    }

    void TearDown() override
    {
        control.reset();
        gtk_widget_destroy(window);
        // Pop-ups the view opened live on their own.
        GList* windows = gtk_window_list_toplevels();
        for (GList* it = windows; it; it = it->next)
            if (gtk_widget_get_visible(GTK_WIDGET(it->data))) gtk_widget_destroy(GTK_WIDGET(it->data));
        g_list_free(windows);
        RunFor(50);
    }

    void Load(const std::string& path)
    {
        const CString url = Wide(server.Url(path));
        control->Navigate(url, true);
        ASSERT_TRUE(RunUntil([&] { return recorder.Find("document", url) != nullptr; })) << path;
    }

    // Runs script in the page and gives its value as text.
    std::string Eval(const std::string& script) { return orv::gtktest::EvalScript(control->GetWebView(), script); }

    const Event* WaitFor(const std::string& kind, const CString& url)
    {
        RunUntil([&] { return recorder.Find(kind, url) != nullptr; });
        return recorder.Find(kind, url);
    }

    CTestHttpServer server;
    Recorder recorder;
    TestView view;
    CDocHostSite site { &view };
    orv::BrowserOptions options;
    GtkWidget* window = nullptr;
    std::unique_ptr<CWebKitBrowserControl> control;
};

} // namespace

TEST_F(WebKitBrowserControlTest, ClientCommandLinksArriveRawAndCanBeCancelled)
{
    Load("/page.html");
    const CString page = control->GetLocationURL();
    recorder.events.clear();

    Eval("document.getElementById('load').click(); 0");
    const CString load = L"app://loadgame|" + Wide(server.Url("/user/play/g.html?t=Ab|c"));
    const Event* before = WaitFor("before", load);
    ASSERT_NE(before, nullptr);
    EXPECT_TRUE(before->mainFrame);

    Eval("document.getElementById('mixed').click(); 0");
    ASSERT_NE(WaitFor("before", L"APP://MiniMize|"), nullptr);

    Eval("document.getElementById('exit').submit(); 0");
    EXPECT_TRUE(RunUntil([&] {
        for (const auto& e : recorder.events)
            if (e.kind == "before" && e.url.rfind(L"app://exitgame|", 0) == 0) return true;
        return false;
    }));

    // A command in a link with a target is a new-window request, as written.
    Eval("document.getElementById('blank').click(); 0");
    ASSERT_NE(WaitFor("newwindow", L"app://loadgame|" + Wide(server.Url("/user/play/b.html"))), nullptr);

    // window.open throws for such a text; the document script hands it over.
    EXPECT_EQ(Eval("String(window.open('app://minimize|'))"), "null");
    ASSERT_NE(WaitFor("newwindow", L"app://minimize|"), nullptr);

    // Script assignments never leave the page.
    EXPECT_EQ(Eval("try { location.href = 'app://minimize|x'; 'went' } catch (e) { e.name }"), "SyntaxError");

    RunFor(300);
    EXPECT_EQ(recorder.Count("navigated"), 0);
    EXPECT_EQ(control->GetLocationURL(), page);
    EXPECT_EQ(CWebKitBrowserControl::OpenPopups(), 0);
}

TEST_F(WebKitBrowserControlTest, WindowOpenOfAGameAddressIsANewWindowRequest)
{
    Load("/page.html");
    const CString game = Wide(server.Url("/user/play/g.html?x=1"));
    Eval("window.open('/user/play/g.html?x=1'); 0");
    ASSERT_NE(WaitFor("newwindow", game), nullptr);
    RunFor(200);
    EXPECT_EQ(CWebKitBrowserControl::OpenPopups(), 0);
    EXPECT_EQ(recorder.Find("before", game), nullptr);
}

TEST_F(WebKitBrowserControlTest, ThousandsOfWindowOpenCallsOpenAtMostAFewPopups)
{
    Load("/page.html");
    Eval("for (var i = 0; i < 2000; i++) window.open('/user/play/g' + i + '.html'); 0");
    ASSERT_TRUE(RunUntil([&] { return recorder.Count("newwindow") == 2000; }));
    EXPECT_EQ(CWebKitBrowserControl::OpenPopups(), 0);

    // Requests the client leaves alone open plain browser windows, up to the limit.
    Eval("for (var i = 0; i < 50; i++) window.open('/other' + i + '.html'); 0");
    ASSERT_TRUE(RunUntil([&] { return recorder.Count("newwindow") == 2050; }));
    EXPECT_EQ(CWebKitBrowserControl::OpenPopups(), orv::kMaxBrowserPopups);

    // The page and the loop are still alive.
    EXPECT_EQ(Eval("1 + 1"), "2");
}

TEST_F(WebKitBrowserControlTest, WindowExternalCallsReachTheHostsScriptingObject)
{
    Load("/page.html");
    EXPECT_EQ(Eval("typeof window.external.getGsName + ' ' + typeof window.external.nothing"), "function undefined");

    Eval("window.external.getGsName('S1').then(function (r) { document.title = 'reply:' + r; }); 0");
    ASSERT_NE(WaitFor("title", L"reply:ok"), nullptr);
    ASSERT_EQ(view.calls.size(), 1u);
    EXPECT_EQ(view.calls[0].member, L"getGsName");
    ASSERT_EQ(view.calls[0].args.size(), 1u);
    EXPECT_EQ(view.calls[0].args[0].kind, ExternalValue::Kind::String);
    EXPECT_EQ(view.calls[0].args[0].text, L"S1");

    Eval("window.external.getGsName('Nguyễn ' + 'x'.repeat(4 * 1024 * 1024)); 0");
    ASSERT_TRUE(RunUntil([&] { return view.calls.size() == 2; }));
    ASSERT_EQ(view.calls[1].args.size(), 1u);
    EXPECT_EQ(view.calls[1].args[0].text.size(), 7u + 4u * 1024u * 1024u);
    EXPECT_EQ(view.calls[1].args[0].text.substr(0, 7), L"Nguyễn ");

    Eval("window.external.getGsName(); window.external.getNewMsg(5, {}, function () {}, null, undefined, true); 0");
    ASSERT_TRUE(RunUntil([&] { return view.calls.size() == 4; }));
    EXPECT_TRUE(view.calls[2].args.empty());
    const auto& mixed = view.calls[3].args;
    ASSERT_EQ(mixed.size(), 6u);
    EXPECT_EQ(mixed[0].kind, ExternalValue::Kind::Number);
    EXPECT_EQ(mixed[0].number, 5);
    EXPECT_EQ(mixed[1].kind, ExternalValue::Kind::Object);
    EXPECT_EQ(mixed[2].kind, ExternalValue::Kind::Function);
    EXPECT_EQ(mixed[3].kind, ExternalValue::Kind::Null);
    EXPECT_EQ(mixed[4].kind, ExternalValue::Kind::Undefined);
    EXPECT_EQ(mixed[5].kind, ExternalValue::Kind::Boolean);

    Eval("window.external.Invoke_Client.apply(null, new Array(40).fill('a')); 0");
    ASSERT_TRUE(RunUntil([&] { return view.calls.size() == 5; }));
    EXPECT_EQ(view.calls[4].args.size(), std::size_t(orv::kMaxExternalArguments));

    // A frame's document offers the same object.
    Eval("document.querySelector('iframe').contentWindow.external.getNewMsg('f'); 0");
    ASSERT_TRUE(RunUntil([&] { return view.calls.size() == 6; }));
    EXPECT_EQ(view.calls[5].member, L"getNewMsg");
}

TEST_F(WebKitBrowserControlTest, FrameNavigationsAreReportedAsTheFrames)
{
    Load("/parsed.html");
    const Event* parsed = recorder.Find("before", Wide(server.Url("/user/play/parsed-frame.html")));
    ASSERT_NE(parsed, nullptr);
    EXPECT_FALSE(parsed->mainFrame);

    Load("/page.html");
    const Event* initial = recorder.Find("before", Wide(server.Url("/frame.html")));
    ASSERT_NE(initial, nullptr);
    EXPECT_FALSE(initial->mainFrame);
    auto expectFrame = [&](const std::string& script, const std::string& path, bool mainFrame) {
        recorder.events.clear();
        Eval(script + "; 0");
        const Event* e = WaitFor("before", Wide(server.Url(path)));
        ASSERT_NE(e, nullptr) << path;
        EXPECT_EQ(e->mainFrame, mainFrame) << path;
    };
    const std::string frameDoc = "document.querySelector('iframe').contentDocument";
    expectFrame(frameDoc + ".getElementById('f').submit()", "/user/play/subform.html?q=1", false);
    ASSERT_TRUE(RunUntil([&] { return Eval(frameDoc + ".URL").find("subform.html") != std::string::npos; }));
    expectFrame("document.querySelector('iframe').src = '/frame.html'", "/frame.html", false);
    ASSERT_TRUE(RunUntil([&] { return Eval(frameDoc + ".getElementById('sub') ? 'y' : 'n'") == "y"; }));
    expectFrame(frameDoc + ".getElementById('sub').click()", "/user/play/sub.html", false);
    expectFrame("document.getElementById('targeted').click()", "/user/play/targeted.html", false);
    expectFrame("document.querySelector('iframe').src = '/user/play/srcset.html'", "/user/play/srcset.html", false);
    expectFrame("var d = document.createElement('div'); d.innerHTML = '<iframe src=\"/user/play/script.html\"></iframe>';"
                "document.body.appendChild(d)",
                "/user/play/script.html", false);
    expectFrame("document.getElementById('main').click()", "/user/play/main.html", true);
}

TEST_F(WebKitBrowserControlTest, TopLevelLinkAndScriptNavigationsAreThePages)
{
    Load("/frame.html");
    Eval("document.getElementById('top').click(); 0");
    const Event* top = WaitFor("before", Wide(server.Url("/user/play/top.html")));
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(top->mainFrame);
    WaitFor("document", Wide(server.Url("/user/play/top.html")));

    Eval("location.href = '/user/play/script.html'; 0");
    const Event* script = WaitFor("before", Wide(server.Url("/user/play/script.html")));
    ASSERT_NE(script, nullptr);
    EXPECT_TRUE(script->mainFrame);
}

TEST_F(WebKitBrowserControlTest, LoadEventsArriveInTheEnginesOrder)
{
    const CString url = Wide(server.Url("/titled.html"));
    Load("/titled.html");
    const int before = recorder.IndexOf("before", url);
    const int navigated = recorder.IndexOf("navigated", url);
    const int document = recorder.IndexOf("document", url);
    ASSERT_GE(before, 0);
    EXPECT_LT(before, navigated);
    EXPECT_LT(navigated, document);
    EXPECT_TRUE(recorder.Find("before", url)->mainFrame);
    ASSERT_TRUE(RunUntil([&] { return recorder.Find("title", L"Titled") != nullptr; }));
    EXPECT_GT(recorder.IndexOf("title", L"Titled"), navigated);
    EXPECT_EQ(control->GetLocationURL(), url);
}

TEST_F(WebKitBrowserControlTest, AViewWithoutAPageGetsItsEnginePageQuietlyOnceAnotherShowsOne)
{
    // A second view, as the hidden game window has beside the login window's.
    Recorder quiet;
    orv::BrowserOptions plain;
    auto second = std::make_unique<CWebKitBrowserControl>(quiet, plain);
    GtkWidget* hidden = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_container_add(GTK_CONTAINER(hidden), static_cast<GtkWidget*>(second->GetNativeWidget()));
    second->Refresh();
    EXPECT_EQ(second->GetWebView(), nullptr);

    Load("/titled.html");
    ASSERT_TRUE(RunUntil([&] { return second->GetWebView() && !webkit_web_view_is_loading(second->GetWebView()); }));
    RunFor(200);
    EXPECT_TRUE(quiet.events.empty()) << quiet.events.front().kind;
    EXPECT_EQ(second->GetLocationURL(), L"");
    second->Refresh();
    RunFor(200);
    EXPECT_TRUE(quiet.events.empty());

    // Its first own page arrives as every page does, and alone.
    const CString url = Wide(server.Url("/user/play/g.html"));
    second->Navigate(url, true);
    ASSERT_TRUE(RunUntil([&] { return quiet.Find("document", url) != nullptr; }));
    ASSERT_GE(quiet.IndexOf("before", url), 0);
    EXPECT_TRUE(quiet.Find("before", url)->mainFrame);
    EXPECT_LT(quiet.IndexOf("before", url), quiet.IndexOf("navigated", url));
    for (const Event& e : quiet.events) EXPECT_EQ(e.url.find(L"about:"), CString::npos) << e.kind;
    EXPECT_EQ(second->GetLocationURL(), url);
    EXPECT_EQ(webkit_web_view_get_context(second->GetWebView()), webkit_web_view_get_context(control->GetWebView()));

    second.reset();
    gtk_widget_destroy(hidden);
}

TEST_F(WebKitBrowserControlTest, AViewJustShownIsAskedForItsPageOnlyAfterItsFirstDraw)
{
    Load("/titled.html");
    gtk_widget_hide(window);
    RunFor(50);
    bool drawn = false;
    const gulong handler = g_signal_connect_after(
        control->GetWebView(), "draw",
        G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return FALSE;
        }),
        &drawn);
    const CString first = Wide(server.Url("/user/play/g.html"));
    const CString second = Wide(server.Url("/user/play/main.html"));
    bool asked = false;
    bool drawnWhenAsked = false;
    recorder.cancelNavigation = [&](const CString& url, bool) {
        if (url == second && !asked) {
            asked = true;
            drawnWhenAsked = drawn;
        }
        return false;
    };

    gtk_widget_show(window);
    control->Navigate(first, true);
    // A later navigation while the view waits for its picture replaces the first.
    control->Navigate(second, true);
    ASSERT_TRUE(RunUntil([&] { return recorder.Find("document", second) != nullptr; }));
    EXPECT_TRUE(asked);
    EXPECT_TRUE(drawnWhenAsked);
    EXPECT_EQ(recorder.Find("before", first), nullptr);
    EXPECT_EQ(control->GetLocationURL(), second);

    // Pages asked for later, on show and hidden, load as before.
    const CString third = Wide(server.Url("/user/play/top.html"));
    control->Navigate(third, true);
    ASSERT_TRUE(RunUntil([&] { return recorder.Find("document", third) != nullptr; }));
    gtk_widget_hide(window);
    Load("/user/play/sub.html");
    g_signal_handler_disconnect(control->GetWebView(), handler);
}

TEST_F(WebKitBrowserControlTest, AboutPagesNeedNoEngineAndTheSentinelLoadsUnderItsAddress)
{
    control->Navigate(L"about:blank", true);
    EXPECT_TRUE(recorder.events.empty()); // never during Navigate
    ASSERT_NE(WaitFor("document", L"about:blank"), nullptr);
    EXPECT_EQ(recorder.IndexOf("before", L"about:blank"), 0);
    EXPECT_EQ(recorder.IndexOf("navigated", L"about:blank"), 1);
    EXPECT_EQ(control->GetWebView(), nullptr);
    EXPECT_EQ(control->GetLocationURL(), L"about:blank");
    EXPECT_TRUE(control->GetSilent());

    control->Navigate(L"about:blank3", false);
    ASSERT_NE(WaitFor("document", L"about:blank3"), nullptr);
    EXPECT_EQ(control->GetWebView(), nullptr);
    EXPECT_EQ(control->GetLocationURL(), L"about:blank3");

    Load("/titled.html");
    ASSERT_NE(control->GetWebView(), nullptr);
    recorder.events.clear();
    control->Navigate(L"about:blank3", true);
    ASSERT_NE(WaitFor("document", L"about:blank3"), nullptr);
    // The previous page's title may still arrive first; the sentinel's own
    // events come in the engine's order.
    EXPECT_GE(recorder.IndexOf("before", L"about:blank3"), 0);
    EXPECT_LT(recorder.IndexOf("before", L"about:blank3"), recorder.IndexOf("navigated", L"about:blank3"));
    EXPECT_LT(recorder.IndexOf("navigated", L"about:blank3"), recorder.IndexOf("document", L"about:blank3"));
    EXPECT_EQ(control->GetLocationURL(), L"about:blank3");
}

TEST_F(WebKitBrowserControlTest, CancelledNavigationLeavesThePageAlone)
{
    Load("/titled.html");
    recorder.cancelNavigation = [](const CString& url, bool) { return url.find(L"/user/play/") != CString::npos; };
    control->Navigate(Wide(server.Url("/user/play/g.html")), true);
    ASSERT_NE(WaitFor("before", Wide(server.Url("/user/play/g.html"))), nullptr);
    RunFor(300);
    EXPECT_EQ(recorder.Find("navigated", Wide(server.Url("/user/play/g.html"))), nullptr);
    EXPECT_EQ(server.Hits("/user/play/g.html"), 0);
    EXPECT_EQ(control->GetLocationURL(), Wide(server.Url("/titled.html")));
}

TEST_F(WebKitBrowserControlTest, PageThatNeverFinishesDoesNotBlockTheLoop)
{
    server.AddStalled("/slow.html", "<!doctype html><html><head><title>Slow</title></head><body>" + std::string(4096, ' ') + "partial");
    int ticks = 0;
    const guint timer = g_timeout_add(10, [](gpointer data) -> gboolean { ++*static_cast<int*>(data); return G_SOURCE_CONTINUE; }, &ticks);
    const CString slow = Wide(server.Url("/slow.html"));
    control->Navigate(slow, true);
    ASSERT_NE(WaitFor("navigated", slow), nullptr);
    RunFor(500);
    EXPECT_GT(ticks, 20);
    EXPECT_EQ(recorder.Find("document", slow), nullptr);
    g_source_remove(timer);

    Load("/titled.html");
    EXPECT_EQ(control->GetLocationURL(), Wide(server.Url("/titled.html")));
}

TEST_F(WebKitBrowserControlTest, ScriptAlertShowsTheEnginesOwnDialog)
{
    Load("/titled.html");
    struct Seen {
        int count = 0;
        std::string message;
        WebKitScriptDialog* dialog = nullptr;
    } seen;
    // Runs after the view's own handler and before the engine's default one.
    const gulong handler = g_signal_connect(control->GetWebView(), "script-dialog",
        G_CALLBACK(+[](WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) -> gboolean {
            auto* s = static_cast<Seen*>(data);
            ++s->count;
            s->message = webkit_script_dialog_get_message(dialog);
            s->dialog = webkit_script_dialog_ref(dialog);
            return FALSE;
        }),
        &seen);
    Eval("setTimeout(function () { alert('hello from the page'); document.title = 'after alert'; }, 0); 0");
    ASSERT_TRUE(RunUntil([&] { return seen.count == 1; }));
    EXPECT_EQ(seen.message, "hello from the page");
    RunFor(300);
    // The page waits on the box the engine shows.
    EXPECT_EQ(recorder.Find("title", L"after alert"), nullptr);
    if (const std::string dir = ShotDir(); !dir.empty()) {
        GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), 0, 0, 640, 400);
        gdk_pixbuf_save(shot, (dir + "/alert.png").c_str(), "png", nullptr, nullptr);
        g_object_unref(shot);
    }
    webkit_script_dialog_close(seen.dialog);
    webkit_script_dialog_unref(seen.dialog);
    ASSERT_NE(WaitFor("title", L"after alert"), nullptr);
    g_signal_handler_disconnect(control->GetWebView(), handler);
}

TEST_F(WebKitBrowserControlTest, FramelessPageShowsNoBorderAndNoScrollBars)
{
    server.Add("/tall.html", R"(<!doctype html><html><body style="margin:0;background:#c03030;height:3000px;width:3000px">
<div style="width:200px;height:100px;background:#3050c0"></div></body></html>)");
    Load("/tall.html");
    RunFor(800);
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), 0, 0, 640, 400);
    ASSERT_NE(shot, nullptr);
    if (const std::string dir = ShotDir(); !dir.empty())
        gdk_pixbuf_save(shot, (dir + "/frameless.png").c_str(), "png", nullptr, nullptr);
    const int stride = gdk_pixbuf_get_rowstride(shot), channels = gdk_pixbuf_get_n_channels(shot);
    const guchar* pixels = gdk_pixbuf_get_pixels(shot);
    auto rgb = [&](int x, int y) {
        const guchar* p = pixels + y * stride + x * channels;
        return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
    };
    EXPECT_EQ(rgb(0, 0), "48,80,192");     // the page starts at the window's corner: no border
    EXPECT_EQ(rgb(100, 50), "48,80,192");
    EXPECT_EQ(rgb(320, 200), "192,48,48");
    EXPECT_EQ(rgb(637, 200), "192,48,48"); // where a vertical scroll bar would be
    EXPECT_EQ(rgb(320, 397), "192,48,48"); // where a horizontal one would be
    EXPECT_EQ(rgb(639, 399), "192,48,48");
    g_object_unref(shot);
}

TEST_F(WebKitBrowserControlTest, ClearSiteCacheRemovesTheNamedSitesCache)
{
    server.Add("/cached.html", "<!doctype html><html><body>cached</body></html>", "text/html; charset=utf-8",
               "Cache-Control: max-age=3600\r\n");
    Load("/cached.html");
    WebKitWebsiteDataManager* manager =
        webkit_web_context_get_website_data_manager(webkit_web_view_get_context(control->GetWebView()));
    auto cachedSites = [&] {
        struct Fetch {
            bool done = false;
            std::vector<std::string> names;
        } fetch;
        webkit_website_data_manager_fetch(
            manager, WEBKIT_WEBSITE_DATA_DISK_CACHE, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                auto* f = static_cast<Fetch*>(data);
                GList* list = webkit_website_data_manager_fetch_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, nullptr);
                for (GList* it = list; it; it = it->next)
                    f->names.push_back(webkit_website_data_get_name(static_cast<WebKitWebsiteData*>(it->data)));
                g_list_free_full(list, reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
                f->done = true;
            },
            &fetch);
        RunUntil([&] { return fetch.done; });
        return fetch.names;
    };
    // The disk cache writes its entry a little after the load.
    std::vector<std::string> before;
    ASSERT_TRUE(RunUntil([&] { before = cachedSites(); return !before.empty(); })) << "nothing was cached";
    EXPECT_NE(std::find(before.begin(), before.end(), "127.0.0.1"), before.end());

    bool done = false;
    control->ClearSiteCache(L"http://192.0.2.1/elsewhere", [&] { done = true; });
    ASSERT_TRUE(RunUntil([&] { return done; }));
    EXPECT_EQ(cachedSites(), before);

    done = false;
    control->ClearSiteCache(Wide(server.Url("/cached.html")), [&] { done = true; });
    ASSERT_TRUE(RunUntil([&] { return done; }));
    const auto after = cachedSites();
    EXPECT_EQ(std::find(after.begin(), after.end(), "127.0.0.1"), after.end());

    // A removal still running when its view goes calls nobody back.
    done = false;
    control->ClearSiteCache(Wide(server.Url("/cached.html")), [&] { done = true; });
    control.reset();
    RunFor(500);
    EXPECT_FALSE(done);
}

// With compositing allowed (the other tests switch it off for the engine
// as a whole), so that the engine's own choice is not "never" already.
class WebKitAccelerationTest : public WebKitBrowserControlTest {
protected:
    void SetUp() override
    {
        ::unsetenv("WEBKIT_DISABLE_COMPOSITING_MODE");
        WebKitBrowserControlTest::SetUp();
    }
};

TEST_F(WebKitAccelerationTest, ViewsMadeWithGpuRenderingOffNeverUseHardwareAcceleration)
{
    Load("/titled.html");
    ASSERT_NE(control->GetWebView(), nullptr);
    ASSERT_NE(webkit_settings_get_hardware_acceleration_policy(webkit_web_view_get_settings(control->GetWebView())),
              WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER)
        << "the engine itself never accelerates here";

    orv::SetWebEngineFeatures({false});
    Recorder other;
    orv::BrowserOptions plain;
    auto off = std::make_unique<CWebKitBrowserControl>(other, plain);
    GtkWidget* second = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_container_add(GTK_CONTAINER(second), static_cast<GtkWidget*>(off->GetNativeWidget()));
    const CString url = Wide(server.Url("/titled.html"));
    off->Navigate(url, true);
    ASSERT_TRUE(RunUntil([&] { return other.Find("document", url) != nullptr; }));
    orv::SetWebEngineFeatures({});
    ASSERT_NE(off->GetWebView(), nullptr);
    EXPECT_EQ(webkit_settings_get_hardware_acceleration_policy(webkit_web_view_get_settings(off->GetWebView())),
              WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    off.reset();
    gtk_widget_destroy(second);
}

// A frame that navigates itself, in each way a script or the document can,
// from the page's origin or another, one or two levels down, at once or a
// second after it loaded: its page loads in the frame and no navigation of
// it reaches the host as the page's own (which the host, like the client,
// would cancel and take as a game address).
TEST_F(WebKitBrowserControlTest, FramesThatNavigateThemselvesAreNeverThePages)
{
    recorder.cancelNavigation = [](const CString& url, bool mainFrame) {
        return mainFrame && url.find(L"gameCheck") != CString::npos;
    };
    const std::string self = "http://127.0.0.1:" + std::to_string(server.Port());
    const std::string other = "http://localhost:" + std::to_string(server.Port());
    struct Form {
        const char* name;
        const char* head; // %T: the target, %D: the delay in seconds
        const char* body;
    };
    const Form forms[] = {
        { "href", "", "<script>function go() { location.href = '%T'; }</script>" },
        { "assign", "", "<script>function go() { location.assign('%T'); }</script>" },
        { "replace", "", "<script>function go() { window.location.replace('%T'); }</script>" },
        { "meta", "<meta http-equiv=\"refresh\" content=\"%D;url=%T\">", "" },
    };
    const char* const placements[] = { "same", "cross", "nested" };
    std::vector<std::string> cases;
    for (const bool later : { false, true }) {
        std::string top = "<!doctype html><html><body>";
        for (const char* placement : placements) {
            for (const Form& form : forms) {
                const std::string name = std::string(form.name) + "-" + placement + (later ? "-later" : "-now");
                cases.push_back(name);
                auto fill = [&](std::string text) {
                    for (auto at = text.find("%T"); at != std::string::npos; at = text.find("%T"))
                        text.replace(at, 2, "/t/" + name + ".html?gameCheck=1");
                    for (auto at = text.find("%D"); at != std::string::npos; at = text.find("%D"))
                        text.replace(at, 2, later ? "1" : "0");
                    return text;
                };
                std::string call;
                if (*form.body) call = later ? "<script>setTimeout(go, 1000);</script>" : "<script>go();</script>";
                server.Add("/f/" + name + ".html", "<!doctype html><html><head>" + fill(form.head) + "</head><body>" +
                                                        fill(form.body) + call + "</body></html>");
                server.Add("/t/" + name + ".html",
                           "<!doctype html><html><body>target<img src=\"/b/" + name + ".png\"></body></html>");
                server.Add("/b/" + name + ".png", "", "image/png");
                const std::string frame = "/f/" + name + ".html";
                if (std::string(placement) == "same") {
                    top += "<iframe src=\"" + frame + "\"></iframe>";
                } else if (std::string(placement) == "cross") {
                    top += "<iframe src=\"" + other + frame + "\"></iframe>";
                } else {
                    server.Add("/outer/" + name + ".html",
                               "<!doctype html><html><body><iframe src=\"" + self + frame + "\"></iframe></body></html>");
                    top += "<iframe src=\"" + other + "/outer/" + name + ".html\"></iframe>";
                }
            }
        }
        server.Add(later ? "/frames-later.html" : "/frames-now.html", top + "</body></html>");
    }

    for (const char* page : { "/frames-now.html", "/frames-later.html" }) {
        recorder.events.clear();
        Load(page);
        const std::string suffix = std::string(page) == "/frames-now.html" ? "-now" : "-later";
        std::vector<std::string> mine;
        for (const auto& name : cases)
            if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                mine.push_back(name);
        RunUntil([&] {
            return std::all_of(mine.begin(), mine.end(), [&](const std::string& n) { return server.Hits("/b/" + n + ".png") > 0; });
        }, 30000);
        for (const auto& name : mine) {
            EXPECT_GT(server.Hits("/b/" + name + ".png"), 0) << name << ": the frame's page did not load";
            for (const Event& e : recorder.events) {
                if (e.kind == "before" && e.url.find(Wide("/t/" + name + ".html")) != CString::npos) {
                    EXPECT_FALSE(e.mainFrame) << name << " reached the host as the page's own";
                }
            }
        }
        // The page itself stayed where it was.
        EXPECT_EQ(recorder.Count("navigated"), 1) << page;
        EXPECT_EQ(control->GetLocationURL(), Wide(server.Url(page)));
    }
}

// The page's own top-frame navigations of a game address stay the page's in
// every scripted form (the host takes them as commands and cancels them).
TEST_F(WebKitBrowserControlTest, TheTopFramesScriptedGameAddressesStayThePages)
{
    recorder.cancelNavigation = [](const CString& url, bool mainFrame) {
        return mainFrame && url.find(L"gameCheck") != CString::npos;
    };
    const char* const scripts[] = {
        "location.href = '/user/play/g.html?gameCheck=href'",
        "location.assign('/user/play/g.html?gameCheck=assign')",
        "location.replace('/user/play/g.html?gameCheck=replace')",
        "var m = document.createElement('meta'); m.httpEquiv = 'refresh';"
        "m.content = '0;url=/user/play/g.html?gameCheck=meta'; document.head.appendChild(m)",
    };
    const char* const forms[] = { "href", "assign", "replace", "meta" };
    for (std::size_t i = 0; i < std::size(scripts); ++i) {
        Load("/titled.html");
        recorder.events.clear();
        Eval(std::string(scripts[i]) + "; 0");
        const Event* e = WaitFor("before", Wide(server.Url(std::string("/user/play/g.html?gameCheck=") + forms[i])));
        ASSERT_NE(e, nullptr) << forms[i];
        EXPECT_TRUE(e->mainFrame) << forms[i];
    }
}
