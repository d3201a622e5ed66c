/*
 * Runs views inside windows on a simulated engine and checks what they do to the program around
 * them. A page event goes from the simulated browser to its view, which acts on the frame, the
 * login window or the game window; the fakes record those calls for the tests to compare.
 * SetIEViewLinks is what connects the views to the fake frame. Two queues matter:
 * CSimBrowserControl::RunAllPending delivers engine events and sim::RunPending delivers posted
 * window messages, so a test can look at the state between them.
 */
#include <gtest/gtest.h>

#include <memory>

#include "browser/CIEView.h"
#include "browser/CIEWnd.h"
#include "framework/sim/Sim.h"
#include "framework/sim/SimBrowserControl.h"

using orv::CSimBrowserControl;
using orv::ExternalValue;

namespace {

// The program's message numbers, as the main frame's table has them.
constexpr UINT WM_TITLE_CHANGED = 0x0469;
// These must equal the numbers the views send. With a wrong number the fake windows would pass the
// message on to CWnd and record nothing.
constexpr UINT WM_GS_NAME = 0x046A;
constexpr UINT WM_NEW_MSG = 0x046B;
constexpr UINT WM_GAME_CLOSED = 0x046C;

// The game window as the views see it: holds its view, records the page's messages.
class FakeGameWnd : public CWnd {
public:
    CIEView m_view;
    std::vector<std::pair<UINT, CString>> m_messages;

