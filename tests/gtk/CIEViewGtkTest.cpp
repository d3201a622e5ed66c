/*
 * Runs a login view and a game view in one process against a local HTTP server and follows a whole
 * session from link to close. A click in the login page reaches Frame, which makes a GameWnd and
 * navigates its view; the game page then calls back with a name that arrives as a window message.
 * Navigating the game view to the sentinel leads to OnGameClosed, which parks the window, and then
 * to the message that destroys it. Frame is registered through SetIEViewLinks before any view
 * navigates and is unregistered before the windows go.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "browser/CIEView.h"
#include "browser/CIEWnd.h"
#include "framework/core/Text.h"
#include "framework/gtk/WebKitBrowserControl.h"
#include "tests/gtk/GtkTestSupport.h"
#include "tests/gtk/support/TestHttpServer.h"

using orv::gtktest::PumpFor;
using orv::gtktest::PumpUntil;

namespace {

constexpr UINT WM_GS_NAME = 0x046A;
constexpr UINT WM_GAME_CLOSED = 0x046C;

class GameWnd : public CWnd {
public:
    CIEView m_view;
    std::vector<CString> m_names;

protected:
    int OnCreate(LPCREATESTRUCT cs) override
    {
        if (CWnd::OnCreate(cs) == -1) return -1;
        // The view is made during creation, so m_view can navigate as soon as CreateEx returns.
        // With the window at x 700, this rectangle covers screen x 702 to 1338 and y 32 to 398,
        // which is where the test later reads pixels.
        m_view.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT { 2, 32, 638, 398 }, this, CIEView::kViewId);
        return 0;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_GS_NAME) {
            // lParam carries a pointer to wide text. It becomes a CString while the message is
            // handled, so the pointer isn't kept.
            m_names.push_back(reinterpret_cast<const wchar_t*>(lParam));
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Records the calls instead of showing windows; the test ends by expecting that none came.
class Login : public ILoginWindowLink {
public:
    std::vector<std::string> calls;
    void ShowSkinWindow(BOOL show) override { calls.push_back(show ? "show" : "withdraw"); }
    void HideSkinWindow() override { calls.push_back("hide"); }
    void ConfirmExit() override { calls.push_back("confirm-exit"); }
    void ShowChooseImage() override { calls.push_back("choose"); }
};

class Frame : public CWnd, public IMainFrameLink, public IPageCheckConfig {
public:
    Login login;
    std::unique_ptr<GameWnd> game;
    // Holds the window between OnGameClosed and WM_GAME_CLOSED, so at most one of game and closing
    // owns it.
    std::unique_ptr<GameWnd> closing;
    std::vector<CString> opened;
    std::vector<std::string> log;

    HWND GetFrameHwnd() override { return m_hWnd; }
    void OpenGameWindow(const CString& address) override
    {
        opened.push_back(address);
        // The window is made for the first address only; a later address would navigate the same
        // view again.
        if (!game) {
            game = std::make_unique<GameWnd>();
            game->CreateEx(0, nullptr, L"game", WS_POPUP, RECT { 700, 0, 1340, 400 }, nullptr, 0);
        }
        game->m_view.Navigate(address);
        game->ShowWindow(SW_SHOW);
    }
    void OnGameClosed() override
    {
        log.push_back("closed");
        // Moving rather than resetting keeps the window and its view alive after this call
        // returns. It is only hidden here, and GetGameWindowHwnd gives null from now on.
        closing = std::move(game);
        if (closing) closing->ShowWindow(SW_HIDE);
    }
    ILoginWindowLink* GetLoginWindow() override { return &login; }
    HWND GetGameWindowHwnd() override { return game ? game->m_hWnd : nullptr; }
    HWND GetClosingGameWindowHwnd() override { return closing ? closing->m_hWnd : nullptr; }
    CString GetGameCheck() override { return L"user/play/"; }
    CString GetLoginCheck() override { return L""; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_GAME_CLOSED) {
            log.push_back("game-closed-message");
            // The parked window is destroyed here, which makes its old handle invalid.
            closing.reset();
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

WebKitWebView* EngineOf(CIEView& view)
{
    // Gives null both when the view has no browser yet and when the browser is of another kind, so
    // callers that poll must test the result.
    auto* control = dynamic_cast<orv::CWebKitBrowserControl*>(view.GetBrowser());
    return control ? control->GetWebView() : nullptr;
}

void RunScript(CIEView& view, const char* script)
{
    // The script runs asynchronously and its result is dropped, so a caller has to pump until the
    // effect shows. The length -1 means the text ends at its NUL.
    webkit_web_view_evaluate_javascript(EngineOf(view), script, -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

CString Wide(const std::string& s)
{
    return orv::Utf8ToWide(s);
}

} // namespace

TEST(CIEViewGtk, LoginPageOpensTheGamePageTalksAndTheGameClosesThroughTheSentinel)
{
    CTestHttpServer server;
    // The query has mixed case, so the later comparison of whole addresses also notices a change
    // of case.
    const std::string game = server.Url("/user/play/game.html?t=Ab");
    server.Add("/login.html", R"(<!doctype html><html><head><meta charset="utf-8"><title>Đăng nhập</title></head>
<body style="margin:0;background:#208040"><a id="play" href="app://loadgame|)" + game + R"(">Chơi</a></body></html>)");
    server.Add("/user/play/game.html", R"(<!doctype html><html><head><title>Game</title></head>
<body style="margin:0;background:#204080"><script>window.external.getGsName('Máy chủ 1');</script></body></html>)");

    Frame frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, L"frame", WS_POPUP, RECT { 0, 0, 1, 1 }, nullptr, 0));
    orv::SetIEViewLinks({ &frame, &frame });

    CIEWnd loginWnd;
    ASSERT_TRUE(loginWnd.CreateWnd(frame.m_hWnd, 0, WS_POPUP));
    loginWnd.m_view.Navigate(L"about:blank");
    EXPECT_EQ(EngineOf(loginWnd.m_view), nullptr); // no engine for the blank page
    loginWnd.SetWindowPos(nullptr, 0, 0, 640, 400, SWP_NOZORDER);
    loginWnd.ShowWindow(SW_SHOW);
    loginWnd.m_view.Navigate(Wide(server.Url("/login.html")));
    // The engine is tested first because the view may not have one yet.
    ASSERT_TRUE(PumpUntil([&] { return EngineOf(loginWnd.m_view) && !webkit_web_view_is_loading(EngineOf(loginWnd.m_view)); }, 15000));
    // A finished load doesn't mean a painted page, and the pixels are read from the screen.
    PumpFor(500);

    // The page sits in the frameless pop-up at its place.
    EXPECT_EQ(orv::gtktest::ScreenPixel(5, 200), 0x208040u);
    EXPECT_EQ(orv::gtktest::ScreenPixel(636, 396), 0x208040u);
    // Pictures are saved only when the variable is set. The width 1340 takes in both windows, as
    // the game window starts at 700 and is 640 wide.
    if (const char* dir = std::getenv("ORVESSA_SHOT_DIR"))
        orv::gtktest::SaveScreenshot(std::string(dir) + "/login-view.png", 0, 0, 1340, 400);

    RunScript(loginWnd.m_view, "document.getElementById('play').click()");
    ASSERT_TRUE(PumpUntil([&] { return !frame.opened.empty(); }, 15000));
    EXPECT_EQ(frame.opened, (std::vector<CString> { Wide(game) }));
    ASSERT_NE(frame.game, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !frame.game->m_names.empty(); }, 15000));
    EXPECT_EQ(frame.game->m_names[0], L"Máy chủ 1");
    EXPECT_EQ(frame.game->m_view.GetLocationURL(), Wide(game));
    // The click was handed to Frame, so the login view must still be on its own page.
    EXPECT_EQ(loginWnd.m_view.GetLocationURL(), Wide(server.Url("/login.html")));
    // The game page fills the view's rectangle inside the game window.
    ASSERT_TRUE(PumpUntil([] { return orv::gtktest::ScreenPixel(710, 40) == 0x204080u; }, 5000));
    EXPECT_EQ(orv::gtktest::ScreenPixel(1335, 395), 0x204080u);
    if (const char* dir = std::getenv("ORVESSA_SHOT_DIR"))
        orv::gtktest::SaveScreenshot(std::string(dir) + "/game-view.png", 0, 0, 1340, 400);
    // Both views share one web process.
    EXPECT_EQ(webkit_web_view_get_context(EngineOf(frame.game->m_view)), webkit_web_view_get_context(EngineOf(loginWnd.m_view)));

    // Taken now because frame.game is null once the sentinel has been handled.
    HWND gameHwnd = frame.game->m_hWnd;
    frame.game->m_view.Navigate(CIEView::kCloseSentinel);
    ASSERT_TRUE(PumpUntil([&] { return frame.log.size() == 2; }, 15000));
    // The order matters: the window must be parked before the message that destroys it arrives.
    EXPECT_EQ(frame.log, (std::vector<std::string> { "closed", "game-closed-message" }));
    EXPECT_FALSE(IsWindow(gameHwnd));
    EXPECT_TRUE(frame.login.calls.empty());

    orv::SetIEViewLinks({});
    loginWnd.DestroyWindow();
    frame.DestroyWindow();
    PumpFor(50);
}
