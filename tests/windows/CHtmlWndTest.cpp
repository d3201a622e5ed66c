#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/ClientConfig.h"
#include "framework/window/CWinApp.h"
#include "framework/core/Text.h"
#include "framework/sim/SimBrowserControl.h"
#include "skin/CSkinButton.h"
#include "tests/windows/SkinWindowFixture.h"
#include "windows/CHtmlWnd.h"

using namespace skintest;

namespace {

constexpr DWORD kStyle = WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX;

// Stands in for the main frame: records the commands that reach it.
class CFakeFrame : public CWnd {
public:
    std::vector<UINT> m_commands;
    std::vector<bool> m_loginVisible; // the login window's visibility when each command came
    // While this is null OnCommand records false for visibility, so a test has to set it before
    // that record means anything.
    CWnd* m_pLogin { nullptr };

    BOOL Create() { return CreateEx(0, nullptr, L"frame", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0); }

protected:
    // Returning TRUE reports the command as handled, so nothing beyond the record happens when the
    // exit command arrives.
    BOOL OnCommand(WPARAM wParam, LPARAM) override
    {
        m_commands.push_back(LOWORD(wParam));
        // Sampled while the command is being handled: the final state alone could not tell whether
        // the window was hidden before or after the command came.
        m_loginVisible.push_back(m_pLogin && m_pLogin->IsWindowVisible());
        return TRUE;
    }
};

class CHtmlWndTest : public SkinWindowTest {
protected:
    // Hands ownership to the caller. Creation is checked with EXPECT because a gtest ASSERT
    // returns without a value and so cannot be used in a function that returns one; a failure is
    // reported and the test goes on.
    static std::unique_ptr<CHtmlWnd> MakeLogin(const char* element = "MAINWND")
    {
        auto login = std::make_unique<CHtmlWnd>(element);
        EXPECT_TRUE(login->CreateWnd(GetDesktopWindow(), WS_EX_APPWINDOW, kStyle));
        return login;
    }
    static RECT ScreenRectOf(const CWnd* wnd)
    {
        RECT r;
        wnd->GetWindowRect(&r);
        return r;
    }
};

} // namespace

TEST_F(CHtmlWndTest, ThePopupIsLaidOverTheBrowserAreaBeforeItIsFirstShown)
{
    sim::SetWorkArea({0, 0, 1280, 780});
    auto login = MakeLogin();
    ASSERT_NE(login->m_ieWnd, nullptr);
    const HWND popup = login->m_ieWnd->m_hWnd;
    ASSERT_TRUE(IsWindow(popup));
    // Centred in the work area: (1280 - 1222) / 2 = 29 from the left, and 0 from the top because
    // both are 780 high.
    EXPECT_EQ(ScreenRectOf(login.get()), (RECT{29, 0, 29 + 1222, 780}));
    // The browser area lies at (432, 262) inside the window and measures 680 by 370, so its left
    // edge is 29 + 432 = 461 and its right edge 461 + 680 = 1141.
    EXPECT_EQ(ScreenRectOf(login->m_ieWnd), (RECT{461, 262, 1141, 632}));
    EXPECT_EQ(sim::GetWindowState(popup).rect, (RECT{461, 262, 1141, 632}));
    // The pop-up is a top-level window of its own; being owned by the login window is what keeps
    // it above that window on the desktop.
    EXPECT_EQ(sim::GetWindowState(popup).owner, login->m_hWnd);
    EXPECT_FALSE(sim::GetWindowState(popup).visible);
    EXPECT_FALSE(sim::GetWindowState(popup).layered);
    // The view fills the pop-up and starts on a blank page.
    RECT view;
    login->m_ieWnd->m_view.GetWindowRect(&view);
    EXPECT_EQ(view, (RECT{461, 262, 1141, 632}));
    auto* browser = orv::CSimBrowserControl::From(login->m_ieWnd->m_view.GetBrowser());
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->Requested(), (std::vector<CString>{L"about:blank"}));

    login->ShowSkinWindow(TRUE);
    EXPECT_TRUE(sim::GetWindowState(popup).visible);
    EXPECT_TRUE(sim::GetWindowState(login->m_hWnd).visible);
    // Over the picture of the login window, where the page goes.
    EXPECT_EQ(sim::TopLevelAt({800, 400}), popup);
    EXPECT_EQ(sim::TopLevelAt({300, 400}), login->m_hWnd);
}