    BOOL Make()
    {
        return CreateEx(0, nullptr, L"game", WS_POPUP, RECT { 0, 0, 1250, 690 }, nullptr, 0);
    }

protected:
    int OnCreate(LPCREATESTRUCT cs) override
    {
        if (CWnd::OnCreate(cs) == -1) return -1;
        // Inside the 1250 by 690 window this leaves 2 pixels at the left, right and bottom and 32
        // at the top.
        m_view.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT { 2, 32, 1248, 688 }, this, CIEView::kViewId);
        return 0;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_GS_NAME || message == WM_TITLE_CHANGED) {
            // For these two messages lParam points to text. It is copied at once, so the record
            // does not depend on how long the sender keeps it.
            m_messages.push_back({ message, reinterpret_cast<const wchar_t*>(lParam) });
            return 0;
        }
        if (message == WM_NEW_MSG) {
            // This message carries no text here, so an empty string keeps the record in the same
            // form.
            m_messages.push_back({ message, L"" });
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Notes each call as a word in the order it arrives, so a test can compare the whole sequence and
// not just the totals.
class FakeLogin : public ILoginWindowLink {
public:
    std::vector<std::string> calls;
    void ShowSkinWindow(BOOL show) override { calls.push_back(show ? "show" : "withdraw"); }
    void HideSkinWindow() override { calls.push_back("hide"); }
    void ConfirmExit() override { calls.push_back("confirm-exit"); }
    void ShowChooseImage() override { calls.push_back("choose"); }
};

// The main frame as the views see it, doing what the real one does with the
// game window: load the address into it, park it on close, delete it on WM_GAME_CLOSED.
class FakeFrame : public CWnd, public IMainFrameLink, public IPageCheckConfig {
public:
    FakeLogin login;
    bool hasLogin = true;
    CString gameCheck = L"user/play/";
    CString loginCheck;
    // The current game window and the one waiting to be deleted have separate owners. Closing
    // moves the window from the first to the second, so it has exactly one owner at any time.
    std::unique_ptr<FakeGameWnd> game;
    std::unique_ptr<FakeGameWnd> closing;
    std::vector<CString> opened;
    std::vector<std::string> log;
    bool loadIntoGame = true;

    HWND GetFrameHwnd() override { return m_hWnd; }
    void OpenGameWindow(const CString& address) override
    {
        opened.push_back(address);
        log.push_back("open");
        // The window is made for the first address and reused for later ones, so however often a
        // page asks, one game window exists.
        if (!game) {
            game = std::make_unique<FakeGameWnd>();
            game->Make();
        }
        if (loadIntoGame && !address.empty()) game->m_view.Navigate(address);
    }
    void OnGameClosed() override
    {
        log.push_back("closed");
        // Only moved, not destroyed: the call comes from an event of the view inside this very
        // window, which must outlive that event. Without a current game the call is just logged.
        if (game) closing = std::move(game);
    }
    ILoginWindowLink* GetLoginWindow() override { return hasLogin ? &login : nullptr; }
    HWND GetGameWindowHwnd() override { return game ? game->m_hWnd : nullptr; }
    HWND GetClosingGameWindowHwnd() override { return closing ? closing->m_hWnd : nullptr; }
    CString GetGameCheck() override { return gameCheck; }
    CString GetLoginCheck() override { return loginCheck; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_GAME_CLOSED) {
            log.push_back("game-closed-message");
            // The message arrives after the engine's event has returned, so the window can be
            // destroyed here. With nothing parked the reset has no effect.
            closing.reset();
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Keeps the commands that got past the view's checks on the arguments and ignores the callback
// itself.
class RecordingView : public CIEView {
public:
    std::vector<CString> invoked;

protected:
    void OnInvokeClient(const CString& command, const ExternalValue&) override { invoked.push_back(command); }
};

// The control belongs to the view and goes when the view is destroyed, so the pointer must not be
// kept beyond that.
CSimBrowserControl* Sim(CIEView& view)
{
    return CSimBrowserControl::From(view.GetBrowser());
}

class CIEViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::Reset();
        // The frame's window comes first, so GetFrameHwnd already returns a real handle once the
        // links are set.
        ASSERT_TRUE(frame.CreateEx(0, nullptr, L"frame", WS_POPUP, RECT { 0, 0, 10, 10 }, nullptr, 0));
        // The same object is given twice, as the main frame and as the source of the two check
        // fragments.
        orv::SetIEViewLinks({ &frame, &frame });
        ASSERT_TRUE(loginWnd.CreateWnd(nullptr, 0, WS_POPUP));
        // The blank page comes before the login page, and a later test expects both requests in
        // this order.
        loginWnd.m_view.Navigate(L"about:blank");
        loginWnd.m_view.Navigate(L"http://h/login.html");
        CSimBrowserControl::RunAllPending();
        // Drops what the setup may have logged, so each test compares only its own entries.
        frame.log.clear();
    }
    void TearDown() override
    {
        // Links go first, so views destroyed below can no longer reach a frame that is being taken
        // apart.
        orv::SetIEViewLinks({});
        // The game windows are destroyed before the frame's window and before the simulation is
        // reset.
        frame.game.reset();
        frame.closing.reset();
        loginWnd.DestroyWindow();
        frame.DestroyWindow();
        sim::Reset();
    }

    CSimBrowserControl& LoginPage() { return *Sim(loginWnd.m_view); }
    // Valid only while a game is current: once it is parked or deleted, frame.game is null.
    CSimBrowserControl& GamePage() { return *Sim(frame.game->m_view); }

    void OpenGame(const CString& address = L"http://h/user/play/?t=1")
    {
        // Goes straight to the frame instead of through the login page, then clears both records,
        // so the opening itself does not show up in a test's expectations.
        frame.OpenGameWindow(address);
        CSimBrowserControl::RunAllPending();
        frame.log.clear();
        frame.opened.clear();
    }

    FakeFrame frame;
    CIEWnd loginWnd;
};

} // namespace

TEST_F(CIEViewTest, LoginPageLeadingToTheGameOpensTheGameWindowWithItsAddress)
{
    // PageClickLink returns false when the view cancelled the navigation. The command is
    // recognised despite its capitals, while "t=Ab" must reach the game unchanged.
    EXPECT_FALSE(LoginPage().PageClickLink(L"App://LoadGame|http://h/user/play/?t=Ab"));
    ASSERT_EQ(frame.opened, (std::vector<CString> { L"http://h/user/play/?t=Ab" }));
    // The login view stays where it was; the game view loads the address, opening no second window.
    CSimBrowserControl::RunAllPending();
    EXPECT_EQ(LoginPage().GetLocationURL(), L"http://h/login.html");
    EXPECT_EQ(GamePage().GetLocationURL(), L"http://h/user/play/?t=Ab");
    EXPECT_EQ(frame.opened.size(), 1u);

    // A game address without the load command is handed over whole.
    EXPECT_FALSE(LoginPage().PageClickLink(L"http://h/user/play/direct?x=1"));
    EXPECT_EQ(frame.opened.back(), L"http://h/user/play/direct?x=1");

    // The load command without gameCheck in its address does nothing and is not cancelled.
    EXPECT_TRUE(LoginPage().PageClickLink(L"app://loadgame|http://h/other"));
    // Still the two addresses from before, so the third click handed nothing over.
    EXPECT_EQ(frame.opened.size(), 2u);
}

// Each call returns true because the game's view leaves the address to its own engine. A handover
// here would open the game from within itself, which the empty list excludes.
TEST_F(CIEViewTest, GameViewLoadsGameAddressesItself)
{
    OpenGame();
    EXPECT_TRUE(GamePage().PageClickLink(L"http://h/user/play/level2"));
    EXPECT_TRUE(GamePage().PageClickLink(L"app://loadgame|http://h/user/play/level3"));
    EXPECT_TRUE(GamePage().PageOpenWindow(L"http://h/user/play/popup"));
    EXPECT_TRUE(frame.opened.empty());
}

TEST_F(CIEViewTest, CommandsFromEitherPageActOnTheLoginWindow)
{
    OpenGame();
    EXPECT_FALSE(GamePage().PageClickLink(L"APP://MINIMIZE|"));
    EXPECT_FALSE(GamePage().PageClickLink(L"app://ExitGame|"));
    EXPECT_FALSE(LoginPage().PageClickLink(L"app://minimize|"));
    // Both pages write to the same list, so it also proves the order: the game page's two
    // commands, then the login page's one.
    EXPECT_EQ(frame.login.calls, (std::vector<std::string> { "hide", "confirm-exit", "hide" }));

    // No login window: the commands are ordinary addresses.
    frame.hasLogin = false;
    EXPECT_TRUE(LoginPage().PageClickLink(L"app://minimize|"));
    EXPECT_TRUE(GamePage().PageClickLink(L"app://exitgame|"));
    // The count stays at 3: with no login window both commands pass through as links.
    EXPECT_EQ(frame.login.calls.size(), 3u);
}

TEST_F(CIEViewTest, LoginFollowUpPageShowsTheChooseImageAndLoads)
{
    frame.loginCheck = L"choose";
    EXPECT_TRUE(LoginPage().PageClickLink(L"http://h/choose.html"));
    EXPECT_TRUE(LoginPage().PageClickLink(L"choose://h/"));
    // Two clicks but one call: "choose" lies inside the first address and at position 0 of the
    // second, where it does not count.
    EXPECT_EQ(frame.login.calls, (std::vector<std::string> { "choose" }));
    CSimBrowserControl::RunAllPending();
    // Both clicks were allowed to navigate, and the later address is the one that ends up loaded.
    EXPECT_EQ(LoginPage().GetLocationURL(), L"choose://h/");
}

// Each of these addresses would cause an action or a handover as a top-level navigation, so a view
// that missed the frame distinction would leave a trace in one of the two lists.
TEST_F(CIEViewTest, FrameNavigationsAreLeftAlone)
{
    frame.loginCheck = L"choose";
    for (const wchar_t* url : { L"app://minimize|", L"app://exitgame|", L"app://loadgame|http://h/user/play/",
                                L"http://h/user/play/", L"http://h/choose" })
        EXPECT_TRUE(LoginPage().FrameNavigate(url)) << testing::PrintToString(CString(url));
    EXPECT_TRUE(frame.login.calls.empty());
    EXPECT_TRUE(frame.opened.empty());
}

TEST_F(CIEViewTest, HandedOverAddressesThatAreNoWebPagesOpenNothing)
{
    for (const wchar_t* url : { L"app://loadgame|javascript:alert(document.cookie)//user/play/",
                                L"app://loadgame|file:///etc/passwd?user/play/", L"app://loadgame|data:text/html,user/play/",
                                L"app://loadgame|about:blank#user/play/" })
        EXPECT_FALSE(LoginPage().PageClickLink(url)) << testing::PrintToString(CString(url));
    EXPECT_FALSE(LoginPage().PageOpenWindow(L"javascript:void('user/play/')"));
    EXPECT_TRUE(frame.opened.empty());
    EXPECT_EQ(frame.game, nullptr);
    CSimBrowserControl::RunAllPending();
    // The engine has run its pending work by now, so a navigation that slipped through would have
    // changed the location.
    EXPECT_EQ(LoginPage().GetLocationURL(), L"http://h/login.html");
}

TEST_F(CIEViewTest, NewWindowsForTheGameOpenTheGameWindowOthersOpenAPopup)
{
    // False means the view stopped the request, so no popup is made and the address goes to the
    // frame.
    EXPECT_FALSE(LoginPage().PageOpenWindow(L"http://h/user/play/?via=open"));
    EXPECT_EQ(frame.opened, (std::vector<CString> { L"http://h/user/play/?via=open" }));
    // Commands are not looked for in new windows: the engine opens them as it can.
    EXPECT_TRUE(LoginPage().PageOpenWindow(L"app://minimize|"));
    EXPECT_TRUE(frame.login.calls.empty());
    EXPECT_TRUE(LoginPage().PageClickLink(L"http://h/help.html", L"_blank"));
    // The two popups are the minimize address and the help page. The game address is not among
    // them.
    EXPECT_EQ(CSimBrowserControl::OpenPopups(), 2);
}

TEST_F(CIEViewTest, ThousandsOfWindowOpenCallsStayBounded)
{
    for (int i = 0; i < 5000; ++i) LoginPage().PageOpenWindow(L"http://h/ad" + std::to_wstring(i));
    // The first loop asks for 5000 popups, and the number open stops at the limit.
    EXPECT_EQ(CSimBrowserControl::OpenPopups(), orv::kMaxBrowserPopups);
    // These requests are cancelled and handed to the frame, so they still work with the popup
    // limit reached and leave the popup count as it was.
    for (int i = 0; i < 5000; ++i) LoginPage().PageOpenWindow(L"http://h/user/play/" + std::to_wstring(i));
    // One game window, always the same, loaded with the last address.
    EXPECT_EQ(frame.opened.size(), 5000u);
    CSimBrowserControl::RunAllPending();
    // Numbering starts at 0, so the last of the 5000 addresses ends in 4999.
    EXPECT_EQ(GamePage().GetLocationURL(), L"http://h/user/play/4999");
    EXPECT_EQ(CSimBrowserControl::OpenPopups(), orv::kMaxBrowserPopups);
}

TEST_F(CIEViewTest, SentinelInTheLoginViewDoesNothing)
{
    loginWnd.m_view.Navigate(CIEView::kCloseSentinel);
    CSimBrowserControl::RunAllPending();
    // The second queue is run as well, so a deletion message posted by mistake would be delivered
    // and logged before the check.
    sim::RunPending();
    EXPECT_EQ(LoginPage().GetLocationURL(), L"about:blank3");
    EXPECT_TRUE(frame.log.empty());
}

TEST_F(CIEViewTest, ClosingTheGameParksItThenDeletesItAfterTheEventReturned)
{
    OpenGame();
    // The handle is kept because the owning pointer changes hands and then goes away. It shows
    // that the parked window is the same one and that it is really destroyed in the end.
    HWND gameHwnd = frame.game->m_hWnd;
    frame.game->m_view.Navigate(CIEView::kCloseSentinel);
    EXPECT_TRUE(frame.log.empty()); // nothing before the engine reports
    // Delivers the engine's events only. What they post to the frame waits for sim::RunPending,
    // and the checks in between depend on that gap.
    CSimBrowserControl::RunAllPending();
    // Parked on navigate-complete; the deletion message is only posted on document-complete.
    EXPECT_EQ(frame.log, (std::vector<std::string> { "closed" }));
    ASSERT_NE(frame.closing, nullptr);
    EXPECT_EQ(frame.closing->m_hWnd, gameHwnd);
    EXPECT_EQ(frame.game, nullptr);
    // Now the posted message reaches the frame, which deletes the window outside any event of its
    // view.
    sim::RunPending();
    EXPECT_EQ(frame.log, (std::vector<std::string> { "closed", "game-closed-message" }));
    EXPECT_EQ(frame.closing, nullptr);
    EXPECT_FALSE(IsWindow(gameHwnd));

    // The next game gets a new window and closes the same way.
    OpenGame(L"http://h/user/play/again");
    frame.game->m_view.Navigate(L"ABOUT:BLANK3");
    CSimBrowserControl::RunAllPending();
    sim::RunPending();
    // Only the exact sentinel parks the window. The document test ignores
    // case, and its message then finds no closing window to delete.
    EXPECT_EQ(frame.log, (std::vector<std::string> { "game-closed-message" }));
    // The message came without a "closed" before it, so the current game window must have
    // survived.
    ASSERT_NE(frame.game, nullptr);
    EXPECT_TRUE(IsWindow(frame.game->m_hWnd));
    frame.log.clear();
    frame.game->m_view.Navigate(L"about:blank3");
    CSimBrowserControl::RunAllPending();
    sim::RunPending();
    EXPECT_EQ(frame.log, (std::vector<std::string> { "closed", "game-closed-message" }));
}

// The window is parked on navigate-complete, but the message that deletes it hangs on
// document-complete, which does not come here. The window therefore stays in closing until the
// teardown releases it.
TEST_F(CIEViewTest, SentinelThatNeverFinishesKeepsTheWindowParked)
{
    OpenGame();
    GamePage().SetNeverFinishes(L"about:blank3");
    frame.game->m_view.Navigate(CIEView::kCloseSentinel);
    CSimBrowserControl::RunAllPending();
    sim::RunPending();
    EXPECT_EQ(frame.log, (std::vector<std::string> { "closed" }));
    EXPECT_NE(frame.closing, nullptr);
}

TEST_F(CIEViewTest, ExternalMethodsReachTheGameWindow)
{
    OpenGame();
    // 1 << 20 is 1048576 characters, each outside ASCII, to show that long text is neither cut nor
    // changed on its way through the message.
    const std::wstring huge(1 << 20, L'ạ');
    // The calls are made from the login page, though the messages arrive at the game window.
    auto& page = LoginPage();
    page.PageCallExternal(L"getGsName", { ExternalValue::String(L"Máy chủ 1") });
    page.PageCallExternal(L"getGsName", { ExternalValue::String(huge) });
    page.PageCallExternal(L"getGsName", { ExternalValue::Number(42) });
    page.PageCallExternal(L"getGsName", {});                                  // missing: no call
    page.PageCallExternal(L"getGsName", { ExternalValue::Object() });         // no text: no call
    page.PageCallExternal(L"getGsName", { ExternalValue::Null() });
    page.PageCallExternal(L"getNewMsg", {});
    page.PageCallExternal(L"getNewMsg", { ExternalValue::String(L"ignored") });
    page.PageCallExternal(L"BeforeNavigate2", { ExternalValue::String(L"app://minimize|") }); // no such member
    const auto& got = frame.game->m_messages;
    // Five of the nine calls get through: three getGsName calls whose argument has text, the
    // number 42 counting as "42", and both getNewMsg calls, whose argument plays no part.
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0], (std::pair<UINT, CString> { WM_GS_NAME, L"Máy chủ 1" }));
    EXPECT_EQ(got[1].second.size(), huge.size());
    EXPECT_EQ(got[1].second, huge);
    EXPECT_EQ(got[2].second, L"42");
    EXPECT_EQ(got[3].first, WM_NEW_MSG);
    EXPECT_EQ(got[4].first, WM_NEW_MSG);
    EXPECT_TRUE(frame.login.calls.empty());
}

