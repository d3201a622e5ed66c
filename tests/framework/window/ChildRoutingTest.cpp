/*
 * Drives simulated pointer input at an owner window with two overlapping child buttons and checks
 * which window gets the messages and what follows from them: hover and leave, capture, clicks,
 * cursor, double clicks and tooltips. The tests aim mostly in the owner's client coordinates and
 * move time on with sim::AdvanceTime instead of waiting. The window classes note what reaches them
 * in public vectors and counters, which the tests then compare with the sim's own view of the
 * window. The sim state outlives a test, so it is reset on both sides of the test body.
 */
#include <gtest/gtest.h>

#include "framework/window/CToolTipCtrl.h"
#include "framework/window/CWnd.h"
#include "framework/sim/Sim.h"

namespace {

class ChildRoutingTest : public ::testing::Test {
protected:
    void SetUp() override { sim::Reset(); }
    // Runs after the test body has returned, so the windows declared there are already destroyed
    // when the state is reset.
    void TearDown() override { sim::Reset(); }
};

// A push button used the way the skin's buttons use the framework: hover and
// leave tracking from the first move, a cursor of its own, and the default
// processing for presses and releases.
class CTestButton : public CWnd {
public:
    // Set by the hover message, not by the first move, and cleared again on leave.
    bool m_hot { false };
    // True while a request is outstanding. It holds the result of _TrackMouseEvent, so a refused
    // request is made again on the next move.
    bool m_tracking { false };
    bool m_hand { false };
    int m_hovers { 0 };
    int m_leaves { 0 };
    // Moves, presses and releases in order of arrival; hovers and leaves are counted separately.
    std::vector<UINT> m_mouse;

    // The rectangle is in the parent's client coordinates. The id comes back in the low word of
    // the WM_COMMAND wParam when the button is clicked.
    BOOL CreateButton(CWnd* parent, UINT id, RECT rect)
    {
        return CreateEx(0, L"Button", nullptr, WS_CHILD | WS_VISIBLE, rect, parent, id);
    }

protected:
    void OnMouseMove(UINT flags, POINT p) override
    {
        m_mouse.push_back(WM_MOUSEMOVE);
        // One request per stay: a hover does not clear the flag, so further moves inside the
        // button ask for no second hover.
        if (!m_tracking) {
            TRACKMOUSEEVENT tme;
            tme.dwFlags = TME_LEAVE | TME_HOVER;
            tme.hwndTrack = m_hWnd;
            // One millisecond, so that AdvanceTime(1) is enough to bring the hover.
            tme.dwHoverTime = 1;
            m_tracking = _TrackMouseEvent(&tme);
        }
        CWnd::OnMouseMove(flags, p);
    }
    void OnMouseHover(UINT, POINT) override
    {
        ++m_hovers;
        m_hot = true;
    }
    void OnMouseLeave() override
    {
        ++m_leaves;
        m_hot = false;
        // The leave uses up the request. Without this the next entry would ask for nothing and get
        // neither hover nor leave.
        m_tracking = false;
    }
    void OnLButtonDown(UINT flags, POINT p) override
    {
        m_mouse.push_back(WM_LBUTTONDOWN);
        // The button takes no capture and sends no notification itself; both come from the default
        // processing, so the base call has to stay here and in the release.
        CWnd::OnLButtonDown(flags, p);
    }
    void OnLButtonUp(UINT flags, POINT p) override
    {
        m_mouse.push_back(WM_LBUTTONUP);
        CWnd::OnLButtonUp(flags, p);
    }
    BOOL OnSetCursor(CWnd*, UINT, UINT) override
    {
        ::SetCursor(LoadCursor(nullptr, m_hand ? IDC_HAND : IDC_ARROW));
        // TRUE ends the cursor request here, so the parent does not put its own cursor in place of
        // this one.
        return TRUE;
    }
};

// The owner: collects click notifications and relays its messages to a tooltip.
class COwner : public CWnd {
public:
    std::vector<std::pair<WPARAM, LPARAM>> m_commands;
    std::vector<UINT> m_mouse;
    CToolTipCtrl m_tooltip;
    int m_sysMoves { 0 };

