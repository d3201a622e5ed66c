// A view whose page cannot load or whose page's process dies, on the
// headless back end and its virtual clock.
#include <gtest/gtest.h>

#include <memory>

#include "browser/CIEView.h"
#include "browser/IEViewLinks.h"
#include "framework/core/Text.h"
#include "framework/sim/Sim.h"
#include "framework/sim/SimBrowserControl.h"

using orv::CSimBrowserControl;
using orv::LoadFailure;

namespace {

// Its host is the name the tests give to SetUnreachable, so that call decides whether this page
// can load.
constexpr wchar_t kPage[] = L"http://site.example/login/";

// The smallest parent a view needs. The view is a member created in OnCreate, so it already has
// its browser when Make returns.
class Host : public CWnd {
public:
    CIEView m_view;
    BOOL Make() { return CreateEx(0, nullptr, L"host", WS_POPUP, RECT{0, 0, 680, 370}, nullptr, 0); }

protected:
    int OnCreate(LPCREATESTRUCT cs) override
    {
        // The base class goes first, and -1 from it stops the creation before a child view is
        // made.
        if (CWnd::OnCreate(cs) == -1) return -1;
        m_view.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 680, 370}, this, CIEView::kViewId);
        return 0;
    }
};

// A retry is recognised by a growing list of requested addresses, not by what the view says about
// itself. Time passes only when a test advances the clock.
class CIEViewRecoveryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clears clock and simulation before the window exists, so nothing from an earlier test
        // can fire in this one.
        sim::Reset();
        // With empty links no main frame takes part, and addresses are judged as a plain browser
        // would.
        orv::SetIEViewLinks({});
        m_host = std::make_unique<Host>();
        ASSERT_TRUE(m_host->Make());
    }
    void TearDown() override
    {
        // The window goes first, while the simulation its view was made in is still in place.
        m_host.reset();
        sim::Reset();
    }

    CIEView& View() { return m_host->m_view; }
    CSimBrowserControl& Browser() { return *CSimBrowserControl::From(View().GetBrowser()); }
    std::size_t Requests() { return Browser().Requested().size(); }
    void Load(const CString& url)
    {
        // Navigate only starts the load. RunAllPending brings it to its end, whether that is a
        // page or a failure.
        View().Navigate(url);
        CSimBrowserControl::RunAllPending();
    }
    // Advances the clock; returns whether a new request was made meanwhile.
    bool RequestedWithin(unsigned ms)
    {
        const std::size_t before = Requests();
        // The order matters: advancing the clock lets a due retry make its request, and
        // RunAllPending then finishes that load. If it fails again, the next delay has started by
        // the time this returns.
        sim::AdvanceTime(ms);
        CSimBrowserControl::RunAllPending();
        return Requests() > before;
    }
    bool FailurePageSays(const CString& text)
    {
        // The page is held as UTF-8, so the wide text is converted before the search.
        return Browser().FailurePage().find(orv::WideToUtf8(text)) != std::string::npos;
    }

    std::unique_ptr<Host> m_host;
};

TEST_F(CIEViewRecoveryTest, AFailedLoadShowsTheClientsPageAndRetriesOnAGrowingSchedule)
{
    Browser().SetUnreachable(L"site.example");
    Load(kPage);
    ASSERT_TRUE(View().ShowsFailure());
    EXPECT_EQ(View().FailureReason(), LoadFailure::NoAnswer);
    EXPECT_TRUE(FailurePageSays(L"Máy chủ không trả lời"));
    EXPECT_TRUE(Browser().History().empty());

    // The delay doubles from 2 to 32 seconds and is then held at 60, where doubling would give 64.
    for (const unsigned delay : {2000u, 4000u, 8000u, 16000u, 32000u, 60000u, 60000u}) {
        // Nothing may happen one millisecond early and the request must come with the next one:
        // for the first delay, none in 1999 ms and one at 2000.
        EXPECT_FALSE(RequestedWithin(delay - 1)) << delay;
        EXPECT_TRUE(RequestedWithin(1)) << delay;
        EXPECT_EQ(Browser().Requested().back(), kPage);
        EXPECT_TRUE(View().ShowsFailure());
    }

    // The site is back: the next retry loads the page, and the retries stop.
    Browser().SetUnreachable({});
    EXPECT_TRUE(RequestedWithin(60000));
    EXPECT_FALSE(View().ShowsFailure());
    EXPECT_TRUE(Browser().FailurePage().empty());
    EXPECT_EQ(Browser().GetLocationURL(), kPage);
    // Five times the longest delay, so a retry timer that was still running would be noticed.
    EXPECT_FALSE(RequestedWithin(300000));

    // A later failure starts the schedule over.
    Browser().SetUnreachable(L"site.example", LoadFailure::Certificate);
    Load(L"http://site.example/other/");
    EXPECT_TRUE(FailurePageSays(L"Kết nối không an toàn"));
    // After a success the first delay is 2000 ms again, not the 60000 reached before.
    EXPECT_FALSE(RequestedWithin(1999));
    EXPECT_TRUE(RequestedWithin(1));
    EXPECT_EQ(Browser().Requested().back(), L"http://site.example/other/");
}