TEST_F(CIEViewTest, ExternalMethodsWithoutAGameWindowDoNothing)
{
    LoginPage().PageCallExternal(L"getGsName", { ExternalValue::String(L"S1") });
    LoginPage().PageCallExternal(L"getNewMsg", {});
    // A closing game window still gets them while no other is current.
    OpenGame();
    // Moves the window by hand, without the closing events. GetGameWindowHwnd now returns null and
    // the view falls back to the closing window.
    frame.closing = std::move(frame.game);
    LoginPage().PageCallExternal(L"getGsName", { ExternalValue::String(L"S2") });
    ASSERT_EQ(frame.closing->m_messages.size(), 1u);
    EXPECT_EQ(frame.closing->m_messages[0].second, L"S2");
}

// The second argument must be a function or an object. Null, text or a missing argument drops the
// call without an error.
TEST_F(CIEViewTest, InvokeClientNeedsACommandAndACallback)
{
    RecordingView view;
    ASSERT_TRUE(view.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT { 0, 0, 10, 10 }, &loginWnd, 7));
    auto& page = *Sim(view);
    page.PageCallExternal(L"Invoke_Client", { ExternalValue::String(L"open"), ExternalValue::Function() });
    page.PageCallExternal(L"Invoke_Client", { ExternalValue::String(L"obj"), ExternalValue::Object() });
    page.PageCallExternal(L"Invoke_Client", { ExternalValue::String(L"no callback") });
    page.PageCallExternal(L"Invoke_Client", { ExternalValue::String(L"null"), ExternalValue::Null() });
    page.PageCallExternal(L"Invoke_Client", { ExternalValue::String(L"text"), ExternalValue::String(L"x") });
    page.PageCallExternal(L"Invoke_Client", {});
    // Two of the six calls remain, in the order they were made.
    EXPECT_EQ(view.invoked, (std::vector<CString> { L"open", L"obj" }));
    EXPECT_EQ(page.ExternalMethods(), (std::vector<CString> { L"Invoke_Client", L"getNewMsg", L"getGsName" }));
}

