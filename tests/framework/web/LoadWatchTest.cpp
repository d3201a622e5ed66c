/*
 * Tests the watch on a navigation that starts but never arrives: once kLoadStartLimitMs has passed
 * it is asked a second time, and if that is lost as well it is only reported. Time is the
 * simulation's virtual clock, so Wait both advances it and runs what the views then have to do.
 * The recorded events show what was asked, and captured stderr shows what was logged. The last
 * test covers the shortening of addresses that keeps query values out of such log lines.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/Text.h"
#include "framework/sim/Sim.h"
#include "framework/sim/SimBrowserControl.h"
#include "framework/web/LoadWatch.h"

using orv::CSimBrowserControl;
using orv::kLoadStartLimitMs;

namespace {

class Log : public orv::IBrowserEvents {
public:
    std::vector<std::string> events;
    // Cancels each navigation whose address contains this text; empty cancels none.
    std::wstring cancelContaining;
    void OnBeforeNavigate(const CString& url, bool mainFrame, bool& cancel) override
    {
        events.push_back((mainFrame ? "before " : "frame ") + orv::WideToUtf8(url));
        // The empty check has to come first: find with an empty string succeeds at position 0,
        // which would cancel every navigation.
        cancel = !cancelContaining.empty() && url.find(cancelContaining) != CString::npos;
    }
    void OnNewWindow(const CString&, bool&) override {}
    void OnNavigateComplete(const CString& url) override { events.push_back("navigated " + orv::WideToUtf8(url)); }
    void OnDocumentComplete(const CString& url) override { events.push_back("document " + orv::WideToUtf8(url)); }
    void OnTitleChange(const CString&) override {}
};

// Resets the simulation on both sides of a test, so neither the clock nor pending work carries
// over.
class LoadWatch : public testing::Test {
protected:
    void SetUp() override { orv::sim::Reset(); }
    void TearDown() override { orv::sim::Reset(); }
    // Moves the virtual clock and lets the views run what became due.
    static void Wait(unsigned ms)
    {
        // The clock moves first, so that work falling due at the new time is run by the same call.
        orv::sim::AdvanceTime(ms);
        CSimBrowserControl::RunAllPending();
    }
};

// Its query holds an account and a signature, so the log checks have something that must not
// appear.
const char* const kSigned = "http://h:8080/user/play/?acc=bob&time=1&sign=0123456789abcdef";

} // namespace

TEST_F(LoadWatch, ANavigationTheEngineLosesIsAskedAgainOnceAndLoggedWithoutItsQuery)
{
    Log log;
    CSimBrowserControl view(log, {});
    view.LoseNextNavigations(1);
    view.Navigate(orv::Utf8ToWide(kSigned), true);
    CSimBrowserControl::RunAllPending();
    const std::vector<std::string> asked { std::string("before ") + kSigned };
    EXPECT_EQ(log.events, asked); // decided, started, then dropped

    testing::internal::CaptureStderr();
    // One millisecond short of the limit nothing has changed; the single millisecond further down
    // then reaches it exactly and triggers the repeat.
    Wait(kLoadStartLimitMs - 1);
    EXPECT_EQ(log.events, asked);
    log.events.clear();
    Wait(1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.events, (std::vector<std::string> { std::string("before ") + kSigned, std::string("navigated ") + kSigned,
                                                      std::string("document ") + kSigned }));
    // The path has to stay in the message so that the page can be recognised, while the query's
    // names and values must be gone.
    EXPECT_NE(err.find("http://h:8080/user/play/ did not load"), std::string::npos) << err;
    EXPECT_EQ(err.find("sign"), std::string::npos) << err;
    EXPECT_EQ(err.find("acc=bob"), std::string::npos) << err;

    // Loaded: nothing more is asked, however long it stays.
    log.events.clear();
    Wait(10 * kLoadStartLimitMs);
    EXPECT_TRUE(log.events.empty());
}

TEST_F(LoadWatch, ANavigationLostTwiceIsAskedOnlyOnceMore)
{
    Log log;
    CSimBrowserControl view(log, {});
    // Two losses use up both the host's request and the watch's own repeat.
    view.LoseNextNavigations(2);
    view.Navigate(L"http://h/login/?next=x", true);
    testing::internal::CaptureStderr();
    // Ten limits leave ample time for a third request, so the two "before" lines show that the
    // watch stops after one repeat.
    Wait(10 * kLoadStartLimitMs);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.events, (std::vector<std::string> { "before http://h/login/?next=x", "before http://h/login/?next=x" }));
    EXPECT_NE(err.find("http://h/login/ did not load"), std::string::npos) << err;
    EXPECT_NE(err.find("http://h/login/ still does not load"), std::string::npos) << err;
    EXPECT_EQ(err.find("next=x"), std::string::npos) << err;
    // The host's next request goes through.
    log.events.clear();
    // Giving up on one navigation must not block the next one the host asks for, even to the same
    // page.
    view.Navigate(L"http://h/login/", true);
    CSimBrowserControl::RunAllPending();
    EXPECT_EQ(log.events, (std::vector<std::string> { "before http://h/login/", "navigated http://h/login/",
                                                      "document http://h/login/" }));
}

TEST_F(LoadWatch, WhatLoadsInTimeOrTheHostCancelsOrNeedsNoEngineIsNeverAskedAgain)
{
    struct Case {
        const wchar_t* url;
        const wchar_t* cancel;
        std::vector<std::string> events;
    };
    // Each row ends its watch in another way: by loading, by the host's cancel, or by an address
    // that needs no engine. A repeat would show up as a second "before" line.
    const Case cases[] = {
        { L"http://h/a", L"", { "before http://h/a", "navigated http://h/a", "document http://h/a" } },
        { L"http://h/gameCheck", L"gameCheck", { "before http://h/gameCheck" } }, // taken as a command
        { L"about:blank", L"", { "before about:blank", "navigated about:blank", "document about:blank" } },
    };
    for (const Case& c : cases) {
        Log log;
        log.cancelContaining = c.cancel;
        CSimBrowserControl view(log, {});
        view.Navigate(c.url, true);
        CSimBrowserControl::RunAllPending();
        // Capture starts after the page has settled, so anything in it comes from the watch during
        // the long wait.
        testing::internal::CaptureStderr();
        Wait(10 * kLoadStartLimitMs);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << orv::WideToUtf8(c.url);
        EXPECT_EQ(log.events, c.events) << orv::WideToUtf8(c.url);
    }
}

TEST_F(LoadWatch, ALaterNavigationReplacesTheWatchedOne)
{
    Log log;
    CSimBrowserControl view(log, {});
    view.LoseNextNavigations(1);
    view.Navigate(L"http://h/first", true);
    // Stops at half the limit, so the first navigation is still being watched when the second
    // replaces it. The one simulated loss falls on the first, and the second loads normally.
    orv::sim::AdvanceTime(kLoadStartLimitMs / 2);
    view.Navigate(L"http://h/second", true);
    CSimBrowserControl::RunAllPending();
    EXPECT_EQ(log.events, (std::vector<std::string> { "before http://h/first", "before http://h/second",
                                                      "navigated http://h/second", "document http://h/second" }));
    log.events.clear();
    Wait(10 * kLoadStartLimitMs);
    EXPECT_TRUE(log.events.empty()); // the first is not asked again once the host moved on
    EXPECT_EQ(view.GetLocationURL(), L"http://h/second");
}

TEST(AddressForLog, KeepsSchemeHostPortAndPathOnly)
{
    struct Case {
        const wchar_t* url;
        const wchar_t* logged;
    };
    const Case cases[] = {
        { L"http://h:80/user/play/?acc=a&sign=s", L"http://h:80/user/play/" },
        { L"https://user:pw@h/p#frag", L"https://h/p" },
        { L"http://h/a@b?x=1", L"http://h/a@b" },        // an "@" in the path is no user info
        { L"http://u@h", L"http://h" },
        { L"app://loadgame|http://h/?sign=s", L"app://loadgame|http://h/" },
        { L"about:blank", L"about:blank" },
    };
    for (const Case& c : cases) EXPECT_EQ(orv::AddressForLog(c.url), c.logged) << orv::WideToUtf8(c.url);
}
