// The whole program on the headless back end: start-up choices, the road of
// a login, the game close sequence, the tray and the exit command.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/CMainFrame.h"
#include "app/CTorvelApp.h"
#include "browser/CIEWnd.h"
#include "config/ClientConfig.h"
#include "framework/core/MessageQueue.h"
#include "framework/system/Files.h"
#include "framework/core/Text.h"
#include "framework/system/Registry.h"
#include "framework/system/Resources.h"
#include "framework/shell/TrayIcon.h"
#include "framework/sim/CSimTray.h"
#include "framework/sim/Sim.h"
#include "framework/sim/SimBrowserControl.h"
#include "app/Strings.h"
#include "skin/CSkinButton.h"
#include "skin/SkinManager.h"
#include "tests/support/TestHome.h"
#include "windows/CGameWnd.h"
#include "windows/CHtmlWnd.h"

using orv::CSimBrowserControl;

namespace {

#define ORVESSA_WIDEN2(x) L## #x
#define ORVESSA_WIDEN(x) ORVESSA_WIDEN2(x)
// The built-in configuration's demo site, on the port this build serves it on.
const CString kSite = L"http://127.0.0.1:" ORVESSA_WIDEN(ORVESSA_DEMO_PORT);
const CString kHome = kSite + L"/login/";
const CString kGame = kSite + L"/user/play/?acc=alice&server=S1";

class CMainFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::Reset();
        sim::SetWorkArea({0, 0, 1920, 1040});
        SkinManager::ResetInstanceForTesting();
        ClientConfig::DestroyInstance();
    }

    void TearDown() override
    {
        if (m_started) Exit();
        ClientConfig::DestroyInstance();
        SkinManager::ResetInstanceForTesting();
        orv::ResetResourceOverrides();
        sim::Reset();
    }

    // Starts the program as if run as `args`.
    void Start(std::vector<CString> args = {L"/home/player/Downloads/orvessa"})
    {
        orv::SetCommandLineArgs(std::move(args));
        m_app = std::make_unique<CTorvelApp>();
        ASSERT_TRUE(m_app->InitInstance());
        m_started = true;
        Settle();
    }

    // Lets posted messages and page loads run until nothing is left.
    static void Settle()
    {
        for (int i = 0; i < 20; ++i) {
            int loads = CSimBrowserControl::RunAllPending();
            sim::RunPending();
            // Posted messages may have started loads of their own.
            loads += CSimBrowserControl::RunAllPending();
            if (loads == 0 && orv::CMessageQueue::Instance().Empty()) break;
        }
    }

    // The end of the event loop: the exit command, then ExitInstance.
    void Exit()
    {
        if (CMainFrame* frame = GetMainFrame()) {
            frame->SendMessage(WM_COMMAND, ID_APP_EXIT, 0);
            Settle();
        }
        m_app->ExitInstance();
        m_app.reset();
        m_started = false;
    }

    CMainFrame* Frame() { return GetMainFrame(); }
    static CSimBrowserControl* Browser(CIEView& view) { return CSimBrowserControl::From(view.GetBrowser()); }
    CSimBrowserControl* LoginBrowser() { return Browser(Frame()->m_pLoginWnd->m_ieWnd->m_view); }
    static bool Visible(CWnd* wnd) { return wnd && wnd->m_hWnd && sim::GetWindowState(wnd->m_hWnd).visible; }

    // The exit command closes the main window, which ends the event loop.
    bool ExitCommandEndsTheProgram()
    {
        Settle();
        return GetMainFrame() == nullptr && m_app->m_pMainWnd == nullptr;
    }

    orv::test::ScopedTestHome m_home;
    std::unique_ptr<CTorvelApp> m_app;
    bool m_started { false };
};

TEST_F(CMainFrameTest, PlainStartShowsTheLoginPageAndKeepsAHiddenGameWindow)
{
    Start();
    CMainFrame* frame = Frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetClassName(), L"KOVA_CLASS");
    EXPECT_FALSE(Visible(frame));
    ASSERT_NE(frame->m_pLoginWnd, nullptr);
    ASSERT_NE(frame->m_pGameWnd, nullptr);
    EXPECT_TRUE(Visible(frame->m_pLoginWnd));
    EXPECT_FALSE(Visible(frame->m_pGameWnd));
    EXPECT_FALSE(frame->m_bInGame);
    EXPECT_EQ(LoginBrowser()->GetLocationURL(), kHome);
    EXPECT_EQ(frame->m_pGameWnd->GetExStyle() & WS_EX_TOOLWINDOW, 0u);
}

TEST_F(CMainFrameTest, AccountNameWithoutATemplateShowsTheLoginWindow)
{
    Start({L"/home/player/Downloads/client_alice.bin"});
    EXPECT_EQ(Frame()->m_strUserName, L"alice");
    EXPECT_TRUE(Visible(Frame()->m_pLoginWnd));
    EXPECT_FALSE(Frame()->m_bInGame);
}