TEST_F(CIEViewTest, TitleChangesAreSentToTheViewsParent)
{
    OpenGame(L"http://h/user/play/titled");
    // The title is set for an address before it is visited, so it takes effect when that page
    // loads.
    GamePage().SetPageTitle(L"http://h/user/play/next", L"Trò chơi");
    EXPECT_TRUE(GamePage().PageClickLink(L"http://h/user/play/next"));
    CSimBrowserControl::RunAllPending();
    ASSERT_FALSE(frame.game->m_messages.empty());
    // Only the last message is compared, since the first page may have sent a title of its own.
    EXPECT_EQ(frame.game->m_messages.back(), (std::pair<UINT, CString> { WM_TITLE_CHANGED, L"Trò chơi" }));
}

// With empty links the view has no frame to hand anything to and no check fragments, so even game
// addresses go to the engine.
TEST_F(CIEViewTest, ViewsWithoutTheMainFrameAreAPlainBrowser)
{
    orv::SetIEViewLinks({});
    EXPECT_TRUE(LoginPage().PageClickLink(L"app://loadgame|http://h/user/play/"));
    EXPECT_TRUE(LoginPage().PageOpenWindow(L"http://h/user/play/"));
    LoginPage().PageCallExternal(L"getNewMsg", {});
    EXPECT_TRUE(frame.opened.empty());
}