TEST_F(CIEViewRecoveryTest, TheDesktopsNetworkDecidesTheReasonAndItsReturnRetriesAtOnce)
{
    sim::SetNetworkAvailable(false);
    Browser().SetUnreachable(L"site.example");
    Load(kPage);
    // The site is just as unreachable as in the test above, which reported NoAnswer; the missing
    // network takes precedence.
    EXPECT_EQ(View().FailureReason(), LoadFailure::NoNetwork);
    EXPECT_TRUE(FailurePageSays(L"Không có kết nối mạng"));

    Browser().SetUnreachable({});
    const std::size_t before = Requests();
    sim::SetNetworkAvailable(true);
    // Counted before the clock or the engine moves on, so the retry is made inside the call that
    // reports the network.
    EXPECT_EQ(Requests(), before + 1);
    CSimBrowserControl::RunAllPending();
    EXPECT_FALSE(View().ShowsFailure());

    // Network news without a failure loads nothing.
    sim::SetNetworkAvailable(false);
    sim::SetNetworkAvailable(true);
    EXPECT_EQ(Requests(), before + 1);
}

TEST_F(CIEViewRecoveryTest, TheRetryButtonAndARefreshRetryTheFailedAddressAtOnce)
{
    // Without a failure page the button reaches nobody.
    Load(kPage);
    EXPECT_FALSE(Browser().PressRetry());

    Browser().SetUnreachable(L"site.example");
    Load(L"http://site.example/next/");
    ASSERT_TRUE(View().ShowsFailure());
    std::size_t before = Requests();
    EXPECT_TRUE(Browser().PressRetry());
    EXPECT_EQ(Requests(), before + 1);
    EXPECT_EQ(Browser().Requested().back(), L"http://site.example/next/");
    // Lets the retried load fail as well, so the failure page is up again before the refresh.
    CSimBrowserControl::RunAllPending();

    // F5 on the failure page: the failed address, not the last page's reload.
    before = Requests();
    View().Refresh();
    EXPECT_EQ(Requests(), before + 1);
    EXPECT_EQ(Browser().Requested().back(), L"http://site.example/next/");
    // An engine refresh would reload the last page that did load, since the failed address was
    // never committed.
    EXPECT_EQ(Browser().RefreshCount(), 0);
}

TEST_F(CIEViewRecoveryTest, TheHostsOwnNavigationEndsTheRetries)
{
    Browser().SetUnreachable(L"site.example");
    Load(kPage);
    ASSERT_TRUE(View().ShowsFailure());
    // Makes the old address reachable again, so a leftover retry would succeed and replace the new
    // page; the location check at the end would show it.
    Browser().SetUnreachable({});
    Load(L"http://elsewhere.example/");
    EXPECT_FALSE(View().ShowsFailure());
    EXPECT_FALSE(RequestedWithin(120000));
    EXPECT_EQ(Browser().GetLocationURL(), L"http://elsewhere.example/");
}

// On the test's clock the deaths come at 0, 59 and 121 seconds. The second is too close to the
// first. The third is 62 seconds after the second, counting the 2 seconds until the retry, and is
// reloaded.
TEST_F(CIEViewRecoveryTest, ADeadPageIsReloadedOnceAMinuteAndThenShowsTheFailurePage)
{
    Load(kPage);
    Browser().KillWebProcess();
    EXPECT_EQ(Browser().Requested().back(), kPage);
    EXPECT_EQ(Requests(), 2u);
    CSimBrowserControl::RunAllPending();
    EXPECT_FALSE(View().ShowsFailure());

    // A second death within the minute: no loop, the client's page.
    sim::AdvanceTime(59000);
    Browser().KillWebProcess();
    EXPECT_EQ(Requests(), 2u);
    ASSERT_TRUE(View().ShowsFailure());
    EXPECT_EQ(View().FailureReason(), LoadFailure::Crashed);
    EXPECT_TRUE(FailurePageSays(L"Trang bị dừng đột ngột"));
    // ... which retries on its schedule like any failure.
    EXPECT_TRUE(RequestedWithin(2000));
    EXPECT_FALSE(View().ShowsFailure());

    // A death more than a minute after the last one is reloaded again.
    sim::AdvanceTime(60000);
    Browser().KillWebProcess();
    EXPECT_FALSE(View().ShowsFailure());
    EXPECT_EQ(Browser().Requested().back(), kPage);
}

// The address under way is what the user is waiting for, so it takes precedence over the page
// still on screen.
TEST_F(CIEViewRecoveryTest, ADeathWhileALoadIsUnderWayReloadsThatLoad)
{
    Load(kPage);
    View().Navigate(L"http://site.example/next/");
    Browser().KillWebProcess(); // before the new page committed
    EXPECT_EQ(Browser().Requested().back(), L"http://site.example/next/");
}

TEST_F(CIEViewRecoveryTest, ABlankViewHasNothingToRecover)
{
    Load(L"about:blank");
    Browser().KillWebProcess();
    // The single request is the test's own load; neither a reload nor a retry followed.
    EXPECT_EQ(Requests(), 1u);
    EXPECT_FALSE(View().ShowsFailure());
    EXPECT_FALSE(RequestedWithin(120000));
}

TEST_F(CIEViewRecoveryTest, RetriesAndRecoveriesGoThroughTheReloadHandler)
{
    std::vector<CString> reloads;
    View().SetReloadHandler([&](const CString& address) { reloads.push_back(address); });
    Load(kPage);
    Browser().KillWebProcess();
    Browser().SetUnreachable(L"site.example");
    Load(L"http://site.example/next/");
    ASSERT_TRUE(View().ShowsFailure());
    // The handler, not the view, loads.
    EXPECT_FALSE(RequestedWithin(2000));
    // The first entry comes from the dead process, the second from the failed load's retry.
    EXPECT_EQ(reloads, (std::vector<CString>{kPage, L"http://site.example/next/"}));
}

} // namespace