    // Sees messages before they are dispatched, those for the child buttons included, which is how
    // the tooltip learns of moves and presses over its tools. The handle check skips the relay in
    // tests that create no tooltip.
    BOOL PreTranslateMessage(MSG* msg) override
    {
        if (m_tooltip.m_hWnd) m_tooltip.SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg));
        return CWnd::PreTranslateMessage(msg);
    }

protected:
    // Keeps both parameters as they came: the id and notification code are in wParam, the button's
    // handle in lParam.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        m_commands.push_back({wParam, lParam});
        return TRUE;
    }
    void OnLButtonDown(UINT flags, POINT p) override
    {
        m_mouse.push_back(WM_LBUTTONDOWN);
        ++m_sysMoves;
        // SC_MOVE with HTCAPTION in its low bits is a move dragged by the caption. SendMessage
        // runs it before returning, so the base call below comes after the loop has been
        // requested.
        SendMessage(WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
        CWnd::OnLButtonDown(flags, p);
    }
    void OnLButtonDblClk(UINT flags, POINT p) override
    {
        m_mouse.push_back(WM_LBUTTONDBLCLK);
        CWnd::OnLButtonDblClk(flags, p);
    }
    void OnMouseMove(UINT flags, POINT p) override
    {
        m_mouse.push_back(WM_MOUSEMOVE);
        CWnd::OnMouseMove(flags, p);
    }
};

// Members are destroyed in reverse order, so both children go before their owner.
struct Fixture {
    COwner owner;
    CTestButton button;   // (100,50)-(184,76)
    CTestButton overlap;  // created later, over the button's right half

    Fixture()
    {
        // CS_DBLCLKS is what the double click test depends on, and the arrow is the class cursor
        // the cursor test expects over the owner's own area.
        CString cls = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, LoadCursor(nullptr, IDC_ARROW));
        // Client (0,0) is screen (200,100), as a plain popup has no frame: client (110,60) is
        // screen (310,160).
        owner.CreateEx(WS_EX_APPWINDOW, cls.c_str(), nullptr, WS_POPUP, RECT{200, 100, 700, 500}, nullptr, 0);
        button.CreateButton(&owner, 10000, {100, 50, 184, 76});
        // Along y = 60, x from 100 to 149 hits the first button alone, 150 to 183 lies in both,
        // and 184 to 249 hits this one alone.
        overlap.CreateButton(&owner, 10001, {150, 50, 250, 76});
        owner.ShowWindow(SW_SHOW);
    }
};

TEST_F(ChildRoutingTest, HoverComesAfterTheHoverTimeAndLeaveWhenThePointerGoes)
{
    Fixture f;
    sim::MouseMove(f.owner.m_hWnd, 110, 60);
    EXPECT_EQ(f.button.m_mouse, (std::vector<UINT>{WM_MOUSEMOVE}));
    EXPECT_TRUE(f.button.m_tracking);
    EXPECT_FALSE(f.button.m_hot);
    sim::AdvanceTime(1);
    EXPECT_TRUE(f.button.m_hot);
    EXPECT_EQ(f.button.m_hovers, 1);
    sim::AdvanceTime(100);
    EXPECT_EQ(f.button.m_hovers, 1);  // once per request

    sim::MouseMove(f.owner.m_hWnd, 20, 20);  // onto the owner's own area
    EXPECT_FALSE(f.button.m_hot);
    EXPECT_EQ(f.button.m_leaves, 1);
    // The move that takes the pointer off the button is also delivered to the owner.
    EXPECT_EQ(f.owner.m_mouse.back(), WM_MOUSEMOVE);

    // Leaving the whole window counts as well.
    sim::MouseMove(f.owner.m_hWnd, 110, 60);
    sim::AdvanceTime(1);
    EXPECT_TRUE(f.button.m_hot);
    sim::MouseMoveScreen({5, 5});  // the desktop
    EXPECT_FALSE(f.button.m_hot);
    EXPECT_EQ(f.button.m_leaves, 2);
}