TEST_F(CIEViewTest, ViewAsksForSilenceAndTheHostPolicyReachesTheEngine)
{
    auto& page = LoginPage();
    EXPECT_TRUE(page.GetSilent());
    // Both of the setup's addresses were asked for, in order, and nothing else was.
    EXPECT_EQ(page.Requested(), (std::vector<CString> { L"about:blank", L"http://h/login.html" }));
    EXPECT_TRUE(page.EngineCreated());
    EXPECT_TRUE(page.ScrollBarsHidden());
    EXPECT_TRUE(page.ScriptsEnabled());
    EXPECT_TRUE(page.PageAlert(L"hello"));  // the engine's own box
    EXPECT_TRUE(page.PageRightClick());     // the engine's own menu

    // A view that only ever showed about:blank has no engine yet.
    FakeGameWnd hidden;
    ASSERT_TRUE(hidden.Make());
    hidden.m_view.Navigate(L"about:blank");
    CSimBrowserControl::RunAllPending();
    // The login page, which has loaded a web address, does have its engine. Code that uses a view
    // must therefore allow for an engine that is created later, while GetLocationURL already
    // answers.
    EXPECT_FALSE(Sim(hidden.m_view)->EngineCreated());
    EXPECT_EQ(hidden.m_view.GetLocationURL(), L"about:blank");
}