TEST_F(CMainFrameTest, CommandLineAddressOpensTheGameAndClosingItEndsTheProgram)
{
    Start({L"/home/player/orvessa", kGame});
    CMainFrame* frame = Frame();
    ASSERT_TRUE(frame->m_bInGame);
    CGameWnd* game = frame->m_pGameWnd;
    EXPECT_TRUE(Visible(game));
    EXPECT_FALSE(Visible(frame->m_pLoginWnd));
    EXPECT_EQ(Browser(game->m_view)->GetLocationURL(), kGame);
    EXPECT_TRUE(sim::GetWindowState(game->m_hWnd).maximized);

    game->SendMessage(WM_CLOSE);
    CSimBrowserControl::RunAllPending();
    EXPECT_EQ(Frame()->m_pClosingGameWnd, game);
    EXPECT_EQ(Browser(game->m_view)->GetLocationURL(), L"about:blank3");
    EXPECT_TRUE(ExitCommandEndsTheProgram());
}

// The login page's load is asked for before the rest of the start is built,
// so that the engine loads it meanwhile; the tray, the download worker and
// the update check come only once the first window is up.
TEST_F(CMainFrameTest, StartAsksForTheLoginPageFirstAndLeavesTheTrayAndUpdateCheckForLater)
{
    struct Case {
        const char* name;
        std::vector<CString> args;
        bool inGame;
    };
    const Case cases[] = {
        {"plain start", {L"/home/player/Downloads/orvessa"}, false},
        {"account name", {L"/home/player/Downloads/client_alice.bin"}, false},
        {"command-line game address", {L"/home/player/orvessa", kGame}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orv::CSimTray tray;
        struct Seen {
            int homeAsks = 0;
            bool gameWindowBuilt = true;
            bool anyWindowShown = true;
            bool trayIcon = true;
            std::vector<std::wstring> warmUps;
        } seen;
        CSimBrowserControl::SetNavigateObserver([&seen](const CString& url) {
            if (url != kHome || seen.homeAsks++) return;
            CMainFrame* frame = GetMainFrame();
            seen.gameWindowBuilt = frame && frame->m_pGameWnd;
            seen.anyWindowShown = frame && (Visible(frame->m_pLoginWnd) || Visible(frame->m_pGameWnd));
            seen.trayIcon = frame && orv::FindTrayIcon(frame->m_hWnd, TRAY_ICON_ID);
            seen.warmUps = sim::WebEngineWarmUps();
        });
        orv::SetCommandLineArgs(c.args);
        m_app = std::make_unique<CTorvelApp>();
        const BOOL started = m_app->InitInstance();
        CSimBrowserControl::SetNavigateObserver({});
        ASSERT_TRUE(started);
        m_started = true;

        EXPECT_EQ(seen.homeAsks, 1);
        // The engine was started before its first view, once the program's
        // id, which names the engine's data folders, was set.
        EXPECT_EQ(seen.warmUps, std::vector<std::wstring> {L"Lunvale.Orvessa.1"});
        EXPECT_FALSE(seen.gameWindowBuilt);
        EXPECT_FALSE(seen.anyWindowShown);
        EXPECT_FALSE(seen.trayIcon);

        // The start's window is up before the event loop runs; the tray and
        // the worker are not.
        CMainFrame* frame = Frame();
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(frame->m_pGameWnd, nullptr);
        EXPECT_EQ(Visible(frame->m_pGameWnd), c.inGame);
        EXPECT_EQ(Visible(frame->m_pLoginWnd), !c.inGame);
        EXPECT_EQ(orv::FindTrayIcon(frame->m_hWnd, TRAY_ICON_ID), nullptr);
        EXPECT_EQ(frame->m_pDownloader, nullptr);

        Settle();
        EXPECT_NE(orv::FindTrayIcon(frame->m_hWnd, TRAY_ICON_ID), nullptr);
        EXPECT_NE(frame->m_pDownloader, nullptr);
        EXPECT_EQ(sim::WebEngineWarmUps().size(), 1u);
        Exit();
        ClientConfig::DestroyInstance();
        SkinManager::ResetInstanceForTesting();
        sim::Reset();
        sim::SetWorkArea({0, 0, 1920, 1040});
    }
}

TEST_F(CMainFrameTest, TheRoadOfALoginAndBack)
{
    Start();
    CMainFrame* frame = Frame();
    CSimBrowserControl* login = LoginBrowser();
    // The client takes the link: the login page's own navigation is cancelled.
    EXPECT_FALSE(login->PageClickLink(CString(L"app://loadgame|") + kGame));
    Settle();

    ASSERT_TRUE(frame->m_bInGame);
    CGameWnd* game = frame->m_pGameWnd;
    EXPECT_FALSE(Visible(frame->m_pLoginWnd));
    EXPECT_TRUE(Visible(game));
    EXPECT_EQ(Browser(game->m_view)->GetLocationURL(), kGame);
    const auto state = sim::GetWindowState(game->m_hWnd);
    EXPECT_TRUE(state.maximized);
    EXPECT_EQ(state.rect, (RECT{0, 0, 1920, 1040}));
    CSkinButton* restore = nullptr;
    ASSERT_TRUE(game->FindButton(L"restore", &restore));
    EXPECT_TRUE(restore->IsWindowVisible());
    EXPECT_EQ(login->GetLocationURL(), kHome); // the login page was not left

    const int refreshesBefore = login->RefreshCount();
    CSkinButton* close = nullptr;
    ASSERT_TRUE(game->FindButton(L"close", &close));
    close->SendMessage(BM_CLICK);
    Settle();

    EXPECT_FALSE(frame->m_bInGame);
    EXPECT_EQ(frame->m_pGameWnd, nullptr);
    EXPECT_EQ(frame->m_pClosingGameWnd, nullptr); // deleted on the posted message
    EXPECT_TRUE(Visible(frame->m_pLoginWnd));
    EXPECT_EQ(login->RefreshCount(), refreshesBefore + 1);
}

TEST_F(CMainFrameTest, TheGameViewIsAskedForItsPageOnlyOnceItsWindowIsShownAtItsFinalSize)
{
    Start();
    CMainFrame* frame = Frame();
    CGameWnd* game = frame->m_pGameWnd;
    ASSERT_NE(game, nullptr);
    CSimBrowserControl* view = Browser(game->m_view);
    // What the windows and the view looked like when the page was asked for.
    struct Seen {
        bool asked { false };
        sim::WindowState game;
        bool loginVisible { false };
        CSimBrowserControl::Placement place;
    } seen;
    view->SetNavigateHook([&](const CString& url) {
        if (url != kGame) return;
        seen.asked = true;
        seen.game = sim::GetWindowState(game->m_hWnd);
        seen.loginVisible = Visible(frame->m_pLoginWnd);
        seen.place = view->GetPlacement();
    });
    EXPECT_FALSE(LoginBrowser()->PageClickLink(CString(L"app://loadgame|") + kGame));
    Settle();
    view->SetNavigateHook({});

    ASSERT_TRUE(seen.asked);
    EXPECT_TRUE(seen.game.visible);
    EXPECT_TRUE(seen.game.maximized);
    EXPECT_EQ(seen.game.rect, (RECT{0, 0, 1920, 1040}));
    // The view already had the size and place it keeps, on show.
    EXPECT_TRUE(seen.place.visible);
    EXPECT_EQ(seen.place.topLevel, view->GetPlacement().topLevel);
    EXPECT_EQ(seen.place.rect, view->GetPlacement().rect);
    EXPECT_GT(seen.place.rect.Width(), 1800);
    // The login window went only after that.
    EXPECT_TRUE(seen.loginVisible);
    EXPECT_FALSE(Visible(frame->m_pLoginWnd));
    EXPECT_TRUE(Visible(game));
    EXPECT_EQ(view->GetLocationURL(), kGame);
}

// Every presented pixel of a window, row by row.
std::vector<std::uint32_t> PresentedPicture(HWND hwnd)
{
    const auto state = sim::GetWindowState(hwnd);
    std::vector<std::uint32_t> picture;
    picture.reserve(std::size_t(state.presentedWidth) * std::size_t(state.presentedHeight));
    for (int y = 0; y < state.presentedHeight; ++y)
        for (int x = 0; x < state.presentedWidth; ++x) picture.push_back(sim::GetPresentedPixel(hwnd, x, y));
    return picture;
}

TEST_F(CMainFrameTest, DuringTheGameTheHiddenLoginWindowHoldsNoPictureNorArtAndComesBackWhole)
{
    Start();
    CMainFrame* frame = Frame();
    CHtmlWnd* loginWnd = frame->m_pLoginWnd;
    const std::vector<std::uint32_t> art = PresentedPicture(loginWnd->m_hWnd);
    ASSERT_EQ(art.size(), std::size_t(loginWnd->m_width) * std::size_t(loginWnd->m_height));
    // The art, not an empty picture (its page area is see-through).
    ASSERT_GT(std::count_if(art.begin(), art.end(), [](std::uint32_t pixel) { return pixel != 0; }),
              std::ptrdiff_t(art.size() / 2));

    LoginBrowser()->PageClickLink(CString(L"app://loadgame|") + kGame);
    Settle();
    ASSERT_TRUE(frame->m_bInGame);
    EXPECT_EQ(sim::GetWindowState(loginWnd->m_hWnd).presentedWidth, 0);
    ASSERT_FALSE(loginWnd->m_images.empty());
    for (const SkinImageDesc& image : loginWnd->m_images) EXPECT_TRUE(image.image->IsReleased());

    const int presents = sim::GetWindowState(loginWnd->m_hWnd).presents;
    CSkinButton* close = nullptr;
    ASSERT_TRUE(frame->m_pGameWnd->FindButton(L"close", &close));
    close->SendMessage(BM_CLICK);
    Settle();
    ASSERT_TRUE(Visible(loginWnd));
    // One paint, and it is the whole art again.
    EXPECT_EQ(sim::GetWindowState(loginWnd->m_hWnd).presents, presents + 1);
    EXPECT_EQ(PresentedPicture(loginWnd->m_hWnd), art);
    for (const SkinImageDesc& image : loginWnd->m_images) EXPECT_FALSE(image.image->IsReleased());
}

TEST_F(CMainFrameTest, ClosedGameIsDeletedOnlyAfterTheBrowsersEventReturned)
{
    Start();
    CMainFrame* frame = Frame();
    frame->OpenGameWindow(kGame);
    Settle();
    CGameWnd* game = frame->m_pGameWnd;
    CSimBrowserControl* browser = Browser(game->m_view);

    game->SendMessage(WM_CLOSE);           // loads the close sentinel
    browser->RunPending();                  // navigate-complete and document-complete
    EXPECT_EQ(frame->m_pGameWnd, nullptr);  // parked
    EXPECT_EQ(frame->m_pClosingGameWnd, game);
    sim::RunPending();                      // the posted WM_GAME_CLOSED
    EXPECT_EQ(frame->m_pClosingGameWnd, nullptr);
}

TEST_F(CMainFrameTest, SecondGameIsANewToolWindow)
{
    Start();
    CMainFrame* frame = Frame();
    frame->OpenGameWindow(kGame);
    Settle();
    CGameWnd* first = frame->m_pGameWnd;
    first->SendMessage(WM_CLOSE);
    Settle();

    frame->OpenGameWindow(kGame);
    Settle();
    ASSERT_NE(frame->m_pGameWnd, nullptr);
    EXPECT_NE(frame->m_pGameWnd->GetExStyle() & WS_EX_TOOLWINDOW, 0u);
    EXPECT_NE(frame->m_pGameWnd->GetExStyle() & WS_EX_APPWINDOW, 0u);
    EXPECT_TRUE(Visible(frame->m_pGameWnd));
}

TEST_F(CMainFrameTest, StrayCloseNoticesDoNothing)
{
    Start();
    CMainFrame* frame = Frame();
    CGameWnd* hiddenGame = frame->m_pGameWnd;
    frame->SendMessage(WM_GAME_CLOSED);
    frame->OnGameClosed(); // not in game
    Settle();
    EXPECT_EQ(frame->m_pGameWnd, hiddenGame);
    EXPECT_TRUE(Visible(frame->m_pLoginWnd));
    EXPECT_FALSE(frame->m_bInGame);
}

TEST_F(CMainFrameTest, TrayLeftClickBringsBackTheWindowOfTheCurrentState)
{
    orv::CSimTray tray;
    Start();
    CMainFrame* frame = Frame();
    frame->OpenGameWindow(kGame);
    Settle();
    CGameWnd* game = frame->m_pGameWnd;
    CSkinButton* pack = nullptr;
    ASSERT_TRUE(game->FindButton(L"pack", &pack));
    pack->SendMessage(BM_CLICK);
    Settle();
    ASSERT_FALSE(Visible(game));

    frame->SendMessage(WM_TRAY_NOTIFY, TRAY_ICON_ID, WM_LBUTTONDOWN);
    EXPECT_TRUE(Visible(game));
    EXPECT_FALSE(Visible(frame->m_pLoginWnd));

    // The first item of the menu a desktop draws does the same.
    pack->SendMessage(BM_CLICK);
    Settle();
    frame->SendMessage(WM_COMMAND, ID_TRAY_SHOW, 0);
    EXPECT_TRUE(Visible(game));
}

// The page of the window the player sees takes typing without a click: the
// login page's field at the start and back from the game, the game page when
// its window opens, and each page back from the task bar or the tray.
TEST_F(CMainFrameTest, TheShownWindowsPageHasTheKeysWithoutAClick)
{
    orv::CSimTray tray;
    Start();
    CMainFrame* frame = Frame();
    CHtmlWnd* loginWnd = frame->m_pLoginWnd;
    CSimBrowserControl* login = LoginBrowser();
    EXPECT_EQ(sim::ActiveWindow(), loginWnd->m_ieWnd->m_hWnd);
    EXPECT_TRUE(login->HasKeys());

    EXPECT_FALSE(login->PageClickLink(CString(L"app://loadgame|") + kGame));
    Settle();
    CGameWnd* game = frame->m_pGameWnd;
    ASSERT_NE(game, nullptr);
    CSimBrowserControl* gamePage = Browser(game->m_view);
    EXPECT_EQ(sim::ActiveWindow(), game->m_hWnd);
    EXPECT_TRUE(gamePage->HasKeys());
    EXPECT_FALSE(login->HasKeys());

    sim::SystemMinimize(game->m_hWnd);
    EXPECT_FALSE(gamePage->HasKeys());
    sim::SystemRestore(game->m_hWnd);
    Settle();
    EXPECT_TRUE(gamePage->HasKeys());

    CSkinButton* pack = nullptr;
    ASSERT_TRUE(game->FindButton(L"pack", &pack));
    pack->SendMessage(BM_CLICK);
    Settle();
    EXPECT_FALSE(gamePage->HasKeys());
    EXPECT_TRUE(tray.LeftClick(frame->m_hWnd, TRAY_ICON_ID));
    Settle();
    EXPECT_TRUE(gamePage->HasKeys());

    // A press on the game window's skin leaves the page its keys.
    sim::Click(game->m_hWnd, 600, 10);
    EXPECT_TRUE(gamePage->HasKeys());

    CSkinButton* close = nullptr;
    ASSERT_TRUE(game->FindButton(L"close", &close));
    close->SendMessage(BM_CLICK);
    Settle();
    ASSERT_TRUE(Visible(loginWnd));
    EXPECT_TRUE(login->HasKeys());

    // The login window down to the task bar and back: its page, in a window
    // of its own over the art, is given the keys again, not the art.
    sim::SystemMinimize(loginWnd->m_hWnd);
    Settle();
    EXPECT_FALSE(login->HasKeys());
    sim::SystemRestore(loginWnd->m_hWnd);
    Settle();
    EXPECT_TRUE(Visible(loginWnd->m_ieWnd));
    EXPECT_TRUE(login->HasKeys());

    // The desktop activates the art itself: Alt+Tab, or the window it goes
    // back to when the quit question is answered Cancel.
    sim::SystemActivate(loginWnd->m_hWnd);
    EXPECT_EQ(sim::ActiveWindow(), loginWnd->m_ieWnd->m_hWnd);
    EXPECT_TRUE(login->HasKeys());
    sim::ScriptMessageBoxAnswers({IDCANCEL});
    sim::SystemClose(loginWnd->m_ieWnd->m_hWnd);
    sim::SystemActivate(loginWnd->m_hWnd);
    EXPECT_TRUE(login->HasKeys());

    CSkinButton* hide = nullptr;
    ASSERT_TRUE(loginWnd->FindButton(L"min", &hide));
    hide->SendMessage(BM_CLICK);
    Settle();
    EXPECT_FALSE(login->HasKeys());
    EXPECT_TRUE(tray.LeftClick(frame->m_hWnd, TRAY_ICON_ID));
    Settle();
    EXPECT_TRUE(login->HasKeys());
}

TEST_F(CMainFrameTest, HideGoesToTheTrayOnlyWhileAHostShowsTheIcon)
{
    struct Case {
        const char* what;
        bool inGame;
        std::function<void(CMainFrame&)> hide;
    };
    auto click = [](CWnd* window, const wchar_t* name) {
        CSkinButton* button = nullptr;
        if (auto* login = dynamic_cast<CHtmlWnd*>(window)) {
            ASSERT_TRUE(login->FindButton(name, &button));
        } else if (auto* game = dynamic_cast<CGameWnd*>(window)) {
            ASSERT_TRUE(game->FindButton(name, &button));
        }
        ASSERT_NE(button, nullptr);
        button->SendMessage(BM_CLICK);
    };
    const Case cases[] = {
        {"login window's hide button", false, [&](CMainFrame& f) { click(f.m_pLoginWnd, L"min"); }},
        {"login page's app://minimize|", false,
         [&](CMainFrame& f) { EXPECT_FALSE(Browser(f.m_pLoginWnd->m_ieWnd->m_view)->PageClickLink(L"app://minimize|")); }},
        {"game window's lock button", true, [&](CMainFrame& f) { click(f.m_pGameWnd, L"pack"); }},
    };
    for (const auto& c : cases) {
        for (const bool host : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (host ? ", tray shown" : ", no tray host"));
            orv::CSimTray tray;
            tray.SetHostShowing(host);
            Start();
            CMainFrame* frame = Frame();
            if (c.inGame) {
                frame->OpenGameWindow(kGame);
                Settle();
            }
            CWnd* window = c.inGame ? static_cast<CWnd*>(frame->m_pGameWnd) : frame->m_pLoginWnd;
            c.hide(*frame);
            Settle();
            const auto state = sim::GetWindowState(window->m_hWnd);
            if (host) {
                EXPECT_FALSE(state.visible);
                EXPECT_TRUE(tray.LeftClick(frame->m_hWnd, TRAY_ICON_ID));
            } else {
                // Down in the task bar, where the player finds it again.
                EXPECT_TRUE(state.visible);
                EXPECT_TRUE(state.minimized);
                EXPECT_TRUE(state.taskbar);
                EXPECT_FALSE(tray.LeftClick(frame->m_hWnd, TRAY_ICON_ID));
                frame->ShowCurrentWindow();
            }
            Settle();
            EXPECT_TRUE(Visible(window));
            EXPECT_FALSE(sim::GetWindowState(window->m_hWnd).minimized);
            if (!c.inGame) {
                // The page's pop-up goes down and comes back with the login window.
                EXPECT_TRUE(Visible(frame->m_pLoginWnd->m_ieWnd));
            }
            Exit();
        }
    }
}