TEST_F(ChildRoutingTest, TheLastCreatedVisibleChildIsOnTop)
{
    Fixture f;
    sim::MouseMove(f.owner.m_hWnd, 160, 60);  // both buttons contain this point
    EXPECT_TRUE(f.button.m_mouse.empty());
    EXPECT_EQ(f.overlap.m_mouse.size(), 1u);
    f.overlap.ShowWindow(SW_HIDE);
    sim::MouseMove(f.owner.m_hWnd, 161, 60);
    EXPECT_EQ(f.button.m_mouse.size(), 1u);
    // The one move above made this button ask for tracking, so losing the pointer by being hidden
    // owes it one leave.
    EXPECT_EQ(f.overlap.m_leaves, 1);
}

TEST_F(ChildRoutingTest, ReleaseInsideClicksReleaseOutsideDoesNot)
{
    Fixture f;
    // Press on the button, release outside: the button keeps the input
    // until the release, and nothing is clicked.
    sim::LButtonDown(f.owner.m_hWnd, 110, 60);
    EXPECT_EQ(GetCapture(), f.button.m_hWnd);
    // This point is over the owner's own area; the capture is what still sends the move to the
    // button.
    sim::MouseMove(f.owner.m_hWnd, 400, 300);
    sim::LButtonUp(f.owner.m_hWnd, 400, 300);
    // Comparing the last three entries leaves room for a move delivered ahead of the press.
    EXPECT_EQ((std::vector<UINT>(f.button.m_mouse.end() - 3, f.button.m_mouse.end())),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP}));
    EXPECT_TRUE(f.owner.m_commands.empty());
    EXPECT_EQ(GetCapture(), nullptr);
    // Zero shows that the press did not go on to the owner's handler after the button took it.
    EXPECT_EQ(f.owner.m_sysMoves, 0);

    // Press and release inside: the owner hears BN_CLICKED with the id.
    sim::Click(f.owner.m_hWnd, 110, 60);
    ASSERT_EQ(f.owner.m_commands.size(), 1u);
    EXPECT_EQ(f.owner.m_commands[0].first, MAKEWPARAM(10000, BN_CLICKED));
    EXPECT_EQ(f.owner.m_commands[0].second, reinterpret_cast<LPARAM>(f.button.m_hWnd));

    // Press outside, release inside: no click either.
    f.owner.m_commands.clear();
    // This press lands on the owner and starts its move loop, so the button has seen no press when
    // the release comes.
    sim::LButtonDown(f.owner.m_hWnd, 300, 300);
    sim::LButtonUp(f.owner.m_hWnd, 110, 60);
    EXPECT_TRUE(f.owner.m_commands.empty());
}

TEST_F(ChildRoutingTest, APressOnTheOwnerStartsTheMoveLoopWhichTakesTheRelease)
{
    Fixture f;
    sim::LButtonDown(f.owner.m_hWnd, 20, 20);
    EXPECT_EQ(f.owner.m_sysMoves, 1);
    EXPECT_EQ(sim::GetWindowState(f.owner.m_hWnd).moveLoops, 1);
    // The release ends the system's loop and never reaches the window.
    sim::LButtonUp(f.owner.m_hWnd, 110, 60);
    EXPECT_TRUE(f.owner.m_commands.empty());
    // A move may follow the end of the loop, but the button must not have got the release.
    EXPECT_TRUE(f.button.m_mouse.empty() || f.button.m_mouse.back() == WM_MOUSEMOVE);
}

// Sizes from its top edge, then asks to be dragged by the same press, as the
// game window does in its caption band.
class CEdgeWindow : public CWnd {
protected:
    void OnLButtonDown(UINT flags, POINT p) override
    {
        // Rows 0 to 2 count as the top edge. A press there sends both commands, size first, so the
        // move request that follows has to be ignored while this press has already started a loop.
        if (p.y <= 2) SendMessage(WM_SYSCOMMAND, SC_SIZE + WMSZ_TOP, MAKELPARAM(p.x, p.y));
        SendMessage(WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
        CWnd::OnLButtonDown(flags, p);
    }
};

TEST_F(ChildRoutingTest, OnePressStartsOneSystemLoop)
{
    CEdgeWindow wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, nullptr, WS_POPUP, RECT{100, 100, 400, 300}, nullptr, 0));
    wnd.ShowWindow(SW_SHOW);
    sim::LButtonDown(wnd.m_hWnd, 150, 1);
    sim::LButtonUp(wnd.m_hWnd, 150, 1);
    auto s = sim::GetWindowState(wnd.m_hWnd);
    EXPECT_EQ(s.resizeLoops, 1);
    EXPECT_EQ(s.lastResizeEdge, int(WMSZ_TOP));
    EXPECT_EQ(s.moveLoops, 0);
    // At y = 100 the size request is skipped, and the move gets the press.
    sim::LButtonDown(wnd.m_hWnd, 150, 100);
    sim::LButtonUp(wnd.m_hWnd, 150, 100);
    EXPECT_EQ(sim::GetWindowState(wnd.m_hWnd).moveLoops, 1);
    // Outside a press (a keyboard command) the loop starts as well.
    wnd.SendMessage(WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
    EXPECT_EQ(sim::GetWindowState(wnd.m_hWnd).moveLoops, 2);
}