TEST_F(CIEViewTest, HostInfoAndExternalObjectAsTheSiteReportsThem)
{
    CDocHostSite site(&loginWnd.m_view);
    void* p = nullptr;
    ASSERT_EQ(site.QueryInterface(IID_IDocHostUIHandler, &p), S_OK);
    // QueryInterface returns the pointer for exactly the interface asked for, so the cast must
    // name that same interface.
    auto* handler = static_cast<IDocHostUIHandler*>(p);
    const wchar_t css[] = L"keep";
    DOCHOSTUIINFO info;
    // Filled in beforehand to show that GetHostInfo leaves this member as the caller set it.
    info.pchHostCss = css;
    EXPECT_EQ(handler->GetHostInfo(&info), S_OK);
    // Five members of four bytes each, as with 32-bit pointers, written as a fixed number rather
    // than as sizeof.
    EXPECT_EQ(info.cbSize, 20u);
    EXPECT_EQ(info.dwFlags, 0x0004000Cu);
    EXPECT_EQ(info.dwDoubleClick, DOCHOSTUIDBLCLK_DEFAULT);
    EXPECT_EQ(info.pchHostCss, css);
    IDispatch* external = nullptr;
    EXPECT_EQ(handler->GetExternal(&external), S_OK);
    // The cast selects the view's IDispatch base, whose address can differ from that of the view
    // object itself.
    EXPECT_EQ(external, static_cast<IDispatch*>(&loginWnd.m_view));
    POINT pt;
    // S_FALSE tells the engine that the host showed no menu of its own, so the engine's menu
    // appears.
    EXPECT_EQ(handler->ShowContextMenu(CONTEXT_MENU_DEFAULT, &pt, nullptr, nullptr), S_FALSE);
    EXPECT_EQ(handler->ShowUI(0, nullptr, nullptr, nullptr, nullptr), S_FALSE);
    EXPECT_EQ(handler->TranslateAccelerator(nullptr, nullptr, 0), E_NOTIMPL);
}