TEST_F(CHtmlWndTest, ThePopupFollowsMovesAndHidesAndShowsWithTheWindow)
{
    sim::SetWorkArea({0, 0, 1280, 780});
    auto login = MakeLogin();
    login->ShowSkinWindow(TRUE);
    const HWND popup = login->m_ieWnd->m_hWnd;

    // Two ways of moving are tried, by the system and by MoveWindow. The offset (432, 262) has to
    // hold in both: 100 + 432 = 532 and 50 + 262 = 312 here, then the bare offset once the window
    // is at (0, 0).
    sim::SystemSetBounds(login->m_hWnd, {100, 50, 100 + 1222, 50 + 780});
    EXPECT_EQ(sim::GetWindowState(popup).rect, (RECT{532, 312, 1212, 682}));
    login->MoveWindow(0, 0, 1222, 780, TRUE);
    EXPECT_EQ(sim::GetWindowState(popup).rect, (RECT{432, 262, 1112, 632}));

    CSkinButton* min = nullptr;
    ASSERT_TRUE(login->FindButton(L"min", &min));
    {
        // The tray icon lives only as long as this block. With it, the minimise button hides the
        // window outright; the same click further down, after the block has ended, minimises it
        // instead.
        ShownTrayIcon tray(login->m_hWnd);
        min->SendMessage(BM_CLICK);
    }
    EXPECT_FALSE(sim::GetWindowState(login->m_hWnd).visible);
    EXPECT_FALSE(sim::GetWindowState(popup).visible);

    login->ShowSkinWindow(TRUE);
    EXPECT_TRUE(sim::GetWindowState(popup).visible);
    // Showing again must not shift the pop-up: it returns to the place it had before it was
    // hidden.
    EXPECT_EQ(sim::GetWindowState(popup).rect, (RECT{432, 262, 1112, 632}));

    // Without a tray: minimised, and the pop-up goes down with it and comes back.
    min->SendMessage(BM_CLICK);
    EXPECT_TRUE(sim::GetWindowState(login->m_hWnd).minimized);
    EXPECT_FALSE(sim::GetWindowState(popup).visible);
    sim::SystemRestore(login->m_hWnd); // the task bar entry clicked
    EXPECT_TRUE(sim::GetWindowState(popup).visible);
    EXPECT_EQ(sim::GetWindowState(popup).rect, (RECT{432, 262, 1112, 632}));
}

TEST_F(CHtmlWndTest, AStretchingAreaIsOnePixelSmallerAndGrowsWithTheWindow)
{
    UseSkin(R"(<L width="300" height="200"><RECT name="IE" left="10" top="20" width="100" height="50" strech="1"/></L>)");
    sim::SetWorkArea({0, 0, 1000, 800});
    auto login = MakeLogin("L");
    const RECT at = ScreenRectOf(login.get());
    // The area is 100 by 50, yet the right edge is 10 + 109 - 10 = 109 from the window's left
    // instead of 110, and the bottom 69 instead of 70.
    EXPECT_EQ(ScreenRectOf(login->m_ieWnd), (RECT{at.left + 10, at.top + 20, at.left + 109, at.top + 69}));

    login->SetWindowPos(nullptr, 0, 0, 350, 230, SWP_NOMOVE | SWP_NOZORDER);
    // The window grew by 50 and 30, and so did the area's far edges: 109 + 50 = 159 and 69 + 30 =
    // 99. The top-left corner stays put.
    EXPECT_EQ(ScreenRectOf(login->m_ieWnd), (RECT{at.left + 10, at.top + 20, at.left + 159, at.top + 99}));
}

TEST_F(CHtmlWndTest, WithoutABrowserAreaThePopupStaysUnplaced)
{
    UseSkin(R"(<L width="300" height="200"/>)");
    auto login = MakeLogin("L");
    // The pop-up is still created, so code may use m_ieWnd without a browser area; it just keeps
    // an empty rectangle, even through showing and moving.
    EXPECT_EQ(ScreenRectOf(login->m_ieWnd), (RECT{0, 0, 0, 0}));
    login->ShowSkinWindow(TRUE);
    login->MoveWindow(5, 5, 300, 200, TRUE);
    EXPECT_EQ(ScreenRectOf(login->m_ieWnd), (RECT{0, 0, 0, 0}));
}