TEST_F(ChildRoutingTest, BmClickNotifiesTheOwnerEvenWithoutArea)
{
    Fixture f;
    // Posted, so nothing happens until RunPending delivers it; the empty list below shows that.
    PostMessage(f.button.m_hWnd, BM_CLICK, 0, 0);
    EXPECT_TRUE(f.owner.m_commands.empty());
    sim::RunPending();
    ASSERT_EQ(f.owner.m_commands.size(), 1u);
    EXPECT_EQ(f.owner.m_commands[0].first, MAKEWPARAM(10000, BN_CLICKED));
    // The click passes through the button's own press and release handlers, without a move.
    EXPECT_EQ(f.button.m_mouse, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));

    CTestButton empty;
    ASSERT_TRUE(empty.CreateButton(&f.owner, 10002, {0, 0, 0, 0}));
    // With no area the pointer could not hit this button, but BM_CLICK is addressed by handle.
    empty.SendMessage(BM_CLICK);
    ASSERT_EQ(f.owner.m_commands.size(), 2u);
    EXPECT_EQ(LOWORD(f.owner.m_commands[1].first), 10002);
}

TEST_F(ChildRoutingTest, TheWindowUnderThePointerChoosesTheCursor)
{
    Fixture f;
    f.button.m_hand = true;
    sim::MouseMove(f.owner.m_hWnd, 110, 60);
    EXPECT_EQ(sim::GetWindowState(f.owner.m_hWnd).cursor, orv::CursorShape::Hand);
    sim::MouseMove(f.owner.m_hWnd, 20, 20);  // the owner's class cursor
    EXPECT_EQ(sim::GetWindowState(f.owner.m_hWnd).cursor, orv::CursorShape::Arrow);
    sim::MouseMove(f.owner.m_hWnd, 200, 60);  // the other button
    EXPECT_EQ(sim::GetWindowState(f.owner.m_hWnd).cursor, orv::CursorShape::Arrow);
}

TEST_F(ChildRoutingTest, DoubleClicksOnlyForClassesThatAskForThem)
{
    Fixture f;
    sim::DoubleClick(f.owner.m_hWnd, 20, 300);
    EXPECT_EQ(std::count(f.owner.m_mouse.begin(), f.owner.m_mouse.end(), WM_LBUTTONDBLCLK), 1);

    class CPlain : public CWnd {
    public:
        std::vector<UINT> m_seen;

    protected:
        // Records ahead of the base class, so the raw message is seen before it is handed to a
        // handler.
        LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
        {
            if (m == WM_LBUTTONDOWN || m == WM_LBUTTONDBLCLK) m_seen.push_back(m);
            return CWnd::WindowProc(m, w, l);
        }
    } plain;
    // Without CS_DBLCLKS the second press arrives as another WM_LBUTTONDOWN.
    CString cls = AfxRegisterWndClass(0);
    ASSERT_TRUE(plain.CreateEx(0, cls.c_str(), nullptr, WS_POPUP, RECT{800, 100, 900, 200}, nullptr, 0));
    plain.ShowWindow(SW_SHOW);
    sim::DoubleClick(plain.m_hWnd, 10, 10);
    EXPECT_EQ(plain.m_seen, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDOWN}));

    // Two separate clicks are not a double click.
    f.owner.m_mouse.clear();
    sim::Click(f.owner.m_hWnd, 20, 300);
    sim::Click(f.owner.m_hWnd, 20, 300);
    EXPECT_EQ(std::count(f.owner.m_mouse.begin(), f.owner.m_mouse.end(), WM_LBUTTONDBLCLK), 0);
}