TEST_F(CMainFrameTest, AWindowHiddenToTheTrayComesBackMinimisedWhenTheTrayGoesAway)
{
    orv::CSimTray tray;
    Start();
    CMainFrame* frame = Frame();
    CHtmlWnd* login = frame->m_pLoginWnd;
    login->HideSkinWindow();
    Settle();
    ASSERT_FALSE(Visible(login));

    tray.SetHostShowing(false);
    Settle();
    EXPECT_TRUE(Visible(login));
    EXPECT_TRUE(sim::GetWindowState(login->m_hWnd).minimized);
    EXPECT_FALSE(Visible(login->m_ieWnd));

    // The panel is back: the window stays where it is, the next hide goes to the tray again.
    frame->ShowCurrentWindow();
    tray.SetHostShowing(true);
    Settle();
    EXPECT_TRUE(Visible(login));
    EXPECT_FALSE(sim::GetWindowState(login->m_hWnd).minimized);
    login->HideSkinWindow();
    Settle();
    EXPECT_FALSE(Visible(login));

    // In the game, the game window is the one brought back.
    frame->OpenGameWindow(kGame);
    Settle();
    frame->m_pGameWnd->HideSkinWindow();
    Settle();
    ASSERT_FALSE(Visible(frame->m_pGameWnd));
    tray.SetHostShowing(false);
    Settle();
    EXPECT_TRUE(sim::GetWindowState(frame->m_pGameWnd->m_hWnd).minimized);
    EXPECT_TRUE(Visible(frame->m_pGameWnd));
    EXPECT_FALSE(Visible(login));
}