TEST_F(CHtmlWndTest, QuitConfirmationCancelKeepsRunningAndOkHidesThenPostsTheExit)
{
    CFakeFrame frame;
    ASSERT_TRUE(frame.Create());
    CWinApp app;
    app.m_pMainWnd = &frame;
    auto login = MakeLogin();
    frame.m_pLogin = login.get();
    login->ShowSkinWindow(TRUE);

    // The close button asks; the default answer (Cancel) keeps everything.
    CSkinButton* close = nullptr;
    ASSERT_TRUE(login->FindButton(L"close", &close));
    close->SendMessage(BM_CLICK);
    sim::RunPending();
    auto boxes = sim::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, nullptr);
    EXPECT_EQ(boxes[0].text, ClientConfig::Instance()->GetQuitTip());
    EXPECT_EQ(boxes[0].text, L"Thoát khỏi trò chơi");
    EXPECT_EQ(boxes[0].caption, GetClientTitle());
    EXPECT_EQ(boxes[0].type, MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_SYSTEMMODAL);
    EXPECT_EQ(boxes[0].type, 0x1121u);
    EXPECT_EQ(boxes[0].answer, IDCANCEL);
    EXPECT_TRUE(login->IsWindowVisible());
    EXPECT_TRUE(frame.m_commands.empty());

    // The page has the keys, so Alt+F4 reaches the page's own window: the
    // same question, and Cancel leaves the page where it was.
    const HWND page = login->m_ieWnd->m_hWnd;
    sim::SystemClose(page);
    sim::RunPending();
    ASSERT_EQ(sim::MessageBoxes().size(), 2u);
    EXPECT_EQ(sim::MessageBoxes()[1].text, ClientConfig::Instance()->GetQuitTip());
    ASSERT_TRUE(IsWindow(page));
    EXPECT_TRUE(sim::GetWindowState(page).visible);
    EXPECT_TRUE(frame.m_commands.empty());

    // A close request from the system is the same question; OK ends the program.
    sim::ScriptMessageBoxAnswers({IDOK});
    sim::SystemClose(login->m_hWnd);
    sim::RunPending();
    EXPECT_EQ(sim::MessageBoxes().size(), 3u);
    EXPECT_FALSE(login->IsWindowVisible());
    EXPECT_FALSE(sim::GetWindowState(login->m_ieWnd->m_hWnd).visible);
    EXPECT_EQ(frame.m_commands, (std::vector<UINT>{ID_APP_EXIT}));
    EXPECT_EQ(frame.m_loginVisible, (std::vector<bool>{false}));
    app.m_pMainWnd = nullptr;
}

TEST_F(CHtmlWndTest, ConfirmedExitWithoutAMainFrameOnlyHides)
{
    auto login = MakeLogin();
    login->ShowSkinWindow(TRUE);
    sim::ScriptMessageBoxAnswers({IDOK});
    login->ConfirmExit();
    sim::RunPending();
    EXPECT_FALSE(login->IsWindowVisible());
    // Hidden but not destroyed: ending the program is left to the main frame, and here there is
    // none to receive the command.
    EXPECT_TRUE(IsWindow(login->m_hWnd));
}