TEST_F(CIEViewTest, PopupWindowPlacesItsViewAndIgnoresEmptySizes)
{
    auto& page = LoginPage();
    EXPECT_FALSE(loginWnd.IsWindowVisible());
    RECT rc;
    loginWnd.GetWindowRect(&rc);
    // The window was created without a size, so the positions below come entirely from
    // SetWindowPos.
    EXPECT_EQ(rc, (RECT { 0, 0, 0, 0 }));

    loginWnd.SetWindowPos(nullptr, 461, 262, 680, 370, SWP_NOZORDER);
    loginWnd.m_view.GetWindowRect(&rc);
    // Position plus size gives the far corner: 461 + 680 = 1141 and 262 + 370 = 632. The view
    // fills the whole window.
    EXPECT_EQ(rc, (RECT { 461, 262, 1141, 632 }));
    // The same area, now relative to the top-level window, so it starts at 0, 0.
    EXPECT_EQ(page.GetPlacement().rect, (RECT { 0, 0, 680, 370 }));
    EXPECT_EQ(page.GetPlacement().topLevel, loginWnd.GetNativeWindow());

    // One size with no width and one with no height. Following either would collapse the view, so
    // it must keep the rectangle it had.
    loginWnd.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(0, 200));
    loginWnd.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(200, 0));
    loginWnd.m_view.GetWindowRect(&rc);
    EXPECT_EQ(rc, (RECT { 461, 262, 1141, 632 }));

    loginWnd.ShowWindow(SW_SHOW);
    EXPECT_TRUE(page.GetPlacement().visible);
    loginWnd.ShowWindow(SW_HIDE);
    EXPECT_FALSE(loginWnd.m_view.IsWindowVisible());
}

TEST_F(CIEViewTest, DestroyingTheViewReleasesTheBrowser)
{
    auto instances = CSimBrowserControl::Instances();
    // After the destruction this pointer is only compared with the list of live controls, never
    // followed.
    CSimBrowserControl* page = &LoginPage();
    ASSERT_NE(std::find(instances.begin(), instances.end(), page), instances.end());
    loginWnd.DestroyWindow();
    EXPECT_EQ(loginWnd.m_view.GetBrowser(), nullptr);
    instances = CSimBrowserControl::Instances();
    EXPECT_EQ(std::find(instances.begin(), instances.end(), page), instances.end());
    // Commands to a view without a browser are harmless.
    loginWnd.m_view.Navigate(L"http://h/");
    loginWnd.m_view.Refresh();
    bool done = false;
    loginWnd.m_view.ClearSiteCache(L"h", [&] { done = true; });
    // The callback runs even though there is no browser to clear, so a caller waiting for it is
    // not left hanging.
    EXPECT_TRUE(done);
}

TEST_F(CIEViewTest, RefreshAndCacheReachTheEngine)
{
    OpenGame(L"http://h/user/play/");
    // Two sites are cached so that the test can tell clearing one site from clearing everything.
    GamePage().AddCachedSite(L"cdn.example");
    GamePage().AddCachedSite(L"h");
    frame.game->m_view.Refresh();
    CSimBrowserControl::RunAllPending();
    EXPECT_EQ(GamePage().RefreshCount(), 1);
    bool done = false;
    // A full address is given and its host, "h", selects the entry to remove; cdn.example stays.
    frame.game->m_view.ClearSiteCache(L"http://h/user/play/client.swf", [&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(GamePage().CachedSites(), (std::vector<CString> { L"cdn.example" }));
}