TEST_F(CMainFrameTest, ALaterStartBringsBackTheCurrentWindowOrOpensTheGameOnItsAddress)
{
    orv::CSimTray tray;
    Start();
    ASSERT_EQ(sim::HeldInstances(), (std::vector<std::pair<std::wstring, std::wstring>> {{L"Orvessa", L""}}));
    CMainFrame* frame = Frame();
    CHtmlWnd* login = frame->m_pLoginWnd;

    // Hidden to the tray, then started again from the menu: back in front.
    login->HideSkinWindow();
    Settle();
    ASSERT_FALSE(Visible(login));
    ASSERT_TRUE(sim::StartAgain(L"Orvessa", L"", L""));
    Settle();
    EXPECT_TRUE(Visible(login));
    EXPECT_TRUE(Visible(login->m_ieWnd));
    EXPECT_TRUE(sim::ActiveWindow() == login->m_hWnd || sim::ActiveWindow() == login->m_ieWnd->m_hWnd);
    EXPECT_FALSE(frame->m_bInGame);

    // Minimised to the task bar: restored.
    login->ShowWindow(SW_MINIMIZE);
    ASSERT_TRUE(sim::StartAgain(L"Orvessa", L"", L""));
    Settle();
    EXPECT_FALSE(sim::GetWindowState(login->m_hWnd).minimized);

    // With a game address: the game window on it, as for a command-line start.
    ASSERT_TRUE(sim::StartAgain(L"Orvessa", L"", kGame));
    Settle();
    ASSERT_TRUE(frame->m_bInGame);
    CGameWnd* game = frame->m_pGameWnd;
    EXPECT_TRUE(Visible(game));
    EXPECT_FALSE(Visible(login));
    EXPECT_EQ(Browser(game->m_view)->GetLocationURL(), kGame);
    EXPECT_TRUE(sim::GetWindowState(game->m_hWnd).maximized);

    // In the game, a plain start brings the game window back, not the login window.
    game->HideSkinWindow();
    Settle();
    ASSERT_FALSE(Visible(game));
    ASSERT_TRUE(sim::StartAgain(L"Orvessa", L"", L""));
    Settle();
    EXPECT_TRUE(Visible(game));
    EXPECT_FALSE(Visible(login));

    // The program was not started on an address: closing the game goes back to the login window.
    game->SendMessage(WM_CLOSE);
    Settle();
    EXPECT_TRUE(Visible(frame->m_pLoginWnd));
    EXPECT_EQ(GetMainFrame(), frame);

    // As the frame goes the name is given up: the next start runs a client of its own.
    frame->SendMessage(WM_COMMAND, ID_APP_EXIT, 0);
    Settle();
    ASSERT_EQ(GetMainFrame(), nullptr);
    EXPECT_TRUE(sim::HeldInstances().empty());
    EXPECT_FALSE(sim::StartAgain(L"Orvessa", L"", L""));
    Exit();
}