TEST_F(CHtmlWndTest, LinkButtonsOpenTheConfiguredAddressesWithAHandCursor)
{
    auto login = MakeLogin();
    login->ShowSkinWindow(TRUE);
    ClientConfig* config = ClientConfig::Instance();
    struct Link {
        const wchar_t* button;
        CString address;
    } links[] = {
        {L"home", config->GetGwUrl()},
        {L"bbs", config->GetBbsUrl()},
        {L"kf", config->GetKfUrl()},
        {L"pay", config->GetPaymentUrl()},
    };
    std::vector<std::string> expected;
    for (const Link& link : links) {
        CSkinButton* button = nullptr;
        ASSERT_TRUE(login->FindButton(link.button, &button));
        EXPECT_TRUE(button->m_handCursor) << orv::WideToUtf8(link.button);
        RECT r;
        button->GetClientRect(&r);
        // The cursor is read from the login window after the pointer enters the button, so the
        // move has to come before the check.
        sim::MouseMove(button->m_hWnd, r.right / 2, r.bottom / 2);
        EXPECT_EQ(sim::GetWindowState(login->m_hWnd).cursor, orv::CursorShape::Hand);
        sim::Click(button->m_hWnd, r.right / 2, r.bottom / 2);
        expected.push_back(orv::WideToUtf8(link.address));
    }
    EXPECT_FALSE(expected[0].empty());
    // Comparing the whole list at the end proves the order as well and that no click opened more
    // than one address.
    EXPECT_EQ(sim::OpenedUrls(), expected);

    CSkinButton* min = nullptr;
    ASSERT_TRUE(login->FindButton(L"min", &min));
    EXPECT_FALSE(min->m_handCursor);
}

TEST_F(CHtmlWndTest, ButtonNamesAreMatchedInAnyCase)
{
    RegisterSolidPng(990, 20, 20, 0x00FF00);
    UseSkin(R"(<L width="300" height="200">
                 <BTN name="Home" stand="990" left="10" top="10"/>
                 <BTN name="other" stand="990" left="40" top="10"/>
               </L>)");
    auto login = MakeLogin("L");
    login->ShowSkinWindow(TRUE);
    // Lands in the first button, which spans 10 to 30; the next click, at x = 45, lands in the
    // second, spanning 40 to 60. Its unknown name must have no effect, hence the single address
    // expected.
    sim::Click(login->m_hWnd, 15, 15);
    sim::Click(login->m_hWnd, 45, 15);
    EXPECT_EQ(sim::OpenedUrls(), (std::vector<std::string>{orv::WideToUtf8(ClientConfig::Instance()->GetGwUrl())}));
    EXPECT_TRUE(login->IsWindowVisible());
    EXPECT_TRUE(sim::MessageBoxes().empty());
}

TEST_F(CHtmlWndTest, TheChooseImageStartsHiddenAndShowsOnRequest)
{
    RegisterSolidPng(991, 100, 100, 0x0000FF);
    RegisterSolidPng(992, 10, 10, 0xFF0000);
    UseSkin(R"(<L width="100" height="100">
                 <IMG name="bg" stand="991"/>
                 <IMG name="Choose" stand="992" left="50" top="50"/>
               </L>
               <M width="100" height="100"><IMG name="bg" stand="991"/></M>)");
    auto login = MakeLogin("L");
    login->ShowSkinWindow(TRUE);
    // The point lies inside the second image, which covers 50 to 60 both ways, so blue means that
    // image is not drawn yet.
    EXPECT_EQ(Pixel(login->m_hWnd, 55, 55), kBlue);
    login->ShowChooseImage();
    sim::RunPending();
    EXPECT_EQ(Pixel(login->m_hWnd, 55, 55), kRed);

    // Without such an image it only repaints.
    auto plain = MakeLogin("M");
    plain->ShowSkinWindow(TRUE);
    sim::RunPending();
    // Taken after the pending paint has run, so that the first showing is not counted as the
    // repaint being tested.
    const int presents = sim::GetWindowState(plain->m_hWnd).presents;
    plain->ShowChooseImage();
    sim::RunPending();
    EXPECT_EQ(sim::GetWindowState(plain->m_hWnd).presents, presents + 1);
    EXPECT_EQ(Pixel(plain->m_hWnd, 55, 55), kBlue);
}

TEST_F(CHtmlWndTest, PagesReachTheLoginWindowThroughItsLink)
{
    auto login = MakeLogin();
    login->ShowSkinWindow(TRUE);
    // Calls go through the interface pointer, the way a page would make them, and must still take
    // the pop-up along.
    ILoginWindowLink* link = login.get();
    link->ShowSkinWindow(FALSE);
    EXPECT_FALSE(login->IsWindowVisible());
    EXPECT_FALSE(sim::GetWindowState(login->m_ieWnd->m_hWnd).visible);
    link->ShowSkinWindow(TRUE);
    EXPECT_TRUE(sim::GetWindowState(login->m_ieWnd->m_hWnd).visible);
}
