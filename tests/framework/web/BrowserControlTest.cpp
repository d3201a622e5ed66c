/*
 * Checks the browser layer from plain functions up to a whole simulated view: which site a cache
 * filter names, how a script value reads as text, and which events a navigation raises. The first
 * two compare direct calls with expected values. For the third, a Log receives the view's events
 * as strings, so a navigation is judged as one ordered list. Navigate and Refresh only queue their
 * work, so RunAllPending has to run before their events can be read.
 */
#include <gtest/gtest.h>

#include <limits>

#include "framework/web/BrowserControl.h"
#include "framework/core/Text.h"
#include "framework/sim/SimBrowserControl.h"

using orv::CacheFilterNamesSite;
using orv::CSimBrowserControl;
using orv::ExternalValue;

TEST(BrowserControl, CacheFilterNamesTheSiteOfItsHostOrASiteContainingIt)
{
    struct Case {
        const wchar_t* site;
        const wchar_t* filter;
        bool names;
    };
    const Case cases[] = {
        { L"example.com", L"http://cdn.example.com/res/client.swf", true },
        { L"example.com", L"https://EXAMPLE.com:8443/x", true },
        { L"example.com", L"http://user:pw@example.com/", true },
        { L"example.com", L"http://badexample.com/", false },   // not a sub-domain
        { L"example.com", L"http://example.com.evil.net/", false },
        { L"127.0.0.1", L"http://127.0.0.1:18473/user/play/", true },
        { L"::1", L"http://[::1]:80/", true },
        { L"example.com", L"example", true },                   // a bare fragment: the site name contains it
        { L"example.com", L"Example", false },                  // case-sensitive, as a substring test is
        { L"example.com", L"client.swf", false },
        { L"example.com", L"", false },
        { L"", L"http://x/", false },
        { L"example.com", L"http:///nohost", false },
    };
    // Rows share one source position in the loop, so the site and filter are printed to tell which
    // one failed.
    for (const auto& c : cases)
        EXPECT_EQ(CacheFilterNamesSite(c.site, c.filter), c.names)
            << testing::PrintToString(CString(c.site)) << " / " << testing::PrintToString(CString(c.filter));
}

TEST(BrowserControl, ExternalValuesAsTextFollowScript)
{
    EXPECT_EQ(ExternalValue::String(L"Máy chủ").AsText(), CString(L"Máy chủ"));
    EXPECT_EQ(ExternalValue::String(L"").AsText(), CString(L""));
    EXPECT_EQ(ExternalValue::Number(42).AsText(), CString(L"42"));
    // Script writes negative zero without its sign, which C++ number formatting would normally
    // keep.
    EXPECT_EQ(ExternalValue::Number(-0.0).AsText(), CString(L"0"));
    EXPECT_EQ(ExternalValue::Number(1.5).AsText(), CString(L"1.5"));
    EXPECT_EQ(ExternalValue::Number(std::numeric_limits<double>::quiet_NaN()).AsText(), CString(L"NaN"));
    EXPECT_EQ(ExternalValue::Number(-std::numeric_limits<double>::infinity()).AsText(), CString(L"-Infinity"));
    EXPECT_EQ(ExternalValue::Bool(true).AsText(), CString(L"true"));
    // These four kinds have no text at all, and the result tests false. That differs from
    // String(L""), whose text is present but empty.
    EXPECT_FALSE(ExternalValue::Undefined().AsText());
    EXPECT_FALSE(ExternalValue::Null().AsText());
    EXPECT_FALSE(ExternalValue::Object().AsText());
    EXPECT_FALSE(ExternalValue::Function().AsText());
}

namespace {

// Turns each event into a word and its address or title, so one vector comparison checks kind,
// order and content together.
class Log : public orv::IBrowserEvents {
public:
    std::vector<std::string> events;
    // The answer given to both questions, before a navigation and before a new window. The
    // question is logged either way, so a cancelled navigation still leaves its "before" line.
    bool cancel = false;
    void OnBeforeNavigate(const CString& url, bool mainFrame, bool& c) override
    {
        events.push_back((mainFrame ? "before " : "frame ") + orv::WideToUtf8(url));
        c = cancel;
    }
    void OnNewWindow(const CString& url, bool& c) override
    {
        events.push_back("newwindow " + orv::WideToUtf8(url));
        c = cancel;
    }
    void OnNavigateComplete(const CString& url) override { events.push_back("navigated " + orv::WideToUtf8(url)); }
    void OnDocumentComplete(const CString& url) override { events.push_back("document " + orv::WideToUtf8(url)); }
    void OnTitleChange(const CString& title) override { events.push_back("title " + orv::WideToUtf8(title)); }
};

} // namespace

TEST(SimBrowserControl, EventsComeFromTheLoopInTheEnginesOrder)
{
    Log log;
    CSimBrowserControl view(log, {});
    view.SetPageTitle(L"http://h/a", L"A");
    view.Navigate(L"http://h/a", true);
    // Nothing may arrive from inside Navigate itself; the events come with the next run of the
    // loop.
    EXPECT_TRUE(log.events.empty());
    CSimBrowserControl::RunAllPending();
    EXPECT_EQ(log.events, (std::vector<std::string> { "before http://h/a", "navigated http://h/a", "title A", "document http://h/a" }));
    EXPECT_EQ(view.GetLocationURL(), L"http://h/a");

    // A later navigation supersedes one still loading; a cancelled one changes nothing.
    log.events.clear();
    view.Navigate(L"http://h/b", true);
    view.Navigate(L"http://h/c", true);
    CSimBrowserControl::RunAllPending();
    // Both navigations ask their question, but only the second goes on to load. Page c was given
    // no title, so its title event is the bare word with a trailing space.
    EXPECT_EQ(log.events, (std::vector<std::string> { "before http://h/b", "before http://h/c", "navigated http://h/c", "title ",
                                                      "document http://h/c" }));
    log.events.clear();
    log.cancel = true;
    // The cancelled click is reported to the caller as false, and neither the address nor the
    // history takes up d.
    EXPECT_FALSE(view.PageClickLink(L"http://h/d"));
    CSimBrowserControl::RunAllPending();
    EXPECT_EQ(log.events, (std::vector<std::string> { "before http://h/d" }));
    EXPECT_EQ(view.GetLocationURL(), L"http://h/c");
    EXPECT_EQ(view.History(), (std::vector<CString> { L"http://h/a", L"http://h/c" }));
}

TEST(SimBrowserControl, RefreshReloadsTheCurrentPageAndFramesRaiseOnlyTheirQuestion)
{
    Log log;
    CSimBrowserControl view(log, {});
    view.Refresh(); // nothing loaded yet: nothing to reload
    CSimBrowserControl::RunAllPending();
    EXPECT_TRUE(log.events.empty());
    view.Navigate(L"http://h/a", true);
    CSimBrowserControl::RunAllPending();
    log.events.clear();
    view.Refresh();
    EXPECT_TRUE(view.FrameNavigate(L"http://ads/x"));
    CSimBrowserControl::RunAllPending();
    // The frame's line comes first although Refresh was called earlier: the frame asks during the
    // call, while the reload waits for the loop.
    EXPECT_EQ(log.events, (std::vector<std::string> { "frame http://ads/x", "before http://h/a", "navigated http://h/a",
                                                      "document http://h/a" }));
    // The first Refresh counts too, although it had no page to reload.
    EXPECT_EQ(view.RefreshCount(), 2);
}