TEST_F(CMainFrameTest, ALaterStartHandsItsAddressOverAndEndsWithoutTouchingTheMachine)
{
    sim::HoldInstanceElsewhere(L"Orvessa", L"");
    orv::SetCommandLineArgs({L"/home/player/Downloads/orvessa", kGame});
    m_app = std::make_unique<CTorvelApp>();
    EXPECT_FALSE(m_app->InitInstance());
    EXPECT_EQ(m_app->ExitInstance(), 0);
    EXPECT_EQ(sim::HandedStarts(L"Orvessa", L""), std::vector<std::wstring> {kGame});
    EXPECT_EQ(GetMainFrame(), nullptr);
    // Nor did it start the web engine's processes.
    EXPECT_TRUE(sim::WebEngineWarmUps().empty());
    // The machine preparation never ran: no entries, no settings.
    EXPECT_FALSE(orv::PathExists(m_home.Desktop()));
    EXPECT_FALSE(orv::PathExists(m_home.DataHome() + "/applications"));
    HKEY key = nullptr;
    EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\Lunvale\\Orvessa", 0, KEY_READ, &key), ERROR_SUCCESS);
    m_app.reset();

    // Another account is another player, with a client of its own.
    Start({L"/home/player/Downloads/client_alice.bin"});
    ASSERT_NE(Frame(), nullptr);
    EXPECT_TRUE(Visible(Frame()->m_pLoginWnd));
    EXPECT_EQ(sim::HeldInstances(), (std::vector<std::pair<std::wstring, std::wstring>> {{L"Orvessa", L"alice"}}));
}