TEST_F(ChildRoutingTest, TooltipShowsTheToolUnderThePointerAfterTheDelay)
{
    Fixture f;
    ASSERT_TRUE(f.owner.m_tooltip.Create(&f.owner, TTS_ALWAYSTIP));
    RECT rc;
    // The rectangle is in the button's own coordinates, (0,0)-(84,26); the other tool passes none
    // and covers its whole window.
    f.button.GetClientRect(&rc);
    f.owner.m_tooltip.AddTool(&f.button, L"Home page", &rc, 10000);
    f.owner.m_tooltip.AddTool(&f.overlap, L"Top up", nullptr, 10001);
    EXPECT_EQ(f.owner.m_tooltip.GetToolCount(), 2);

    sim::MouseMove(f.owner.m_hWnd, 110, 60);
    // The delay is 500 ms: nothing at 499, the text one millisecond later.
    sim::AdvanceTime(499);
    EXPECT_EQ(sim::GetWindowState(f.owner.m_hWnd).tooltip, L"");
    sim::AdvanceTime(1);
    auto s = sim::GetWindowState(f.owner.m_hWnd);
    EXPECT_EQ(s.tooltip, L"Home page");
    EXPECT_EQ(f.owner.m_tooltip.GetShownText(), L"Home page");
    EXPECT_EQ(s.tooltipAt.x, 200 + 110);

    // Moving within the tool keeps it; onto the other tool restarts the delay.
    sim::MouseMove(f.owner.m_hWnd, 120, 61);
    EXPECT_EQ(sim::GetWindowState(f.owner.m_hWnd).tooltip, L"Home page");
    sim::MouseMove(f.owner.m_hWnd, 200, 60);
    EXPECT_EQ(sim::GetWindowState(f.owner.m_hWnd).tooltip, L"");
    sim::AdvanceTime(500);
    EXPECT_EQ(sim::GetWindowState(f.owner.m_hWnd).tooltip, L"Top up");

    // A press puts it away; it stays away while the pointer is in that tool.
    sim::LButtonDown(f.owner.m_hWnd, 200, 60);
    EXPECT_EQ(sim::GetWindowState(f.owner.m_hWnd).tooltip, L"");
    sim::LButtonUp(f.owner.m_hWnd, 200, 60);
    // Twice the delay, so a restarted timer would have shown the text by now.
    sim::AdvanceTime(1000);
    EXPECT_EQ(sim::GetWindowState(f.owner.m_hWnd).tooltip, L"");

    // Off the tools, and off the window: nothing shows.
    sim::MouseMove(f.owner.m_hWnd, 110, 60);
    sim::AdvanceTime(500);
    EXPECT_EQ(sim::GetWindowState(f.owner.m_hWnd).tooltip, L"Home page");
    sim::MouseMoveScreen({5, 5});
    EXPECT_EQ(sim::GetWindowState(f.owner.m_hWnd).tooltip, L"");
    sim::MouseMove(f.owner.m_hWnd, 20, 20);
    sim::AdvanceTime(1000);
    EXPECT_EQ(sim::GetWindowState(f.owner.m_hWnd).tooltip, L"");

    // It goes away by itself after a while.
    sim::MouseMove(f.owner.m_hWnd, 110, 60);
    sim::AdvanceTime(500);
    EXPECT_EQ(sim::GetWindowState(f.owner.m_hWnd).tooltip, L"Home page");
    sim::AdvanceTime(5000);
    EXPECT_EQ(sim::GetWindowState(f.owner.m_hWnd).tooltip, L"");
}

TEST_F(ChildRoutingTest, HidingTheCapturingButtonEndsTheCapture)
{
    Fixture f;
    sim::LButtonDown(f.owner.m_hWnd, 110, 60);
    ASSERT_EQ(GetCapture(), f.button.m_hWnd);
    f.button.ShowWindow(SW_HIDE);
    EXPECT_EQ(GetCapture(), nullptr);
    // The point is inside the hidden button, yet with the capture gone the release clicks nothing.
    sim::LButtonUp(f.owner.m_hWnd, 110, 60);
    EXPECT_TRUE(f.owner.m_commands.empty());
}

} // namespace
