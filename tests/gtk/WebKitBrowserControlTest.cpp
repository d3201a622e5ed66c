/*
 * Drives a real WebKit browser control inside a GTK window, with pages served by a local HTTP
 * server, and checks what the control reports to its host. The control's events land in Recorder,
 * whose replaceable functions also decide what is cancelled, and the page's window.external calls
 * land in TestView. A test loads a page, runs script in it through Eval, pumps the main loop until
 * an expected event or call is recorded, then compares addresses, order and the frame flag. Load
 * has to come before Eval, because the control has no engine view until a page needs one. Recorded
 * events pile up, so tests clear them before waiting for an address they have already seen.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <unistd.h>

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

// Waits by running the main loop rather than sleeping, since the control's events, the engine's
// replies and the timers come through that loop. Callers read the result as whether `done` came to
// hold within the time, and a false one usually fails the test through ASSERT_TRUE.
bool RunUntil(const std::function<bool()>& done, int timeoutMs = 15000)
{
    return orv::gtktest::PumpUntil(done, timeoutMs);
}

// A fixed wait for checks that something did not happen: there is no condition to wait for, so the
// loop gets a while in which a wrong event could still arrive.
void RunFor(int ms)
{
    orv::gtktest::PumpFor(ms);
}

// Where a test may leave a screenshot for a person to look at; empty when unset.
std::string ShotDir()
{
    // getenv gives null for an unset variable, and a std::string must not be built from null,
    // hence the fallback to empty text.
    const char* dir = std::getenv("ORVESSA_SHOT_DIR");
    return dir ? dir : "";
}

// One entry of the log. For the kind "title" the url field holds the title text, so Find and
// IndexOf can look titles up in the same way as addresses. mainFrame carries information just for
// "before"; the other kinds are stored with true.
struct Event {
    std::string kind; // before, newwindow, navigated, document, title
    CString url;
    bool mainFrame = true;
};

// Keeps the control's callbacks in arrival order, which the order tests rely on through IndexOf.
// The two std::function members are the host's decisions and can be swapped in the middle of a
// test; the event is recorded before the decision is asked for, so a cancelled request shows up in
// the log too.
class Recorder : public orv::IBrowserEvents {
public:
    std::vector<Event> events;
    std::function<bool(const CString&, bool)> cancelNavigation = [](const CString& url, bool) {
        return url.rfind(L"app://", 0) == 0 || url.rfind(L"APP://", 0) == 0;
    };
    // Game pages and client commands are refused as new windows. Other addresses, such as
    // "/other7.html", are let through, which the pop-up limit test needs.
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

    // Returns the first match as a pointer into `events`. It is good only until the vector next
    // grows or is cleared, so read it before running the loop again. Null means no such event so
    // far.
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
    // Position of the first match, or -1. The order tests first assert that the earlier event has
    // an index of at least 0; a later event that is missing then gives -1 and fails the "less
    // than" check, so absence cannot pass as correct order.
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
    // Calls add up over a whole test and are not reset by a page load, so the tests index them by
    // running number: the first call is calls[0], and a wait for size 2 means the second has
    // arrived.
    std::vector<Call> calls;
    // What Invoke hands back to the page. The page sees it as the value of a promise, which the
    // scripting test turns into the title "reply:ok".
    ExternalValue answer = ExternalValue::String(L"ok");

    HRESULT OnGetHostInfo(DOCHOSTUIINFO* info) override
    {
        info->cbSize = DOCHOSTUIINFO_SIZE;
        // The flags ask for no 3D border and no scroll bars; the screenshot test on the oversized
        // page checks that the control obeys them.
        info->dwFlags = DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO | DOCHOSTUIFLAG_THEME;
        return S_OK;
    }
    HRESULT OnGetExternal(IDispatch** dispatch) override
    {
        *dispatch = this;
        return S_OK;
    }
    // These names decide what a page finds on window.external: getGsName is a function there,
    // while a name missing from the list is undefined.
    std::vector<CString> GetMemberNames() const override { return { L"Invoke_Client", L"getNewMsg", L"getGsName" }; }
    ExternalValue Invoke(const CString& member, const std::vector<ExternalValue>& args) override
    {
        calls.push_back({ member, args });
        return answer;
    }
};

// Replaces each occurrence from left to right and resumes the search behind the inserted text, so
// a replacement that itself contains `what` is not expanded again and the loop ends. `what` must
// not be empty: empty text is found at every position and the loop would not finish.
std::string Replace(std::string text, const std::string& what, const std::string& with)
{
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

CString Wide(const std::string& s)
{
    return orv::Utf8ToWide(s);
}

// Gives each test a server of its own, a recorder, a view with its host site and a control in a
// shown window. At the end of SetUp no page has been asked for, so the control has no engine view
// yet and its log is empty.
class WebKitBrowserControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The page offers one element for each route a request can take: command links in two
        // spellings, a command with a target, a plain game link, a link aimed at the frame, and a
        // form with a command as its action. The frame is named "fr" so that the "targeted" link
        // can reach it.
        server.Add("/page.html", R"(<!doctype html><html><head><meta charset="utf-8"><title>Page</title></head><body>
<a id="load" href="app://loadgame|)" + server.Url("/user/play/g.html?t=Ab|c") + R"(">load</a>
<a id="mixed" href="APP://MiniMize|">min</a>
<a id="blank" target="_blank" href="app://loadgame|)" + server.Url("/user/play/b.html") + R"(">blank</a>
<a id="main" href="/user/play/main.html">main</a>
<a id="targeted" target="fr" href="/user/play/targeted.html">targeted</a>
<form id="exit" action="app://exitgame|"></form>
<iframe name="fr" src="/frame.html"></iframe>
</body></html>)");
        // Besides serving as the inner frame, this page is also loaded on its own as the top page,
        // where its "_top" link is simply the page navigating itself.
        server.Add("/frame.html", R"(<!doctype html><html><body>
<a id="sub" href="/user/play/sub.html">sub</a>
<a id="top" target="_top" href="/user/play/top.html">top</a>
<form id="f" action="/user/play/subform.html"><input name="q" value="1"></form>
</body></html>)");
        server.Add("/parsed.html", R"(<!doctype html><html><body><iframe src="/user/play/parsed-frame.html"></iframe></body></html>)");
        server.Add("/titled.html", "<!doctype html><html><head><title>Titled</title></head><body>t</body></html>");
        // Ordinary pages behind the game addresses, so that a navigation the host does not cancel
        // has something to load and can reach its "document" event.
        for (const char* name : { "g", "b", "main", "targeted", "sub", "top", "subform", "parsed-frame", "srcset", "script" })
            server.Add(std::string("/user/play/") + name + ".html", "<!doctype html><html><body>game</body></html>");

        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        // Without decoration and placed at the screen's corner, the window has its content at root
        // coordinates 0,0. The screenshot tests read pixels of the root window and use them
        // directly as page coordinates; the 640 by 400 size matches the area they grab.
        gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
        gtk_window_set_default_size(GTK_WINDOW(window), 640, 400);
        gtk_window_move(GTK_WINDOW(window), 0, 0);
        // The host goes into the options before the control is built, since the constructor is
        // where the options are handed over.
        options.host = &site;
        control = std::make_unique<CWebKitBrowserControl>(recorder, options);
        gtk_container_add(GTK_CONTAINER(window), static_cast<GtkWidget*>(control->GetNativeWidget()));
        gtk_widget_show_all(window);
    }

    void TearDown() override
    {
        // The control goes before the window that contains its widget. A test may have released it
        // already, in which case this does nothing.
        control.reset();
        gtk_widget_destroy(window);
        // Pop-ups the view opened live on their own.
        GList* windows = gtk_window_list_toplevels();
        // The count of open pop-ups belongs to the class and not to one control, so windows left
        // behind by one test would spoil the zero expected by the next. Visible windows are closed
        // here and the loop then runs briefly to let the closing finish.
        for (GList* it = windows; it; it = it->next)
            if (gtk_widget_get_visible(GTK_WIDGET(it->data))) gtk_widget_destroy(GTK_WIDGET(it->data));
        g_list_free(windows);
        RunFor(50);
    }

    // Navigates and waits for the "document" event of exactly this address. An event left from an
    // earlier load of the same address satisfies the wait at once, so clear the log before loading
    // a page again. The ASSERT ends this helper and not the calling test, which goes on after a
    // failed load.
    void Load(const std::string& path)
    {
        const CString url = Wide(server.Url(path));
        control->Navigate(url, true);
        ASSERT_TRUE(RunUntil([&] { return recorder.Find("document", url) != nullptr; })) << path;
    }

    // The host takes a top-frame address with gameCheck as a command and
    // cancels it, as the client does.
    void CancelGameAddresses()
    {
        // A second line of defence for the frame tests: a frame's load wrongly reported as the
        // page's would be cancelled here, its target would not load, and the target's beacon image
        // would not be requested. The mistake then shows in both the events and the server's hits.
        recorder.cancelNavigation = [](const CString& url, bool mainFrame) {
            return mainFrame && url.find(L"gameCheck") != CString::npos;
        };
    }

    // Loads a page of frames, one for each case: each case's page must load
    // in its frame (its beacon /b/<case>.png is asked for), no navigation to
    // one of its addresses (/<case>.html) may reach the host as the page's,
    // and the page itself stays where it was.
    void ExpectFramesKeepTheirLoads(const std::string& page, const std::vector<std::string>& cases)
    {
        // Cleared before the load, so that the count of "navigated" events below covers this page
        // alone.
        recorder.events.clear();
        Load(page);
        // The result is ignored on purpose: after a timeout the loop below still runs and names
        // the cases whose beacon is missing, where an assertion here would just say that something
        // was late.
        RunUntil([&] {
            return std::all_of(cases.begin(), cases.end(), [&](const std::string& n) { return server.Hits("/b/" + n + ".png") > 0; });
        }, 30000);
        for (const auto& name : cases) {
            EXPECT_GT(server.Hits("/b/" + name + ".png"), 0) << name << ": the frame's page did not load";
            for (const Event& e : recorder.events) {
                // The name is searched between "/" and ".html", so one case cannot match another
                // whose name merely ends alike, while the addresses of its frame page, redirect
                // and target under different folders are all covered.
                if (e.kind == "before" && e.url.find(Wide("/" + name + ".html")) != CString::npos) {
                    EXPECT_FALSE(e.mainFrame) << name << " reached the host as the page's own: " << orv::WideToUtf8(e.url);
                }
            }
        }
        // The page's own load accounts for the one "navigated" event. A second one would mean that
        // a frame's load was reported as the page moving on.
        EXPECT_EQ(recorder.Count("navigated"), 1) << page;
        EXPECT_EQ(control->GetLocationURL(), Wide(server.Url(page)));
    }

    // Runs script in the page and gives its value as text.
    std::string Eval(const std::string& script) { return orv::gtktest::EvalScript(control->GetWebView(), script); }

    // Waits and then looks the event up again, giving null after a timeout. The pointer has the
    // short life described at Find, so callers check it before they run more script.
    const Event* WaitFor(const std::string& kind, const CString& url)
    {
        RunUntil([&] { return recorder.Find(kind, url) != nullptr; });
        return recorder.Find(kind, url);
    }

    CTestHttpServer server;
    Recorder recorder;
    TestView view;
    // Declared after the view it points to and before the control that uses it through the
    // options. Members are destroyed in reverse order, so nothing here outlives what it refers to.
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
    // Drops the events of the page load, so that the final check for zero "navigated" events
    // speaks of the commands alone.
    recorder.events.clear();

    // The closing "0" gives the script a plain number as its value, whatever the statement before
    // it yields. The click is answered through the loop later, hence the wait that follows.
    Eval("document.getElementById('load').click(); 0");
    // The expected text is joined by hand with both bars as they stand in the href. It does not
    // match if the control hands over an escaped or normalised address.
    const CString load = L"app://loadgame|" + Wide(server.Url("/user/play/g.html?t=Ab|c"));
    const Event* before = WaitFor("before", load);
    ASSERT_NE(before, nullptr);
    EXPECT_TRUE(before->mainFrame);

    Eval("document.getElementById('mixed').click(); 0");
    ASSERT_NE(WaitFor("before", L"APP://MiniMize|"), nullptr);

    Eval("document.getElementById('exit').submit(); 0");
    EXPECT_TRUE(RunUntil([&] {
        // Just the beginning is compared, because submitting a form by GET can append a query to
        // its action.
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

    // The commands were seen and cancelled; this wait gives a navigation that slipped through time
    // to show itself before the page's address is compared.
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
    // A request for a new window must arrive as that alone. If it were also reported as a
    // navigation, the host would get the same game address twice.
    EXPECT_EQ(recorder.Find("before", game), nullptr);
}

TEST_F(WebKitBrowserControlTest, ThousandsOfWindowOpenCallsOpenAtMostAFewPopups)
{
    Load("/page.html");
    Eval("for (var i = 0; i < 2000; i++) window.open('/user/play/g' + i + '.html'); 0");
    // With 2000 addresses under "/user/play/" the default decision cancels each one, so the
    // requests are all reported while no window opens.
    ASSERT_TRUE(RunUntil([&] { return recorder.Count("newwindow") == 2000; }));
    EXPECT_EQ(CWebKitBrowserControl::OpenPopups(), 0);

    // Requests the client leaves alone open plain browser windows, up to the limit.
    Eval("for (var i = 0; i < 50; i++) window.open('/other' + i + '.html'); 0");
    // The count goes on from 2000 to 2050: requests beyond the pop-up limit are still reported to
    // the host, they just open no window. The second batch avoids "/user/play/", so the host does
    // not cancel it.
    ASSERT_TRUE(RunUntil([&] { return recorder.Count("newwindow") == 2050; }));
    EXPECT_EQ(CWebKitBrowserControl::OpenPopups(), orv::kMaxBrowserPopups);

    // The page and the loop are still alive.
    EXPECT_EQ(Eval("1 + 1"), "2");
}

TEST_F(WebKitBrowserControlTest, WindowExternalCallsReachTheHostsScriptingObject)
{
    Load("/page.html");
    EXPECT_EQ(Eval("typeof window.external.getGsName + ' ' + typeof window.external.nothing"), "function undefined");

    // The reply comes back asynchronously as a promise, so the script writes it into the title,
    // where the test can wait for it as an ordinary event.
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
    // The size is counted in characters and not in bytes: "Nguyễn " is 7 characters though 9 bytes
    // in UTF-8, and 4 * 1024 * 1024 letters follow, 4194311 in total. A split or shortened
    // message, or a decoding error, changes the number.
    EXPECT_EQ(view.calls[1].args[0].text.size(), 7u + 4u * 1024u * 1024u);
    EXPECT_EQ(view.calls[1].args[0].text.substr(0, 7), L"Nguyễn ");

    // Two calls in one script have to arrive separately and in order: the first without arguments,
    // the second with one argument of each remaining kind. null and undefined must stay apart, and
    // an object and a function must be told from each other.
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

    // 40 arguments are sent and the host gets the first kMaxExternalArguments of them. The call
    // itself is shortened, not dropped.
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
    // Looking the event up without waiting is enough, since Load has returned after the page's
    // "document" event and the frame was asked for while the page was being parsed.
    const Event* parsed = recorder.Find("before", Wide(server.Url("/user/play/parsed-frame.html")));
    ASSERT_NE(parsed, nullptr);
    EXPECT_FALSE(parsed->mainFrame);

    Load("/page.html");
    const Event* initial = recorder.Find("before", Wide(server.Url("/frame.html")));
    ASSERT_NE(initial, nullptr);
    EXPECT_FALSE(initial->mainFrame);
    // Runs one script and checks the frame flag of the navigation it causes. The log is cleared
    // first because several steps use addresses that came up before, such as "/frame.html". The
    // ASSERT inside leaves this lambda, not the test.
    auto expectFrame = [&](const std::string& script, const std::string& path, bool mainFrame) {
        recorder.events.clear();
        Eval(script + "; 0");
        const Event* e = WaitFor("before", Wide(server.Url(path)));
        ASSERT_NE(e, nullptr) << path;
        EXPECT_EQ(e->mainFrame, mainFrame) << path;
    };
    const std::string frameDoc = "document.querySelector('iframe').contentDocument";
    expectFrame(frameDoc + ".getElementById('f').submit()", "/user/play/subform.html?q=1", false);
    // "before" is reported ahead of the load, so the frame may still show its old document at that
    // point. The next step waits until the new one is in place, or its own change would race with
    // this one.
    ASSERT_TRUE(RunUntil([&] { return Eval(frameDoc + ".URL").find("subform.html") != std::string::npos; }));
    expectFrame("document.querySelector('iframe').src = '/frame.html'", "/frame.html", false);
    // Submitting the form replaced the frame's document, so frame.html was put back; the link
    // inside it can be clicked once the element exists again.
    ASSERT_TRUE(RunUntil([&] { return Eval(frameDoc + ".getElementById('sub') ? 'y' : 'n'") == "y"; }));
    expectFrame(frameDoc + ".getElementById('sub').click()", "/user/play/sub.html", false);
    expectFrame("document.getElementById('targeted').click()", "/user/play/targeted.html", false);
    expectFrame("document.querySelector('iframe').src = '/user/play/srcset.html'", "/user/play/srcset.html", false);
    // The new frame is appended at the end of the body, so querySelector still finds the original
    // one first. It covers a frame that a script adds through innerHTML.
    expectFrame("var d = document.createElement('div'); d.innerHTML = '<iframe src=\"/user/play/script.html\"></iframe>';"
                "document.body.appendChild(d)",
                "/user/play/script.html", false);
    // Kept for last, since this click takes the whole page away together with its frames. It is
    // also the control case: here the flag must be true.
    expectFrame("document.getElementById('main').click()", "/user/play/main.html", true);
}

TEST_F(WebKitBrowserControlTest, TopLevelLinkAndScriptNavigationsAreThePages)
{
    Load("/frame.html");
    Eval("document.getElementById('top').click(); 0");
    const Event* top = WaitFor("before", Wide(server.Url("/user/play/top.html")));
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(top->mainFrame);
    // The script below has to run in the new page, so the load must be complete before it starts.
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
    // A title belongs to a page that has already been committed. One reported before "navigated"
    // would be taken by the host for the title of the page it is leaving.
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
    // Refreshing a view that has no page must not create an engine view for it.
    second->Refresh();
    EXPECT_EQ(second->GetWebView(), nullptr);

    Load("/titled.html");
    // Showing a page in the first view makes the second one get its engine view as well, with
    // something loading in it. The test waits until that load is over, so a stray event from it
    // would already be in the log.
    ASSERT_TRUE(RunUntil([&] { return second->GetWebView() && !webkit_web_view_is_loading(second->GetWebView()); }));
    RunFor(200);
    // The message with front() is built just when the check fails, that is when the vector is not
    // empty, so it does not touch an empty vector on success.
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
    // The page the engine view was prepared with must stay hidden from the host, even now that
    // real navigations are being reported.
    for (const Event& e : quiet.events) EXPECT_EQ(e.url.find(L"about:"), CString::npos) << e.kind;
    EXPECT_EQ(second->GetLocationURL(), url);
    // Both views share one web context, and with it what the engine keeps per context.
    EXPECT_EQ(webkit_web_view_get_context(second->GetWebView()), webkit_web_view_get_context(control->GetWebView()));

    // The same order as in TearDown: the control first, then its window. Both are local to this
    // test, so the fixture does not know the control.
    second.reset();
    gtk_widget_destroy(hidden);
}

// The engine's processes started ahead of the first view, as the client's
// start does before it builds its windows.
class WebKitWarmUpTest : public WebKitBrowserControlTest {
protected:
    void SetUp() override
    {
        // Has to run before the base SetUp, which builds the control; otherwise the test would not
        // show that the process starts ahead of the first view.
        orv::WarmUpWebEngine();
        WebKitBrowserControlTest::SetUp();
    }

    // The web processes this process started that still run.
    static std::vector<int> WebProcesses()
    {
        // Goes through the numeric entries of /proc and keeps direct children of this process with
        // the engine's process name. The result is empty when /proc cannot be opened, and the pids
        // let a test tell a process taken over from one started anew.
        std::vector<int> found;
        GDir* dir = g_dir_open("/proc", 0, nullptr);
        if (!dir) return found;
        while (const char* name = g_dir_read_name(dir)) {
            if (!g_ascii_isdigit(name[0])) continue;
            gchar* path = g_build_filename("/proc", name, "stat", nullptr);
            gchar* stat = nullptr;
            // A process may end between the listing and this read. The read then fails, `stat`
            // stays null, and g_free accepts null, so the entry is simply passed over.
            if (g_file_get_contents(path, &stat, nullptr, nullptr)) {
                const std::string text = stat;
                // The command stands in parentheses and may contain some itself, so the last ")"
                // is the one that closes it. In "1234 (WebKitWebProces) S 987 ..." the parent's
                // pid starts 4 characters after that bracket, behind a space, the state letter and
                // another space, and atoi reads 987.
                const auto open = text.find('('), close = text.rfind(')');
                if (open != std::string::npos && close != std::string::npos && close + 4 < text.size()) {
                    const std::string command = text.substr(open + 1, close - open - 1);
                    const int parent = std::atoi(text.c_str() + close + 4);
                    // The kernel keeps 15 characters of a process name, so the last "s" of
                    // WebKitWebProcess is cut off. Comparing with the full name would find
                    // nothing.
                    if (parent == int(getpid()) && command.rfind("WebKitWebProces", 0) == 0) found.push_back(std::atoi(name));
                }
            }
            g_free(stat);
            g_free(path);
        }
        g_dir_close(dir);
        return found;
    }
};

TEST_F(WebKitWarmUpTest, TheFirstViewTakesTheWarmWebProcessOverAndItsPageLoadsAsEveryPage)
{
    // Started before any view of the host's exists.
    std::vector<int> warm;
    // The assignment inside the condition keeps the list from the last poll, so `warm` holds the
    // pids found when the wait ended.
    ASSERT_TRUE(RunUntil([&] { return !(warm = WebProcesses()).empty(); }));
    ASSERT_EQ(warm.size(), 1u);
    EXPECT_EQ(control->GetWebView(), nullptr);

    const CString url = Wide(server.Url("/titled.html"));
    Load("/titled.html");
    EXPECT_LT(recorder.IndexOf("before", url), recorder.IndexOf("navigated", url));
    for (const Event& e : recorder.events) EXPECT_EQ(e.url.find(L"about:"), CString::npos) << e.kind;
    EXPECT_EQ(Eval("document.title"), "Titled");
    // The page runs in the process started early, and no other one is left.
    RunFor(300);
    // Comparing pids and not the number of processes is what shows the takeover: a fresh process
    // in place of the warm one would also count as one.
    EXPECT_EQ(WebProcesses(), warm);
    // A later call starts nothing more.
    orv::WarmUpWebEngine();
    RunFor(300);
    EXPECT_EQ(WebProcesses(), warm);
}

TEST_F(WebKitBrowserControlTest, AViewJustShownIsAskedForItsPageOnlyAfterItsFirstDraw)
{
    Load("/titled.html");
    gtk_widget_hide(window);
    RunFor(50);
    bool drawn = false;
    // Connected to run after the view's own draw handling, so the flag means that a picture was
    // made. The "+" turns the lambda into the plain function pointer that G_CALLBACK needs, and
    // returning FALSE lets the drawing go on as usual.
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
    // The host's decision is the moment the page is asked for, so the drawn flag is copied right
    // there. `asked` keeps a second request for the same address from overwriting that first
    // observation.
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
    // The first address was replaced while it was still waiting, so the host must not hear of it
    // at all, not even as a cancelled navigation.
    EXPECT_EQ(recorder.Find("before", first), nullptr);
    EXPECT_EQ(control->GetLocationURL(), second);

    // Pages asked for later, on show and hidden, load as before.
    const CString third = Wide(server.Url("/user/play/top.html"));
    control->Navigate(third, true);
    ASSERT_TRUE(RunUntil([&] { return recorder.Find("document", third) != nullptr; }));
    // A hidden view has no first draw to wait for. If the load waited for one here as well, it
    // would not finish.
    gtk_widget_hide(window);
    Load("/user/play/sub.html");
    // The handler writes to `drawn`, a local of this test, so it has to go before the test returns
    // and the control is torn down.
    g_signal_handler_disconnect(control->GetWebView(), handler);
}

TEST_F(WebKitBrowserControlTest, AboutPagesNeedNoEngineAndTheSentinelLoadsUnderItsAddress)
{
    control->Navigate(L"about:blank", true);
    EXPECT_TRUE(recorder.events.empty()); // never during Navigate
    ASSERT_NE(WaitFor("document", L"about:blank"), nullptr);
    // The log was empty, so the fixed positions 0 and 1 also show that nothing else was reported
    // ahead of these two.
    EXPECT_EQ(recorder.IndexOf("before", L"about:blank"), 0);
    EXPECT_EQ(recorder.IndexOf("navigated", L"about:blank"), 1);
    // The events came without an engine view having been made, so they were produced by the
    // control itself.
    EXPECT_EQ(control->GetWebView(), nullptr);
    EXPECT_EQ(control->GetLocationURL(), L"about:blank");
    EXPECT_TRUE(control->GetSilent());

    control->Navigate(L"about:blank3", false);
    ASSERT_NE(WaitFor("document", L"about:blank3"), nullptr);
    EXPECT_EQ(control->GetWebView(), nullptr);
    EXPECT_EQ(control->GetLocationURL(), L"about:blank3");

    Load("/titled.html");
    ASSERT_NE(control->GetWebView(), nullptr);
    // "about:blank3" was already recorded while there was no engine. Without the clear, the wait
    // below would be met by that old event.
    recorder.events.clear();
    // The same sentinel once more, this time with an engine view in place. The host must see the
    // same address and the same order of events as before.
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
    // No hit on the server means that the cancel took effect before a request went out, not merely
    // before the page was shown.
    EXPECT_EQ(server.Hits("/user/play/g.html"), 0);
    EXPECT_EQ(control->GetLocationURL(), Wide(server.Url("/titled.html")));
}

TEST_F(WebKitBrowserControlTest, PageThatNeverFinishesDoesNotBlockTheLoop)
{
    // The document stops in the middle of its body. The 4096 spaces give the engine a fair amount
    // of data to begin with, so that the page can be committed while the rest is still awaited.
    server.AddStalled("/slow.html", "<!doctype html><html><head><title>Slow</title></head><body>" + std::string(4096, ' ') + "partial");
    int ticks = 0;
    const guint timer = g_timeout_add(10, [](gpointer data) -> gboolean { ++*static_cast<int*>(data); return G_SOURCE_CONTINUE; }, &ticks);
    const CString slow = Wide(server.Url("/slow.html"));
    control->Navigate(slow, true);
    ASSERT_NE(WaitFor("navigated", slow), nullptr);
    RunFor(500);
    // A timer of 10 ms can fire about 50 times in the 500 ms. Asking for more than 20 leaves room
    // for a slow machine but still fails if the loop is held up for most of that time.
    EXPECT_GT(ticks, 20);
    EXPECT_EQ(recorder.Find("document", slow), nullptr);
    // The timer writes to the local `ticks`, so it has to be removed before the test ends.
    g_source_remove(timer);

    // A new navigation must also get through while the earlier page is still loading.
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
            // The reference keeps the dialog alive after the handler returns, so the test can
            // close it later. Returning FALSE tells the engine that nobody handled the dialog, and
            // it shows its own.
            s->dialog = webkit_script_dialog_ref(dialog);
            return FALSE;
        }),
        &seen);
    // The alert runs from a timer so that Eval can return first. Called directly, it would hold
    // the script, and Eval with it, until the dialog is closed.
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
    // Closing lets the page's script go on to the line after the alert, which sets the title. The
    // reference taken in the handler is given back afterwards.
    webkit_script_dialog_close(seen.dialog);
    webkit_script_dialog_unref(seen.dialog);
    ASSERT_NE(WaitFor("title", L"after alert"), nullptr);
    g_signal_handler_disconnect(control->GetWebView(), handler);
}

TEST_F(WebKitBrowserControlTest, FramelessPageShowsNoBorderAndNoScrollBars)
{
    // At 3000 by 3000 pixels the page overflows the 640 by 400 window both ways, so scroll bars
    // would appear on both sides if they were allowed. The blue block in the corner makes a border
    // or an offset visible as a wrong colour.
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
        // Rows can be padded, so the step from one row to the next is the row stride and not width
        // times channels. The colours are the page's in decimal: #3050c0 gives 48,80,192 and
        // #c03030 gives 192,48,48.
        const guchar* p = pixels + y * stride + x * channels;
        return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
    };
    EXPECT_EQ(rgb(0, 0), "48,80,192");     // the page starts at the window's corner: no border
    EXPECT_EQ(rgb(100, 50), "48,80,192");
    EXPECT_EQ(rgb(320, 200), "192,48,48");
    EXPECT_EQ(rgb(637, 200), "192,48,48"); // where a vertical scroll bar would be
    EXPECT_EQ(rgb(320, 397), "192,48,48"); // where a horizontal one would be
    EXPECT_EQ(rgb(639, 399), "192,48,48");
    // Released last, because `pixels` points into the image and the checks above read through it.
    g_object_unref(shot);
}

TEST_F(WebKitBrowserControlTest, ClearSiteCacheRemovesTheNamedSitesCache)
{
    // The max-age header makes the answer storable, so that there is a cache entry to remove.
    server.Add("/cached.html", "<!doctype html><html><body>cached</body></html>", "text/html; charset=utf-8",
               "Cache-Control: max-age=3600\r\n");
    Load("/cached.html");
    WebKitWebsiteDataManager* manager =
        webkit_web_context_get_website_data_manager(webkit_web_view_get_context(control->GetWebView()));
    // Wraps the engine's asynchronous listing so that it reads like a plain call: it starts the
    // fetch, runs the loop until the callback has copied the names, and returns them. The list and
    // its entries are freed in the callback, so just the copies leave it.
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
    // The listing is repeated until an entry turns up, and the last result is kept for the
    // comparison below.
    ASSERT_TRUE(RunUntil([&] { before = cachedSites(); return !before.empty(); })) << "nothing was cached";
    EXPECT_NE(std::find(before.begin(), before.end(), "127.0.0.1"), before.end());

    bool done = false;
    // The first removal names a site that was not loaded. It must report that it is done and still
    // leave the list exactly as it was.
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
    // The control is dropped while the removal may still be under way. `done` must stay false
    // afterwards, as a callback would reach into an owner that is gone.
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
        // The base SetUp comes second, so the control of this test is built with the variable
        // already removed.
        WebKitBrowserControlTest::SetUp();
    }
};

TEST_F(WebKitAccelerationTest, ViewsMadeWithGpuRenderingOffNeverUseHardwareAcceleration)
{
    Load("/titled.html");
    ASSERT_NE(control->GetWebView(), nullptr);
    // Without this check the test would prove nothing: if the policy were "never" here too, the
    // last comparison would hold whatever the feature switch does.
    ASSERT_NE(webkit_settings_get_hardware_acceleration_policy(webkit_web_view_get_settings(control->GetWebView())),
              WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER)
        << "the engine itself never accelerates here";

    // The switch is global, so it is set before the second control is made and put back to its
    // defaults once that control's page has loaded. Restoring it right after construction could be
    // too early, since the engine view is made later than the control.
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
    CancelGameAddresses();
    // The same server and port under two host names. To the engine these are two origins, which
    // gives cross-origin frames without a second server.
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
    // "same" is a frame of the page's origin, "cross" one of the other origin, and "nested" a
    // frame of the page's origin inside a frame of the other one. With 4 forms and 2 times that
    // makes 24 cases, 12 on each of the two pages.
    const char* const placements[] = { "same", "cross", "nested" };
    std::vector<std::string> cases;
    for (const bool later : { false, true }) {
        std::string top = "<!doctype html><html><body>";
        for (const char* placement : placements) {
            for (const Form& form : forms) {
                const std::string name = std::string(form.name) + "-" + placement + (later ? "-later" : "-now");
                cases.push_back(name);
                // Fills in a template for one case. For "href-same-now" the %T becomes
                // "/t/href-same-now.html?gameCheck=1", an address without a host, so the target
                // stays on the frame's own origin.
                auto fill = [&](std::string text) {
                    for (auto at = text.find("%T"); at != std::string::npos; at = text.find("%T"))
                        text.replace(at, 2, "/t/" + name + ".html?gameCheck=1");
                    for (auto at = text.find("%D"); at != std::string::npos; at = text.find("%D"))
                        text.replace(at, 2, later ? "1" : "0");
                    return text;
                };
                std::string call;
                // The "meta" form has no script to start; its delay is written into the tag
                // through %D.
                if (*form.body) call = later ? "<script>setTimeout(go, 1000);</script>" : "<script>go();</script>";
                server.Add("/f/" + name + ".html", "<!doctype html><html><head>" + fill(form.head) + "</head><body>" +
                                                        fill(form.body) + call + "</body></html>");
                server.Add("/t/" + name + ".html",
                           "<!doctype html><html><body>target<img src=\"/b/" + name + ".png\"></body></html>");
                // The image is empty on purpose: what counts is that it is requested, which
                // happens when the target page has loaded in the frame.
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
        // The case names end in the time they belong to, so the suffix picks those that are on
        // this page. "meta-cross-later" is checked with "/frames-later.html" and not with the
        // other page.
        const std::string suffix = std::string(page) == "/frames-now.html" ? "-now" : "-later";
        std::vector<std::string> mine;
        for (const auto& name : cases)
            if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                mine.push_back(name);
        ExpectFramesKeepTheirLoads(page, mine);
    }
}

// The page's own top-frame navigations of a game address stay the page's in
// every scripted form (the host takes them as commands and cancels them).
TEST_F(WebKitBrowserControlTest, TheTopFramesScriptedGameAddressesStayThePages)
{
    CancelGameAddresses();
    // The first address carries no gameCheck and so is not cancelled. The server's redirect then
    // leads to one that does, and that second step must be reported as the page's as well.
    server.AddRedirect("/r/top.html", "/user/play/g.html?gameCheck=redirect");
    const std::string other = "http://localhost:" + std::to_string(server.Port());
    server.Add("/framed.html", "<!doctype html><html><body><iframe src=\"/frame.html\"></iframe>"
                               "<iframe src=\"" + other + "/frame.html\"></iframe></body></html>");
    // The first frame shares the page's origin, so the test's script may reach into it and run
    // code there. The second frame comes from the other host name.
    const std::string sameFrame = "frames[0]";
    // Builds a script that adds a link to the window `in` and clicks it. The form's name goes into
    // the query, so that the address shows which script caused the navigation; an empty target
    // leaves the attribute out.
    auto link = [](const std::string& in, const std::string& target, const std::string& form) {
        return "var a = " + in + ".document.createElement('a'); a.href = '" + "/user/play/g.html?gameCheck=" + form + "';" +
               (target.empty() ? "" : "a.target = '" + target + "';") + in + ".document.body.appendChild(a); a.click()";
    };
    const char* const forms[] = { "href", "assign", "replace", "meta", "link", "submit", "form-submit", "open-self",
                                  "redirect", "frame-top", "frame-top-link" };
    // Runs parallel to `forms`: the script at a position must lead to an address whose gameCheck
    // value is the name at the same position, because the loop builds the expected address from
    // that name. Add to both lists together.
    const std::string scripts[] = {
        "location.href = '/user/play/g.html?gameCheck=href'",
        "location.assign('/user/play/g.html?gameCheck=assign')",
        "location.replace('/user/play/g.html?gameCheck=replace')",
        "var m = document.createElement('meta'); m.httpEquiv = 'refresh';"
        "m.content = '0;url=/user/play/g.html?gameCheck=meta'; document.head.appendChild(m)",
        link("window", "", "link"),
        "var f = document.createElement('form'); f.action = '/user/play/g.html'; var i = document.createElement('input');"
        "i.type = 'hidden'; i.name = 'gameCheck'; i.value = 'submit'; f.appendChild(i); document.body.appendChild(f); f.requestSubmit()",
        "var f = document.createElement('form'); f.action = '/user/play/g.html'; var i = document.createElement('input');"
        "i.type = 'hidden'; i.name = 'gameCheck'; i.value = 'form-submit'; f.appendChild(i); document.body.appendChild(f); f.submit()",
        "window.open('/user/play/g.html?gameCheck=open-self', '_self')",
        "location.href = '/r/top.html'",
        sameFrame + ".eval(\"top.location.href = '/user/play/g.html?gameCheck=frame-top'\")",
        link(sameFrame, "_top", "frame-top-link"),
    };
    for (std::size_t i = 0; i < std::size(scripts); ++i) {
        // Names beginning with "frame" need a page with frames to act from; "form-submit" does not
        // match and uses the plain page.
        const bool framed = std::string(forms[i]).rfind("frame", 0) == 0;
        Load(framed ? "/framed.html" : "/titled.html");
        // Removes the load's events, and also the old "document" event, which would otherwise let
        // the next round's Load of the same page return at once.
        recorder.events.clear();
        Eval(scripts[i] + "; 0");
        const Event* e = WaitFor("before", Wide(server.Url(std::string("/user/play/g.html?gameCheck=") + forms[i])));
        ASSERT_NE(e, nullptr) << forms[i];
        EXPECT_TRUE(e->mainFrame) << forms[i];
    }
}

// The other ways a frame's page changes: links and forms in the frame (also
// aimed at a sibling frame by name), its location set by its parent's or a
// sibling's script of its own origin, a server redirect of a
// navigation or of the frame's first address, and history moves inside the
// frame. Each from the page's origin or another, one or two levels down, at
// once or a second later: the frame's page loads in the frame and nothing of
// it reaches the host as the page's own.
TEST_F(WebKitBrowserControlTest, FramesNavigatedInEveryOtherWayAreNeverThePages)
{
    CancelGameAddresses();
    const std::string self = "http://127.0.0.1:" + std::to_string(server.Port());
    const std::string other = "http://localhost:" + std::to_string(server.Port());
    // %T the target, %N the case, %C runs go() at once or a second later,
    // %S the address of a sibling frame's page, %I the frame's index in its parent.
    struct Form {
        const char* name;
        const char* frame;   // the frame's page
        const char* parent;  // next to the frame in its parent
        const char* sibling; // a sibling frame's page, if any
        bool redirectSrc;    // the frame's own address redirects to the target
        // A script of another origin than the frame's that sets its location
        // announces nothing the client can see: only the same-origin case holds.
        bool sameOriginOnly = false;
    };
    // Starts go() from within the frame's own page. The forms in which the parent or a sibling
    // acts carry %C in their own script instead.
    const char* const call = "<script>%C</script>";
    const Form forms[] = {
        { "link", "<a id=\"a\" href=\"%T\">a</a><script>function go() { document.getElementById('a').click(); }</script>", "", "", false },
        { "link-self", "<a id=\"a\" target=\"_self\" href=\"%T\">a</a><script>function go() { document.getElementById('a').click(); }</script>", "", "", false },
        { "submit", "<form id=\"f\" action=\"/t/%N.html\"><input type=\"hidden\" name=\"gameCheck\" value=\"1\"></form>"
                    "<script>function go() { document.getElementById('f').requestSubmit(); }</script>", "", "", false },
        { "post", "<form id=\"f\" method=\"post\" action=\"%T\"><input type=\"hidden\" name=\"a\" value=\"1\"></form>"
                  "<script>function go() { document.getElementById('f').submit(); }</script>", "", "", false },
        { "named", "<a id=\"a\" target=\"s-%N\" href=\"%T\">a</a><script>function go() { document.getElementById('a').click(); }</script>",
                   "<iframe name=\"s-%N\" src=\"%S\"></iframe>", "<!doctype html><html><body>sibling</body></html>", false },
        { "parent", "", "<script>(function () { var el = document.getElementById('x-%N'), done = false;"
                        "el.addEventListener('load', function () { if (done) return; done = true;"
                        "function go() { el.contentWindow.location = '%T'; } %C }); })();</script>", "", false, true },
        { "sibling", "", "<iframe src=\"%S\"></iframe>",
                     "<!doctype html><html><body><script>function go() { parent.frames[%I].location = '%T'; }"
                     "window.addEventListener('load', function () { %C });</script></body></html>", false, true },
        { "redirect", "<script>function go() { location.href = '/r/%N.html'; }</script>", "", "", false },
        { "redirect-src", "", "", "", true },
        // To the target and back after each load (a move before it would replace the entry), then forward.
        { "history", "<script>function go() { location.href = '%T'; }"
                     "window.addEventListener('load', function () {"
                     "if (!sessionStorage.getItem('%N-went')) { sessionStorage.setItem('%N-went', '1'); %C }"
                     "else if (!sessionStorage.getItem('%N-fwd')) { sessionStorage.setItem('%N-fwd', '1');"
                     "setTimeout(function () { history.forward(); }, 0); } });</script>",
                     "", "", false },
    };
    const char* const placements[] = { "same", "cross", "nested" };
    // One page for each form and time, its cases side by side.
    // A page for each form and time with its cases side by side; a history
    // move goes back in the whole page's history, so each of those has a page.
    struct Page {
        std::string path, html;
        int frames = 0;
        std::vector<std::string> cases;
    };
    std::vector<Page> pages;
    for (const bool later : { false, true }) {
        for (const Form& form : forms) {
            const bool history = std::string(form.name) == "history";
            for (const char* placement : placements) {
                const std::string name = std::string(form.name) + "-" + placement + (later ? "-later" : "-now");
                const std::string where(placement);
                if (form.sameOriginOnly && where != "same") continue;
                // "same" is the first placement, so it opens a new page and the "cross" and
                // "nested" cases of that form join it through back(). Reordering the placements
                // would put cases on the wrong page.
                if (pages.empty() || history || where == "same")
                    pages.push_back({ "/others-" + (history ? name : std::string(form.name) + (later ? "-later" : "-now")) + ".html",
                                      "<!doctype html><html><body>", 0, {} });
                Page& top = pages.back();
                top.cases.push_back(name);
                // The frame's origin, and its parent's (the top page's, or an outer frame of the other origin).
                const std::string frameOrigin = where == "cross" ? other : self;
                const std::string parentOrigin = where == "nested" ? other : self;
                const std::string siblingOrigin = where == "same" ? frameOrigin : (frameOrigin == self ? other : self);
                // What a sibling's script needs to find the frame as parent.frames[n]. On the
                // "named" page the "same" case adds its frame and a sibling, so "cross" starts at
                // index 2; a nested frame is the first in its outer page and has index 0.
                const int index = where == "nested" ? 0 : top.frames;
                auto fill = [&](std::string text) {
                    // A history case starts from a zero timer and not directly, so that the move
                    // happens after the load event and gets a history entry of its own.
                    text = Replace(text, "%C", later ? "setTimeout(go, 1000);" : (history ? "setTimeout(go, 0);" : "go();"));
                    text = Replace(text, "%T", "/t/" + name + ".html?gameCheck=1");
                    text = Replace(text, "%N", name);
                    text = Replace(text, "%I", std::to_string(index));
                    // The sibling of a "named" case comes from the parent's origin, so in the
                    // "cross" and "nested" placements the link aims at a frame of another origin
                    // than its own.
                    const std::string sibling = std::string(form.name) == "named" ? parentOrigin : siblingOrigin;
                    return Replace(text, "%S", sibling + "/s/" + name + ".html");
                };
                std::string framePage = fill(form.frame);
                // Appended for the forms whose frame page defines go(). "history" defines it too
                // but starts it from its load listener, and a second start would upset the
                // sequence of moves.
                if (!history && std::string(form.frame).find("go()") != std::string::npos) framePage += fill(call);
                server.Add("/f/" + name + ".html", "<!doctype html><html><body>" + framePage + "</body></html>");
                if (*form.sibling) server.Add("/s/" + name + ".html", fill(form.sibling));
                std::string target = "<!doctype html><html><body>target<img src=\"/b/" + name + ".png\"></body></html>";
                // A history case visits the target twice: the frame goes to the target, the target
                // goes back, the frame goes forward, and the second visit writes the beacon. The
                // flags in sessionStorage survive these loads and carry the case's name, so cases
                // do not disturb each other.
                if (history)
                    // The beacon comes on the second visit: the move forward.
                    target = fill("<!doctype html><html><body>target<script>"
                                  "if (!sessionStorage.getItem('%N-back')) { sessionStorage.setItem('%N-back', '1');"
                                  "window.addEventListener('load', function () { setTimeout(function () { history.back(); }, 0); }); }"
                                  "else document.write('<img src=\"/b/%N.png\">');</script></body></html>");
                server.Add("/t/" + name + ".html", target);
                server.Add("/b/" + name + ".png", "", "image/png");
                // Registered for each case to keep the loop simple; the "redirect" form navigates
                // to it and "redirect-src" has it as the frame's first address.
                server.AddRedirect("/r/" + name + ".html", "/t/" + name + ".html?gameCheck=1");
                const std::string path = form.redirectSrc ? "/r/" + name + ".html" : "/f/" + name + ".html";
                std::string element = "<iframe id=\"x-" + name + "\" src=\"" + frameOrigin + path + "\"></iframe>";
                // This form has no script in the frame that could wait, so for the later time the
                // frame itself is created after a second, already pointing at the redirect.
                if (form.redirectSrc && later)
                    element = "<script>setTimeout(function () { var f = document.createElement('iframe');"
                              "f.src = '" + frameOrigin + path + "'; document.body.appendChild(f); }, 1000);</script>";
                const std::string beside = fill(form.parent);
                if (where == "nested") {
                    server.Add("/outer/" + name + ".html", "<!doctype html><html><body>" + element + beside + "</body></html>");
                    top.html += "<iframe src=\"" + other + "/outer/" + name + ".html\"></iframe>";
                    ++top.frames;
                } else {
                    top.html += element + beside;
                    // Counts the frames this case added to the top page, including a sibling in
                    // the markup beside it, to keep the next case's index right. A sibling in a
                    // nested case sits in the outer page and is not counted.
                    top.frames += 1 + (beside.find("<iframe") != std::string::npos ? 1 : 0);
                }
            }
        }
    }
    // The closing tags are added here, after the last case has been appended to its page.
    for (const Page& top : pages) server.Add(top.path, top.html + "</body></html>");

    for (const Page& top : pages) ExpectFramesKeepTheirLoads(top.path, top.cases);
}