TEST_F(CMainFrameTest, WithoutASessionBusEveryStartRunsItsOwnClient)
{
    sim::SetSessionBus(false);
    sim::HoldInstanceElsewhere(L"Orvessa", L"");
    Start();
    ASSERT_NE(Frame(), nullptr);
    EXPECT_TRUE(Visible(Frame()->m_pLoginWnd));
    EXPECT_TRUE(sim::HandedStarts(L"Orvessa", L"").empty());
}

TEST_F(CMainFrameTest, TrayTipIsTheClientTitle)
{
    orv::CSimTray tray;
    Start();
    const orv::TrayIconState* icon = orv::FindTrayIcon(Frame()->m_hWnd, TRAY_ICON_ID);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->tip, L"Orvessa Ver 1.0.0.1");
}

TEST_F(CMainFrameTest, TrayExitEndsTheProgramThroughTheNormalShutdown)
{
    orv::CSimTray tray;
    Start();
    CMainFrame* frame = Frame();
    frame->PostMessage(WM_COMMAND, ID_APP_EXIT, 0);
    const HWND frameHwnd = frame->m_hWnd;
    m_app->m_pConfig->m_nAlwaysTop = 1;
    EXPECT_TRUE(ExitCommandEndsTheProgram());
    EXPECT_EQ(orv::FindTrayIcon(frameHwnd, TRAY_ICON_ID), nullptr);
    Exit(); // ExitInstance: the store is destroyed and saves the settings

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\Lunvale\\Orvessa", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD type = 0;
    BYTE data[64] = {};
    DWORD size = sizeof(data);
    ASSERT_EQ(RegQueryValueExW(key, L"AlwaysTop", nullptr, &type, data, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_SZ));
    // The text 1 with its terminating NUL, as UTF-16 units.
    EXPECT_EQ(std::vector<BYTE>(data, data + size), orv::RegStringBytes(L"1"));
    RegCloseKey(key);
}

