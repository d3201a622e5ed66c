/*
 * Drives CGameWnd on a simulated desktop and checks its layout, sizing zones, buttons, hot keys,
 * loading and page messages. A test builds a window with MakeGame, acts on it through clicks,
 * messages or simulated input, then reads the simulated browser, the window state and the window's
 * own fields. Where addresses matter, a CFakeMainFrame registered with SetMainFrameInstance
 * supplies them, at once or when Answer() is called. Expected coordinates are client ones for the
 * fixture's skin, 1250 by 690 with a border of 2, unless the test calls UseSkin.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/IMainFrame.h"
#include "config/ClientConfig.h"
#include "framework/window/Cursor.h"
#include "framework/core/Text.h"
#include "framework/sim/SimBrowserControl.h"
#include "skin/CSkinButton.h"
#include "tests/windows/SkinWindowFixture.h"
#include "windows/CGameWnd.h"

using namespace skintest;

namespace {

constexpr DWORD kStyle = WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr UINT WM_GS_NAME = 0x046A;
constexpr UINT WM_NEW_MSG = 0x046B;

// Stands in for the main frame's game-address builder.
class CFakeMainFrame : public IMainFrame {
public:
    // Addresses handed out in turn; empty ones stand for a failed request.
    std::vector<CString> m_answers;
    // Counts addresses handed out, not requests: a deferred request adds to m_refreshFlags at once
    // but to this only when answered.
    int m_calls { 0 };
    std::vector<BOOL> m_refreshFlags;
    // Answers wait for Answer() instead of coming at once, as a signing server's do.
    bool m_deferred { false };
    // Callbacks of unanswered requests, oldest first. They can outlive the window that asked,
    // which the late-answer test relies on.
    std::vector<std::function<void(const CString&)>> m_waiting;

    void RequestGameUrl(BOOL refresh, std::function<void(const CString&)> done) override
    {
        // Recorded before the branch, so deferred requests are listed too.
        m_refreshFlags.push_back(refresh);
        if (m_deferred)
            m_waiting.push_back(std::move(done));
        else
            done(Next());
    }
    void Answer()
    {
        // The address is drawn at the time of the answer, so the numbers follow the order of
        // answers.
        for (auto& done : m_waiting) done(Next());
        m_waiting.clear();
    }

private:
    CString Next()
    {
        // Counts from 0 and wraps round the list: two answers A and B come as A, B, A. With no
        // list the addresses end in n=1, n=2 and so on.
        const int i = m_calls++;
        if (!m_answers.empty()) return m_answers[std::size_t(i) % m_answers.size()];
        return L"http://game.example/play?n=" + std::to_wstring(i + 1);
    }
};

class CGameWndTest : public SkinWindowTest {
protected:
    void SetUp() override
    {
        SkinWindowTest::SetUp();
        // A maximised window fills this area, hence the 1920 by 1040 in the expectations below.
        sim::SetWorkArea({0, 0, 1920, 1040});
    }
    void TearDown() override
    {
        // The test's fake frame was a local and is already gone, so the pointer is cleared before
        // the base class tears down.
        SetMainFrameInstance(nullptr);
        SkinWindowTest::TearDown();
    }

    static std::unique_ptr<CGameWnd> MakeGame(const char* element = "GAMEWND")
    {
        // The window starts hidden, as kStyle has no WS_VISIBLE; tests that depend on visibility
        // call ShowSkinWindow. A failed creation is recorded, but the object is still returned.
        auto game = std::make_unique<CGameWnd>(element);
        EXPECT_TRUE(game->CreateWnd(GetDesktopWindow(), WS_EX_APPWINDOW, kStyle));
        return game;
    }
    static orv::CSimBrowserControl* Browser(CGameWnd& game)
    {
        return orv::CSimBrowserControl::From(game.m_view.GetBrowser());
    }
    static RECT ViewRect(CGameWnd& game)
    {
        RECT r;
        game.m_view.GetWindowRect(&r);
        // Client coordinates make the result independent of where the window stands on the
        // desktop.
        game.ScreenToClient(&r);
        return r;
    }
    static CSkinButton* Button(CGameWnd& game, const wchar_t* name)
    {
        // Starts null, so a lookup that sets nothing gives the caller null.
        CSkinButton* button = nullptr;
        game.FindButton(name, &button);
        return button;
    }
    static void Click(CSkinButton* button)
    {
        // Ends this helper only, not the test that called it.
        ASSERT_NE(button, nullptr);
        button->SendMessage(BM_CLICK);
        // Lets work queued by the click finish before the test looks at the result.
        sim::RunPending();
    }
    // A game skin with a "vip" button whose flash images are another colour.
    static void UseVipSkin()
    {
        // Image 1001 is the green resting one and 1004 the red flashing one, so a single pixel
        // shows which is drawn.
        RegisterSolidPng(1001, 30, 12, 0x00FF00);
        RegisterSolidPng(1004, 30, 12, 0xFF0000);
        UseSkin(R"(<G width="400" height="300" titleHeight="50" border="2">
                     <BTN name="vip" stand="1001" flash="1004" left="100" top="5" font="f"/>
                   </G>)");
    }
};

} // namespace

TEST_F(CGameWndTest, TheViewCoversTheBrowserAreaStretchedWithTheWindow)
{
    auto game = MakeGame();
    EXPECT_EQ(game->m_view.GetDlgCtrlID(), 131);
    EXPECT_EQ(game->m_view.GetParent(), game.get());
    // The right and bottom edges are the window's size less the border: 1250 - 2 = 1248 and 690 -
    // 2 = 688.
    EXPECT_EQ(ViewRect(*game), (RECT{2, 32, 1248, 688}));
    ASSERT_NE(Browser(*game), nullptr);
    // A new window loads the blank page by itself, so later lists of requested addresses begin
    // with it.
    EXPECT_EQ(Browser(*game)->Requested(), (std::vector<CString>{L"about:blank"}));

    game->ShowSkinWindow(TRUE);
    // Sets the flag and applies it directly, without the buttons, to check the layout alone.
    game->m_maximized = TRUE;
    game->ApplyMaximized();
    EXPECT_TRUE(sim::GetWindowState(game->m_hWnd).maximized);
    EXPECT_EQ(sim::GetWindowState(game->m_hWnd).rect, (RECT{0, 0, 1920, 1040}));
    // The same margins on the work area: 1920 - 2 = 1918 and 1040 - 2 = 1038, with the top still
    // at 32.
    EXPECT_EQ(ViewRect(*game), (RECT{2, 32, 1918, 1038}));

    game->m_maximized = FALSE;
    game->ApplyMaximized();
    EXPECT_EQ(ViewRect(*game), (RECT{2, 32, 1248, 688}));
}

TEST_F(CGameWndTest, CreationSetsLinkCursorsAndHidesRestore)
{
    auto game = MakeGame();
    // Buttons that open a page or act on the game get the hand; the caption buttons below keep the
    // ordinary cursor.
    for (const wchar_t* name : {L"home", L"bbs", L"kf", L"refresh", L"pay", L"cache"})
        EXPECT_TRUE(Button(*game, name)->m_handCursor) << orv::WideToUtf8(name);
    for (const wchar_t* name : {L"min", L"pack", L"max", L"restore", L"close"})
        EXPECT_FALSE(Button(*game, name)->m_handCursor) << orv::WideToUtf8(name);
    // The window is still hidden: look at the buttons' own visibility.
    EXPECT_FALSE(Button(*game, L"restore")->GetStyle() & WS_VISIBLE);
    EXPECT_TRUE(Button(*game, L"max")->GetStyle() & WS_VISIBLE);
}

// The limits are inclusive: x = 2 is still the left zone and x = 1248 already the right one, while
// (10,10) is still a corner. Corners win over edges, as at (1249,689), which lies in the right
// zone, the bottom zone and the corner at once.
TEST_F(CGameWndTest, SizingZonesFollowTheTableFirstRuleWins)
{
    auto game = MakeGame();
    game->ShowSkinWindow(TRUE);
    struct Case {
        POINT at;
        int zone;
        LPCWSTR cursor;
    } cases[] = {
        {{600, 1}, HTTOP, IDC_SIZENS},            // rows 0 to 2 with border 2
        {{600, 2}, HTTOP, IDC_SIZENS},
        {{600, 3}, HTNOWHERE, IDC_ARROW},
        {{5, 5}, HTTOPLEFT, IDC_SIZENWSE},        // corners are 10 deep whatever the border
        {{10, 300}, HTNOWHERE, IDC_ARROW},
        {{10, 10}, HTTOPLEFT, IDC_SIZENWSE},
        {{1240, 10}, HTTOPRIGHT, IDC_SIZENESW},
        {{3, 680}, HTBOTTOMLEFT, IDC_SIZENESW},
        {{1249, 689}, HTBOTTOMRIGHT, IDC_SIZENWSE},
        {{2, 300}, HTLEFT, IDC_SIZEWE},
        {{1245, 300}, HTNOWHERE, IDC_ARROW},      // the right zone starts at 1248
        {{1248, 300}, HTRIGHT, IDC_SIZEWE},
        {{600, 688}, HTBOTTOM, IDC_SIZENS},
    };
    for (const Case& c : cases) {
        // Sent to the window itself, since points such as (1245,300) lie over the child view,
        // which would otherwise come into play.
        game->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(c.at.x, c.at.y));
        EXPECT_EQ(game->m_hitZone, c.zone) << c.at.x << "," << c.at.y;
        EXPECT_EQ(::GetCursor(), LoadCursor(nullptr, c.cursor)) << c.at.x << "," << c.at.y;
    }
}

TEST_F(CGameWndTest, PressesSizeFromZonesAndMoveElsewhere)
{
    // Each press follows a move to the same point, because it is the move that sets m_hitZone. The
    // loop counters add up over the test, so the later expectations are totals.
    auto game = MakeGame();
    game->ShowSkinWindow(TRUE);
    const HWND h = game->m_hWnd;
    // The bare bottom-right corner, below and right of the view.
    sim::MouseMove(h, 1249, 689);
    EXPECT_EQ(sim::GetWindowState(h).cursor, orv::CursorShape::SizeNWSE);
    sim::LButtonDown(h, 1249, 689);
    sim::LButtonUp(h, 1249, 689);
    EXPECT_EQ(sim::GetWindowState(h).resizeLoops, 1);
    EXPECT_EQ(sim::GetWindowState(h).lastResizeEdge, int(WMSZ_BOTTOMRIGHT));
    EXPECT_EQ(sim::GetWindowState(h).moveLoops, 0);

    sim::MouseMove(h, 1, 300);
    sim::LButtonDown(h, 1, 300);
    sim::LButtonUp(h, 1, 300);
    EXPECT_EQ(sim::GetWindowState(h).resizeLoops, 2);
    EXPECT_EQ(sim::GetWindowState(h).lastResizeEdge, int(WMSZ_LEFT));

    // A bare point of the caption band outside the zones moves the window.
    sim::MouseMove(h, 300, 20);
    // 0 is HTNOWHERE: (300,20) is below the top zone, clear of the corners and above the view,
    // which starts at 32.
    EXPECT_EQ(game->m_hitZone, 0);
    sim::LButtonDown(h, 300, 20);
    sim::LButtonUp(h, 300, 20);
    EXPECT_EQ(sim::GetWindowState(h).moveLoops, 1);
    EXPECT_EQ(sim::GetWindowState(h).resizeLoops, 2);

    // Sizing stops at the skin's size.
    game->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(1249, 689));
    game->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1249, 689));
    RECT r;
    game->GetWindowRect(&r);
    // Asks for 1000 by 500, below the skin's 1250 by 690 both ways, so both sides must be held at
    // the minimum.
    sim::SystemSetBounds(h, {r.left, r.top, r.left + 1000, r.top + 500});
    game->GetWindowRect(&r);
    EXPECT_EQ(r.Width(), 1250);
    EXPECT_EQ(r.Height(), 690);
}

TEST_F(CGameWndTest, DoubleClickInTheCaptionBandTogglesMaximised)
{
    UseSkin(R"(<G width="400" height="300" titleHeight="50" border="2"/>)");
    auto game = MakeGame("G");
    game->ShowSkinWindow(TRUE);
    const HWND h = game->m_hWnd;
    // One row below the title height of 50, so nothing happens; row 50 itself still belongs to the
    // band.
    sim::DoubleClick(h, 200, 51);
    EXPECT_FALSE(game->m_maximized);
    EXPECT_FALSE(game->IsZoomed());

    sim::DoubleClick(h, 200, 50);
    EXPECT_TRUE(game->m_maximized);
    EXPECT_TRUE(game->IsZoomed());
    // A maximised window must not be dragged; restoring turns dragging on again.
    EXPECT_FALSE(game->m_dragEnabled);

    sim::DoubleClick(h, 200, 50);
    EXPECT_FALSE(game->m_maximized);
    EXPECT_FALSE(game->IsZoomed());
    EXPECT_TRUE(game->m_dragEnabled);
    // The skin's own width is back, not just the flag.
    EXPECT_EQ(sim::GetWindowState(h).rect.Width(), 400);
}

TEST_F(CGameWndTest, MaxAndRestoreSwapInOnePlace)
{
    auto game = MakeGame();
    game->ShowSkinWindow(TRUE);
    CSkinButton* max = Button(*game, L"max");
    CSkinButton* restore = Button(*game, L"restore");
    // Buttons are compared in client coordinates, as the window's position changes when it is
    // maximised.
    auto clientRect = [&](CSkinButton* b) {
        RECT r;
        b->GetWindowRect(&r);
        game->ScreenToClient(&r);
        return r;
    };

    Click(max);
    EXPECT_TRUE(game->m_maximized);
    EXPECT_TRUE(game->IsZoomed());
    EXPECT_FALSE(max->IsWindowVisible());
    EXPECT_TRUE(restore->IsWindowVisible());
    // The button keeps its distance from the right edge, ending at 1920 - 29 = 1891 in the widened
    // window.
    EXPECT_EQ(clientRect(restore).left, 1920 - 29 - clientRect(restore).Width());
    // The hidden button is moved along too, so the two always change places on the same spot.
    EXPECT_EQ(clientRect(restore).left, clientRect(max).left);
    EXPECT_FALSE(game->m_dragEnabled);

    Click(restore);
    EXPECT_FALSE(game->m_maximized);
    EXPECT_FALSE(game->IsZoomed());
    EXPECT_TRUE(max->IsWindowVisible());
    EXPECT_FALSE(restore->IsWindowVisible());
    EXPECT_TRUE(game->m_dragEnabled);
}

TEST_F(CGameWndTest, RefreshLoadsAFreshAddressEachTimeAndF5ReloadsThePage)
{
    CFakeMainFrame frame;
    SetMainFrameInstance(&frame);
    auto game = MakeGame();
    game->ShowSkinWindow(TRUE);
    auto* browser = Browser(*game);

    // Two clicks show that the first address is not kept and used again.
    Click(Button(*game, L"refresh"));
    Click(Button(*game, L"refresh"));
    // One signed request per reload.
    EXPECT_EQ(browser->Requested(), (std::vector<CString>{L"about:blank", L"http://game.example/play?n=1",
                                                          L"http://game.example/play?n=2"}));
    EXPECT_EQ(frame.m_refreshFlags, (std::vector<BOOL>{TRUE, TRUE}));
    EXPECT_EQ(browser->RefreshCount(), 0);

    sim::KeyDown(VK_F5, game->m_hWnd);
    sim::KeyUp(VK_F5, game->m_hWnd);
    // F5 reloads the page in place: the requested list stays at three entries and the frame is not
    // asked for an address.
    EXPECT_EQ(browser->RefreshCount(), 1);
    EXPECT_EQ(browser->Requested().size(), 3u);
    EXPECT_EQ(frame.m_calls, 2);

    // Other keys are not the window's.
    MSG other{game->m_hWnd, WM_KEYDOWN, VK_F1, 0};
    // FALSE leaves the key to normal dispatch.
    EXPECT_FALSE(game->PreTranslateMessage(&other));
}

TEST_F(CGameWndTest, RefreshFallsBackToTheBrowsersReloadWithoutAnAddress)
{
    auto game = MakeGame();
    auto* browser = Browser(*game);
    // No main frame.
    game->ReloadGame();
    EXPECT_EQ(browser->RefreshCount(), 1);

    CFakeMainFrame empty;
    // An empty address stands for a failed request. The frame is still asked once, and the
    // browser's own reload follows only after that answer.
    empty.m_answers = {L""};
    SetMainFrameInstance(&empty);
    game->ReloadGame();
    EXPECT_EQ(browser->RefreshCount(), 2);
    EXPECT_EQ(empty.m_calls, 1);

    // A failed request with an address to fall back on loads that address.
    game->ReloadGame(L"http://game.example/was-here");
    // The count stays at 2, so the fallback address replaces the plain reload and does not come on
    // top of it.
    EXPECT_EQ(browser->RefreshCount(), 2);
    EXPECT_EQ(browser->Requested(), (std::vector<CString>{L"about:blank", L"http://game.example/was-here"}));
}

TEST_F(CGameWndTest, ReloadWaitsForTheAnswerAndAnAnswerAfterTheWindowWentDoesNothing)
{
    CFakeMainFrame frame;
    frame.m_deferred = true;
    SetMainFrameInstance(&frame);
    auto game = MakeGame();
    auto* browser = Browser(*game);
    Click(Button(*game, L"refresh"));
    // Until the answer comes, nothing new is loaded and the old page stays.
    EXPECT_EQ(browser->Requested(), (std::vector<CString>{L"about:blank"}));
    frame.Answer();
    EXPECT_EQ(browser->Requested().back(), L"http://game.example/play?n=1");

    Click(Button(*game, L"refresh"));
    // The frame still holds the callback of the second request when the window is deleted.
    game.reset();
    frame.Answer(); // must not reach the deleted window
    // The second address was drawn, so the late callback really was called.
    EXPECT_EQ(frame.m_calls, 2);
}

TEST_F(CGameWndTest, AGameThatCannotLoadOrDiesComesBackOnAFreshlySignedAddress)
{
    CFakeMainFrame frame;
    SetMainFrameInstance(&frame);
    auto game = MakeGame();
    game->ShowSkinWindow(TRUE);
    auto* browser = Browser(*game);
    // Makes loads from this host fail, so the reload below ends on the failure page once the
    // pending work has run.
    browser->SetUnreachable(L"game.example");
    game->ReloadGame();
    orv::CSimBrowserControl::RunAllPending();
    ASSERT_TRUE(game->m_view.ShowsFailure());
    // The client's page in the game window's skin colours (black, pale text).
    EXPECT_NE(browser->FailurePage().find("background:#000000;color:#ebebeb"), std::string::npos);

    // The automatic retry asks for a new address, as the refresh button does.
    browser->SetUnreachable({});
    // Simulated time has to pass for the automatic retry; with the host reachable again, it then
    // succeeds.
    sim::AdvanceTime(2000);
    orv::CSimBrowserControl::RunAllPending();
    // One flag is from the reload that failed and one from the retry, so the retry went through
    // the main frame.
    EXPECT_EQ(frame.m_refreshFlags, (std::vector<BOOL>{TRUE, TRUE}));
    EXPECT_EQ(browser->GetLocationURL(), L"http://game.example/play?n=2");
    EXPECT_FALSE(game->m_view.ShowsFailure());

    // A dead page too.
    browser->KillWebProcess();
    orv::CSimBrowserControl::RunAllPending();
    // The third address: a killed page is signed for anew, and this time without advancing the
    // clock.
    EXPECT_EQ(browser->GetLocationURL(), L"http://game.example/play?n=3");

    // Without a signed address the retry loads the address the player was on.
    CFakeMainFrame none;
    none.m_answers = {L""};
    // Replaces the first frame, so that the retry gets an empty answer and has to fall back.
    SetMainFrameInstance(&none);
    browser->SetUnreachable(L"/other");
    game->m_view.Navigate(L"http://game.example/other");
    orv::CSimBrowserControl::RunAllPending();
    ASSERT_TRUE(game->m_view.ShowsFailure());
    browser->SetUnreachable({});
    // Presses the failure page's retry by hand instead of waiting for the timer.
    EXPECT_TRUE(browser->PressRetry());
    orv::CSimBrowserControl::RunAllPending();
    EXPECT_EQ(browser->GetLocationURL(), L"http://game.example/other");
}

TEST_F(CGameWndTest, HotKeysReloadAndHide)
{
    auto game = MakeGame();
    // The icon is shown because hiding depends on it elsewhere: without one, the pack button only
    // minimises.
    ShownTrayIcon tray(game->m_hWnd);
    game->ShowSkinWindow(TRUE);
    // Hot key 132 reloads and 133 hides; 7 stands for an id the window does not know and must
    // change nothing.
    game->SendMessage(WM_HOTKEY, 132, 0);
    EXPECT_EQ(Browser(*game)->RefreshCount(), 1);
    game->SendMessage(WM_HOTKEY, 7, 0);
    EXPECT_TRUE(game->IsWindowVisible());
    game->SendMessage(WM_HOTKEY, 133, 0);
    EXPECT_FALSE(game->IsWindowVisible());
    // Hiding must not reload the game as well.
    EXPECT_EQ(Browser(*game)->RefreshCount(), 1);
}

TEST_F(CGameWndTest, ClearingTheCacheRemovesOnlyTheFirstSiteTheFilterNames)
{
    auto game = MakeGame();
    auto* browser = Browser(*game);
    browser->AddCachedSite(L"other.test");
    browser->AddCachedSite(L"game.example");
    browser->AddCachedSite(L"shop.example");

    int done = 0;
    // The filter fits both game.example and shop.example, but only the first of them in the list
    // goes; other.test does not match and is passed over.
    game->ClearUrlCache(L"example", [&] { ++done; });
    EXPECT_EQ(browser->CachedSites(), (std::vector<CString>{L"other.test", L"shop.example"}));
    EXPECT_EQ(done, 1);
    // An empty filter removes nothing, yet the callback still runs, so a caller waiting to reload
    // is not left hanging.
    game->ClearUrlCache(L"", [&] { ++done; });
    EXPECT_EQ(browser->CachedSites().size(), 2u);
    EXPECT_EQ(done, 2);
}

TEST_F(CGameWndTest, TheCacheButtonClearsTheConfiguredSiteThenReloads)
{
    CFakeMainFrame frame;
    SetMainFrameInstance(&frame);
    auto game = MakeGame();
    auto* browser = Browser(*game);
    browser->AddCachedSite(L"game.example");

    // The built-in configuration names no cache: nothing goes, the reload happens.
    ASSERT_TRUE(ClientConfig::Instance()->GetCache().empty());
    Click(Button(*game, L"cache"));
    EXPECT_EQ(browser->CachedSites().size(), 1u);
    EXPECT_EQ(browser->Requested().back(), L"http://game.example/play?n=1");

    // Changes the loaded configuration in memory, as the button reads the site's name from there.
    TiXmlElement* values = ClientConfig::Instance()->m_doc.FirstChildElement()->FirstChildElement();
    values->SetAttribute("cache", "game.example");
    Click(Button(*game, L"cache"));
    // Taken out before the checks, so the shared configuration is left without it even if one of
    // them fails.
    values->RemoveAttribute("cache");
    EXPECT_TRUE(browser->CachedSites().empty());
    // The reload also follows when there was something to clear, with a second address.
    EXPECT_EQ(browser->Requested().back(), L"http://game.example/play?n=2");
}

TEST_F(CGameWndTest, CloseLoadsTheSentinelWithoutAsking)
{
    auto game = MakeGame();
    game->ShowSkinWindow(TRUE);
    Click(Button(*game, L"close"));
    // Closing only loads this address; the window itself stays alive and visible, as the checks at
    // the end show.
    EXPECT_EQ(Browser(*game)->Requested().back(), L"about:blank3");
    // A close from the system takes the same path as the button, giving a second entry and no
    // question.
    sim::SystemClose(game->m_hWnd);
    EXPECT_EQ(Browser(*game)->Requested(), (std::vector<CString>{L"about:blank", L"about:blank3", L"about:blank3"}));
    EXPECT_TRUE(sim::MessageBoxes().empty());
    EXPECT_TRUE(IsWindow(game->m_hWnd));
    EXPECT_TRUE(game->IsWindowVisible());
}

TEST_F(CGameWndTest, MinimiseAndPackHideTheWindowUntilItIsShownAgain)
{
    auto game = MakeGame();
    game->ShowSkinWindow(TRUE);
    Click(Button(*game, L"min"));
    EXPECT_TRUE(game->IsIconic());
    EXPECT_TRUE(game->m_minimized);
    // Showing the window again also brings it back from the minimised state.
    game->ShowSkinWindow(TRUE);
    EXPECT_FALSE(game->IsIconic());

    // Without a tray that shows the program's icon, "pack" minimises too.
    Click(Button(*game, L"pack"));
    // A minimised window still counts as visible, so IsIconic is what tells the two outcomes
    // apart.
    EXPECT_TRUE(game->IsWindowVisible());
    EXPECT_TRUE(game->IsIconic());
    game->ShowSkinWindow(TRUE);
    EXPECT_FALSE(game->IsIconic());

    // Lives to the end of the test, so from here on pack hides the window completely.
    ShownTrayIcon tray(game->m_hWnd);
    Click(Button(*game, L"pack"));
    EXPECT_FALSE(game->IsWindowVisible());
    game->ShowSkinWindow(TRUE);
    EXPECT_TRUE(game->IsWindowVisible());
}

TEST_F(CGameWndTest, LinkButtonsOpenTheConfiguredPages)
{
    auto game = MakeGame();
    game->ShowSkinWindow(TRUE);
    ClientConfig* config = ClientConfig::Instance();
    // The clicks follow the order of the expected list, and comparing the whole list also shows
    // that each click opens just one page.
    for (const wchar_t* name : {L"home", L"bbs", L"kf", L"pay"}) Click(Button(*game, name));
    EXPECT_EQ(sim::OpenedUrls(),
              (std::vector<std::string>{orv::WideToUtf8(config->GetGwUrl()), orv::WideToUtf8(config->GetBbsUrl()),
                                        orv::WideToUtf8(config->GetKfUrl()), orv::WideToUtf8(config->GetPaymentUrl())}));
}

TEST_F(CGameWndTest, PageMessagesSetTheVipTextAndStartOneFlash)
{
    UseVipSkin();
    auto game = MakeGame("G");
    game->ShowSkinWindow(TRUE);
    CSkinButton* vip = Button(*game, L"vip");
    ASSERT_NE(vip, nullptr);
    EXPECT_TRUE(vip->m_handCursor);

    const CString name = L"Kiếm Khách";
    // The name travels as a pointer in LPARAM. SendMessage returns only after the handler has run,
    // so the local string lives long enough.
    EXPECT_EQ(game->SendMessage(WM_GS_NAME, 0, reinterpret_cast<LPARAM>(name.c_str())), 0);
    EXPECT_EQ(vip->GetDesc().title, name);

    EXPECT_EQ(game->SendMessage(WM_NEW_MSG), 0);
    EXPECT_TRUE(vip->m_flashing);
    sim::AdvanceTime(300);
    // A second message while flashing restarts nothing: the first switch
    // still comes 500 ms after the first message.
    EXPECT_EQ(game->SendMessage(WM_NEW_MSG), 0);
    // Now 550 ms after the first message, past the switch at 500. Had the second message restarted
    // the timer, that switch would come at 800 and the button would still show 1001.
    sim::AdvanceTime(250);
    EXPECT_EQ(vip->GetCurStand(), 1004);
    // At 1050 ms the second switch, at 1000, has brought the resting image back.
    sim::AdvanceTime(500);
    EXPECT_EQ(vip->GetCurStand(), 1001);
    // The images alternate in the picture too.
    sim::AdvanceTime(500);
    RECT r;
    vip->GetWindowRect(&r);
    game->ScreenToClient(&r);
    // At 1550 ms the flash image is up again, for the third switch. The point lies one pixel
    // inside the button's corner.
    EXPECT_EQ(Pixel(game->m_hWnd, r.left + 1, r.top + 1), kRed);
}

TEST_F(CGameWndTest, PageMessagesWithoutAVipButtonAreIgnored)
{
    // The fixture's own skin has no such button, so the messages find nothing to change but still
    // return 0.
    auto game = MakeGame();
    const CString name = L"x";
    EXPECT_EQ(game->SendMessage(WM_GS_NAME, 0, reinterpret_cast<LPARAM>(name.c_str())), 0);
    EXPECT_EQ(game->SendMessage(WM_NEW_MSG), 0);
    // Looks at every button, so a flash started on a wrong one would show.
    for (const auto& button : game->m_buttons) EXPECT_FALSE(button->m_flashing);
}