TEST_F(CMainFrameTest, QuitConfirmationCancelKeepsTheProgramAndOkEndsIt)
{
    Start();
    CMainFrame* frame = Frame();
    CSkinButton* close = nullptr;
    ASSERT_TRUE(frame->m_pLoginWnd->FindButton(L"close", &close));

    sim::ScriptMessageBoxAnswers({IDCANCEL});
    close->SendMessage(BM_CLICK);
    Settle();
    ASSERT_EQ(GetMainFrame(), frame);
    EXPECT_TRUE(Visible(frame->m_pLoginWnd));
    ASSERT_EQ(sim::MessageBoxes().size(), 1u);
    EXPECT_EQ(sim::MessageBoxes()[0].text, L"Thoát khỏi trò chơi");
    EXPECT_EQ(sim::MessageBoxes()[0].caption, L"Orvessa Ver 1.0.0.1");

    sim::ScriptMessageBoxAnswers({IDOK});
    close->SendMessage(BM_CLICK);
    EXPECT_TRUE(ExitCommandEndsTheProgram());
}

// --- The signed start, asked off the user-interface thread ---

// A signing server the test answers by hand. The client's request waits on
// its own thread until an answer is given or the client aborts it.
class ManualSigningServer {
public:
    orv::CancellableFetcher Fetcher()
    {
        return [this](const CString& address, const orv::CancelCheck& cancelled) {
            std::unique_lock lock(m_lock);
            m_asked.push_back(address);
            m_changed.notify_all();
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (m_answers.empty() && !cancelled() && std::chrono::steady_clock::now() < limit)
                m_changed.wait_for(lock, std::chrono::milliseconds(5));
            if (cancelled()) {
                ++m_cancelled;
                return CString();
            }
            if (m_answers.empty()) return CString();
            const CString answer = m_answers.front();
            m_answers.erase(m_answers.begin());
            return answer;
        };
    }
    void Answer(const CString& answer)
    {
        std::lock_guard lock(m_lock);
        m_answers.push_back(answer);
        m_changed.notify_all();
    }
    // Waits (in real time, generously) until count requests have arrived.
    bool WaitAsked(std::size_t count)
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_asked.size() >= count; });
    }
    std::vector<CString> Asked()
    {
        std::lock_guard lock(m_lock);
        return m_asked;
    }
    int Cancelled()
    {
        std::lock_guard lock(m_lock);
        return m_cancelled;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<CString> m_asked;
    std::vector<CString> m_answers;
    int m_cancelled { 0 };
};

constexpr wchar_t kSignedGame[] = L"http://127.0.0.1:18473/user/play/?acc=alice&sign=ok";

class SignedStartTest : public CMainFrameTest {
protected:
    void SetUp() override
    {
        CMainFrameTest::SetUp();
        CMainFrame::SetGameUrlFetcherForTesting(m_server.Fetcher());
    }
    void TearDown() override
    {
        CMainFrameTest::TearDown();
        CMainFrame::SetGameUrlFetcherForTesting({});
    }

    void StartSigned()
    {
        ClientConfig* config = ClientConfig::Instance();
        config->m_doc.FirstChildElement()->FirstChildElement()->SetAttribute(
            "userInfoUrl", "http://sign.example/api/userinfo?user=%s+reload=%d+time=%d+sign=%s");
        Start({L"/home/player/Downloads/client_alice.bin"});
        ASSERT_TRUE(m_server.WaitAsked(1));
    }

    // Runs the loop until the condition holds (the answer is posted from the
    // request's thread), within a generous real-time bound.
    template <typename Condition>
    bool SettleUntil(Condition condition)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            Settle();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    ManualSigningServer m_server;
};

TEST_F(SignedStartTest, TheLoginWindowShowsAtOnceAndTheGameOpensWhenTheAddressArrives)
{
    StartSigned();
    CMainFrame* frame = Frame();
    // The request is out; the program is not waiting for it.
    EXPECT_TRUE(Visible(frame->m_pLoginWnd));
    EXPECT_FALSE(frame->m_bInGame);
    EXPECT_FALSE(Visible(frame->m_pGameWnd));
    EXPECT_NE(LoginBrowser()->GetLocationURL().find(L"/login/"), CString::npos);
    const CString asked = m_server.Asked().front();
    EXPECT_EQ(asked.rfind(L"http://sign.example/api/userinfo?user=alice&reload=0&time=", 0), 0u)
        << orv::WideToUtf8(asked);

    m_server.Answer(kSignedGame);
    ASSERT_TRUE(SettleUntil([&] { return frame->m_bInGame; }));
    Settle();
    EXPECT_TRUE(Visible(frame->m_pGameWnd));
    EXPECT_FALSE(Visible(frame->m_pLoginWnd));
    EXPECT_EQ(Browser(frame->m_pGameWnd->m_view)->GetLocationURL(), kSignedGame);

    // "Làm mới" asks again, with the reload flag, and loads the new answer.
    CGameWnd* game = frame->m_pGameWnd;
    game->ReloadGame();
    ASSERT_TRUE(m_server.WaitAsked(2));
    EXPECT_NE(m_server.Asked().back().find(L"reload=1"), CString::npos);
    m_server.Answer(L"http://127.0.0.1:18473/user/play/?acc=alice&sign=again");
    ASSERT_TRUE(SettleUntil([&] {
        return Browser(game->m_view)->GetLocationURL() == L"http://127.0.0.1:18473/user/play/?acc=alice&sign=again";
    }));
}

TEST_F(SignedStartTest, AFailedRequestLeavesTheLoginWindow)
{
    StartSigned();
    CMainFrame* frame = Frame();
    EXPECT_EQ(frame->PendingGameUrlRequests(), 1u);
    m_server.Answer(L"");
    ASSERT_TRUE(SettleUntil([&] { return frame->PendingGameUrlRequests() == 0; }));
    Settle();
    EXPECT_FALSE(frame->m_bInGame);
    EXPECT_TRUE(Visible(frame->m_pLoginWnd));
    EXPECT_FALSE(Visible(frame->m_pGameWnd));
}

TEST_F(SignedStartTest, AnAnswerAfterThePlayerEnteredFromTheLoginPageKeepsThatGame)
{
    StartSigned();
    CMainFrame* frame = Frame();
    EXPECT_FALSE(LoginBrowser()->PageClickLink(CString(L"app://loadgame|") + kGame));
    Settle();
    ASSERT_TRUE(frame->m_bInGame);
    CGameWnd* game = frame->m_pGameWnd;

    m_server.Answer(kSignedGame);
    ASSERT_TRUE(SettleUntil([&] { return frame->PendingGameUrlRequests() == 0; }));
    Settle();
    EXPECT_EQ(frame->m_pGameWnd, game);
    EXPECT_EQ(Browser(game->m_view)->GetLocationURL(), kGame);
    for (const CString& address : Browser(game->m_view)->Requested()) EXPECT_NE(address, kSignedGame);
}

TEST_F(SignedStartTest, QuittingWhileTheServerIsSilentAbortsTheRequest)
{
    StartSigned();
    EXPECT_TRUE(Visible(Frame()->m_pLoginWnd));
    Exit(); // returns only once the request's thread has ended
    EXPECT_EQ(m_server.Cancelled(), 1);
    EXPECT_EQ(GetMainFrame(), nullptr);
}

} // namespace
