#include <gtest/gtest.h>

#include <thread>

#include "framework/window/CWnd.h"
#include "framework/system/Resources.h"
#include "framework/sim/Sim.h"

namespace {

// Clears the simulated desktop before and after each test, and drops resource overrides so that
// hidden or added icons do not leak into later tests.
class FrameworkTest : public ::testing::Test {
protected:
    void SetUp() override { sim::Reset(); }
    void TearDown() override
    {
        sim::Reset();
        orv::ResetResourceOverrides();
    }
};

// Records the messages its handlers see.
class CRecorder : public CWnd {
public:
    // All messages that reach WindowProc, in order of arrival.
    std::vector<UINT> m_messages;
    // The kind of size change, such as SIZE_MINIMIZED, with the new width and height.
    std::vector<std::pair<WPARAM, SIZE>> m_sizes;
    std::vector<POINT> m_moves;
    // Only messages from WM_USER upwards, with their lParam, so tests can follow their own
    // messages without the system's.
    std::vector<std::pair<UINT, LPARAM>> m_user;
    int m_paints { 0 };
    // What OnCreate returns; -1 makes the creation fail.
    int m_createResult { 0 };
    bool m_keepOpen { false };
    // Used only when m_setLimits is true. All four values are then copied, so one left unset is
    // passed on as zero.
    MINMAXINFO m_limits {};
    bool m_setLimits { false };

    int Count(UINT message) const { return int(std::count(m_messages.begin(), m_messages.end(), message)); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Recorded before the base class acts, so a message that destroys the window is still
        // counted, and messages it sends in turn come after it.
        m_messages.push_back(message);
        if (message >= WM_USER) m_user.push_back({message, lParam});
        return CWnd::WindowProc(message, wParam, lParam);
    }
    int OnCreate(LPCREATESTRUCT cs) override
    {
        // A failure in the base class wins over the result the test asked for.
        if (CWnd::OnCreate(cs) == -1) return -1;
        return m_createResult;
    }
    void OnSize(UINT nType, int cx, int cy) override
    {
        m_sizes.push_back({nType, {cx, cy}});
        CWnd::OnSize(nType, cx, cy);
    }
    void OnMove(int x, int y) override
    {
        m_moves.push_back({x, y});
        CWnd::OnMove(x, y);
    }
    void OnPaint() override
    {
        ++m_paints;
        CWnd::OnPaint();
    }
    void OnClose() override
    {
        // Leaving out the base call is what keeps the window open, since the default handling of
        // WM_CLOSE destroys it.
        if (!m_keepOpen) CWnd::OnClose();
    }
    void OnGetMinMaxInfo(MINMAXINFO* mmi) override
    {
        if (m_setLimits) {
            mmi->ptMaxSize = m_limits.ptMaxSize;
            mmi->ptMaxPosition = m_limits.ptMaxPosition;
            mmi->ptMinTrackSize = m_limits.ptMinTrackSize;
            mmi->ptMaxTrackSize = m_limits.ptMaxTrackSize;
        }
        CWnd::OnGetMinMaxInfo(mmi);
    }
};

// Makes a top-level window with no owner. It stays hidden because WS_VISIBLE is not set, and the
// rectangle gives edges, not a size.
BOOL CreatePopup(CWnd& wnd, RECT rect, DWORD exStyle = 0)
{
    return wnd.CreateEx(exStyle, nullptr, L"popup", WS_POPUP, rect, nullptr, 0);
}

TEST_F(FrameworkTest, CreateSendsCreateMoveSizeAndFailedCreateLeavesNoWindow)
{
    CRecorder wnd;
    ASSERT_TRUE(CreatePopup(wnd, {10, 20, 110, 70}));
    EXPECT_TRUE(IsWindow(wnd.m_hWnd));
    EXPECT_EQ(CWnd::FromHandle(wnd.m_hWnd), &wnd);
    EXPECT_EQ(wnd.m_messages.front(), WM_CREATE);
    ASSERT_EQ(wnd.m_sizes.size(), 1u);
    // From the edges: 110 - 10 = 100 wide and 70 - 20 = 50 high.
    EXPECT_EQ(wnd.m_sizes[0].second, (SIZE{100, 50}));
    EXPECT_EQ(wnd.m_moves, (std::vector<POINT>{{10, 20}}));
    EXPECT_FALSE(wnd.IsWindowVisible());
    EXPECT_EQ(sim::GetWindowState(wnd.m_hWnd).title, L"popup");

    CRecorder failing;
    // Refusing WM_CREATE undoes the window: it still gets one WM_DESTROY, and its handle goes back
    // to null.
    failing.m_createResult = -1;
    EXPECT_FALSE(CreatePopup(failing, {0, 0, 10, 10}));
    EXPECT_EQ(failing.m_hWnd, nullptr);
    EXPECT_EQ(failing.Count(WM_DESTROY), 1);

    // A child window without a parent is refused.
    CWnd orphan;
    EXPECT_FALSE(orphan.CreateEx(0, L"Button", nullptr, WS_CHILD, RECT{}, nullptr, 1));
}

TEST_F(FrameworkTest, CloseDestroysByDefaultAndAHandlerCanKeepTheWindow)
{
    CRecorder keep;
    keep.m_keepOpen = true;
    ASSERT_TRUE(CreatePopup(keep, {0, 0, 50, 50}));
    keep.SendMessage(WM_CLOSE);
    EXPECT_TRUE(IsWindow(keep.m_hWnd));

    CRecorder plain;
    ASSERT_TRUE(CreatePopup(plain, {0, 0, 50, 50}));
    HWND h = plain.m_hWnd;
    sim::SystemClose(h);  // the desktop's close: SC_CLOSE -> WM_CLOSE -> destroyed
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(plain.m_hWnd, nullptr);
    // This message shows that the close took the system command route instead of going straight to
    // WM_CLOSE.
    EXPECT_EQ(plain.Count(WM_SYSCOMMAND), 1);
    EXPECT_EQ(plain.Count(WM_DESTROY), 1);
    EXPECT_EQ(plain.Count(WM_NCDESTROY), 1);
}

TEST_F(FrameworkTest, DestroyingAParentTakesChildrenAndOwnedWindows)
{
    CRecorder parent, child, owned;
    ASSERT_TRUE(CreatePopup(parent, {0, 0, 200, 200}));
    ASSERT_TRUE(child.CreateEx(0, L"Button", nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, &parent, 7));
    // A popup with a parent is owned by it, not a child. GetParent reports the owner in both
    // cases, and destroying the owner takes both along.
    ASSERT_TRUE(owned.CreateEx(0, nullptr, nullptr, WS_POPUP, RECT{0, 0, 10, 10}, &parent, 0));
    EXPECT_EQ(owned.GetParent(), &parent);
    EXPECT_EQ(child.GetParent(), &parent);
    EXPECT_EQ(parent.GetDlgItem(7), &child);
    EXPECT_EQ(GetDlgCtrlID(child.m_hWnd), 7);

    parent.DestroyWindow();
    // The C++ objects outlive their windows here, so the cleared handles and the single WM_DESTROY
    // can still be read from them.
    EXPECT_EQ(child.m_hWnd, nullptr);
    EXPECT_EQ(owned.m_hWnd, nullptr);
    EXPECT_EQ(child.Count(WM_DESTROY), 1);
    EXPECT_EQ(owned.Count(WM_DESTROY), 1);
}

TEST_F(FrameworkTest, SendIsImmediatePostWaitsForTheLoopAndComesFromOtherThreads)
{
    CRecorder wnd;
    ASSERT_TRUE(CreatePopup(wnd, {0, 0, 10, 10}));
    wnd.m_user.clear();
    EXPECT_TRUE(PostMessage(wnd.m_hWnd, WM_USER + 1, 0, 1));
    // Sent after the post but handled first, because a send calls the handler directly while the
    // post stays queued.
    SendMessage(wnd.m_hWnd, WM_USER + 2, 0, 2);
    ASSERT_EQ(wnd.m_user.size(), 1u);
    EXPECT_EQ(wnd.m_user[0].first, WM_USER + 2u);
    sim::RunPending();
    ASSERT_EQ(wnd.m_user.size(), 2u);
    EXPECT_EQ(wnd.m_user[1].first, WM_USER + 1u);

    // A worker posts; the message is handled on this (the UI) thread, in order.
    HWND h = wnd.m_hWnd;
    std::thread worker([h] {
        for (int i = 0; i < 50; ++i) PostMessage(h, WM_USER + 3, 0, i);
    });
    // Joining first puts all 50 posts in the queue, so a single RunPending is enough to handle
    // them.
    worker.join();
    sim::RunPending();
    // lParam carries the loop index, so the values 0 to 49 in sequence prove that nothing was lost
    // or reordered.
    std::vector<LPARAM> got;
    for (auto& m : wnd.m_user)
        if (m.first == WM_USER + 3u) got.push_back(m.second);
    ASSERT_EQ(got.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(got[std::size_t(i)], i);

    // Posts to a window that is gone are dropped.
    PostMessage(h, WM_USER + 4, 0, 0);
    // The window goes while a post to it is still queued; the loop then has to drop that message,
    // not deliver it to a dead handle.
    wnd.DestroyWindow();
    sim::RunPending();
    EXPECT_FALSE(PostMessage(nullptr, WM_USER, 0, 0));
}

class CTicker : public CWnd {
public:
    // The timer's id with the virtual time at which it fired.
    std::vector<std::pair<UINT_PTR, std::uint64_t>> m_ticks;

protected:
    void OnTimer(UINT_PTR id) override { m_ticks.push_back({id, sim::Now()}); }
};

TEST_F(FrameworkTest, TimersFireOnTheVirtualClockUntilKilledAndRestartWhenSetAgain)
{
    CTicker wnd;
    ASSERT_TRUE(CreatePopup(wnd, {0, 0, 10, 10}));
    wnd.SetTimer(1, 100);
    wnd.SetTimer(2, 250);
    // One millisecond before the first timer is due.
    sim::AdvanceTime(99);
    EXPECT_TRUE(wnd.m_ticks.empty());
    sim::AdvanceTime(451);  // now 550
    using Ticks = std::vector<std::pair<UINT_PTR, std::uint64_t>>;
    // At 500 both timers are due and timer 2 comes first: it was last rearmed at 250, timer 1 at
    // 400.
    EXPECT_EQ(wnd.m_ticks, (Ticks{{1, 100}, {1, 200}, {2, 250}, {1, 300}, {1, 400}, {2, 500}, {1, 500}}));

    wnd.m_ticks.clear();
    EXPECT_TRUE(wnd.KillTimer(2));
    // The timer is already gone, so a second kill reports failure.
    EXPECT_FALSE(wnd.KillTimer(2));
    sim::AdvanceTime(20);         // 570
    wnd.SetTimer(1, 100);         // restarts: next at 670, not 600
    sim::AdvanceTime(130);        // 700
    // Setting the timer again at 570 moves its next tick to 670. The one after that would be 770,
    // past the 700 reached here.
    EXPECT_EQ(wnd.m_ticks, (Ticks{{1, 670}}));

    wnd.m_ticks.clear();
    wnd.DestroyWindow();
    sim::AdvanceTime(1000);
    EXPECT_TRUE(wnd.m_ticks.empty());
}

TEST_F(FrameworkTest, MinimiseSendsZeroSizeAndRestoreGivesTheSizeBack)
{
    CRecorder wnd;
    ASSERT_TRUE(CreatePopup(wnd, {100, 100, 400, 300}));
    wnd.ShowWindow(SW_SHOW);
    // Showing the window may report sizes of its own, so the record is emptied before the part
    // under test.
    wnd.m_sizes.clear();
    wnd.ShowWindow(SW_MINIMIZE);
    EXPECT_TRUE(wnd.IsIconic());
    EXPECT_TRUE(sim::GetWindowState(wnd.m_hWnd).minimized);
    wnd.ShowWindow(SW_RESTORE);
    EXPECT_FALSE(wnd.IsIconic());
    using Sizes = std::vector<std::pair<WPARAM, SIZE>>;
    // Minimising reports 0 by 0. Restoring gives back the size from before, 400 - 100 = 300 by 300
    // - 100 = 200.
    EXPECT_EQ(wnd.m_sizes, (Sizes{{SIZE_MINIMIZED, {0, 0}}, {SIZE_RESTORED, {300, 200}}}));
    RECT rc;
    wnd.GetWindowRect(&rc);
    EXPECT_EQ(rc, (RECT{100, 100, 400, 300}));

    // The desktop restores it (task bar): the same messages come.
    wnd.m_sizes.clear();
    sim::SystemMinimize(wnd.m_hWnd);
    sim::SystemRestore(wnd.m_hWnd);
    EXPECT_EQ(wnd.m_sizes, (Sizes{{SIZE_MINIMIZED, {0, 0}}, {SIZE_RESTORED, {300, 200}}}));

    wnd.ShowWindow(SW_HIDE);
    EXPECT_FALSE(wnd.IsWindowVisible());
    EXPECT_FALSE(sim::GetWindowState(wnd.m_hWnd).visible);
}

TEST_F(FrameworkTest, MaximiseTakesTheWorkAreaOrWhatMinMaxInfoSays)
{
    // The work area starts at y = 40, so a window that ignored its origin or its height would fail
    // the checks below.
    sim::SetWorkArea({0, 40, 1920, 1080});
    CRecorder wnd;
    ASSERT_TRUE(CreatePopup(wnd, {100, 100, 400, 300}));
    wnd.ShowWindow(SW_SHOWMAXIMIZED);
    RECT rc;
    wnd.GetWindowRect(&rc);
    EXPECT_EQ(rc, (RECT{0, 40, 1920, 1080}));
    EXPECT_TRUE(wnd.IsZoomed());
    auto state = sim::GetWindowState(wnd.m_hWnd);
    EXPECT_TRUE(state.maximized);
    EXPECT_TRUE(state.visible);
    EXPECT_EQ(state.rect, rc);
    // The height is that of the work area, 1080 - 40 = 1040.
    EXPECT_EQ(wnd.m_sizes.back(), (std::pair<WPARAM, SIZE>{SIZE_MAXIMIZED, {1920, 1040}}));

    // Minimised from maximised, restored: maximised again; restored again: the normal size.
    wnd.ShowWindow(SW_MINIMIZE);
    wnd.ShowWindow(SW_RESTORE);
    EXPECT_TRUE(wnd.IsZoomed());
    wnd.ShowWindow(SW_RESTORE);
    EXPECT_FALSE(wnd.IsZoomed());
    wnd.GetWindowRect(&rc);
    EXPECT_EQ(rc, (RECT{100, 100, 400, 300}));
    EXPECT_EQ(wnd.m_sizes.back(), (std::pair<WPARAM, SIZE>{SIZE_RESTORED, {300, 200}}));

    CRecorder limited;
    // These limits replace the work area as the maximised bounds: position 10, 50 plus size 800 by
    // 600 gives the edges 810 and 650.
    limited.m_setLimits = true;
    limited.m_limits.ptMaxSize = {800, 600};
    limited.m_limits.ptMaxPosition = {10, 50};
    limited.m_limits.ptMinTrackSize = {300, 200};
    limited.m_limits.ptMaxTrackSize = {800, 600};
    ASSERT_TRUE(CreatePopup(limited, {0, 0, 400, 300}));
    limited.ShowWindow(SW_SHOWMAXIMIZED);
    limited.GetWindowRect(&rc);
    EXPECT_EQ(rc, (RECT{10, 50, 810, 650}));
}

TEST_F(FrameworkTest, SystemMoveAndResizeLoopsStartFromSysCommand)
{
    CRecorder wnd;
    wnd.m_setLimits = true;
    wnd.m_limits.ptMaxSize = {1920, 1040};
    wnd.m_limits.ptMinTrackSize = {300, 200};
    wnd.m_limits.ptMaxTrackSize = {1920, 1040};
    ASSERT_TRUE(CreatePopup(wnd, {100, 100, 500, 400}));
    wnd.ShowWindow(SW_SHOW);

    // The low four bits of the command carry the hit-test code, here HTCAPTION, as they do when a
    // title bar is dragged.
    wnd.SendMessage(WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);  // 0xF012
    EXPECT_EQ(sim::GetWindowState(wnd.m_hWnd).moveLoops, 1);

    // The edge codes run from 1 to 8 and each starts one loop, so the loop count always equals the
    // current edge.
    for (WPARAM edge = WMSZ_LEFT; edge <= WMSZ_BOTTOMRIGHT; ++edge) {
        wnd.SendMessage(WM_SYSCOMMAND, SC_SIZE + edge, MAKELPARAM(1, 1));
        auto s = sim::GetWindowState(wnd.m_hWnd);
        EXPECT_EQ(s.lastResizeEdge, int(edge));
        EXPECT_EQ(s.resizeLoops, int(edge));
    }
    auto s = sim::GetWindowState(wnd.m_hWnd);
    // The window's own minimum has reached the desktop side, which enforces it while the user
    // drags.
    EXPECT_EQ(s.hints.minTrack, (SIZE{300, 200}));

    // The user's sizing stops at the tracking limits; the window hears of it.
    sim::SystemSetBounds(wnd.m_hWnd, {150, 120, 250, 220});
    RECT rc;
    wnd.GetWindowRect(&rc);
    EXPECT_EQ(rc, (RECT{150, 120, 450, 320}));
    EXPECT_EQ(wnd.m_moves.back(), (POINT{150, 120}));
    EXPECT_EQ(wnd.m_sizes.back().second, (SIZE{300, 200}));

    // A maximised window is neither sized nor moved by the user.
    wnd.ShowWindow(SW_SHOWMAXIMIZED);
    wnd.SendMessage(WM_SYSCOMMAND, SC_SIZE + WMSZ_LEFT, 0);
    wnd.SendMessage(WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
    // Both counts are unchanged from before the window was maximised, so neither command started a
    // loop.
    EXPECT_EQ(sim::GetWindowState(wnd.m_hWnd).resizeLoops, 8);
    EXPECT_EQ(sim::GetWindowState(wnd.m_hWnd).moveLoops, 1);
    wnd.SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(wnd.IsZoomed());
    wnd.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(wnd.IsIconic());
}

TEST_F(FrameworkTest, PaintsAreCoalescedAndOnlyForVisibleWindows)
{
    CRecorder wnd;
    ASSERT_TRUE(CreatePopup(wnd, {0, 0, 100, 100}));
    wnd.Invalidate();
    sim::RunPending();
    EXPECT_EQ(wnd.m_paints, 0);  // hidden
    wnd.ShowWindow(SW_SHOW);
    wnd.Invalidate();
    wnd.Invalidate(FALSE);
    RECT part{5, 5, 10, 10};
    wnd.InvalidateRect(&part);
    sim::RunPending();
    // Three invalidations before the loop runs lead to one paint, and the run after that finds
    // nothing left to draw.
    EXPECT_EQ(wnd.m_paints, 1);
    sim::RunPending();
    EXPECT_EQ(wnd.m_paints, 1);

    // A child's invalidation repaints its top-level, which composes it.
    CRecorder child;
    ASSERT_TRUE(child.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{10, 10, 20, 20}, &wnd, 1));
    // Works off any paint caused by adding the child, so the count taken next is a fair starting
    // point.
    sim::RunPending();
    int before = wnd.m_paints;
    child.Invalidate();
    sim::RunPending();
    EXPECT_EQ(wnd.m_paints, before + 1);
    // This counts from the child's creation, so its handler ran once over both passes.
    EXPECT_EQ(child.m_paints, 1);
}

TEST_F(FrameworkTest, PresentedPixelsCanBeReadBack)
{
    CWnd wnd;
    ASSERT_TRUE(CreatePopup(wnd, {0, 0, 4, 2}, WS_EX_LAYERED));
    // Premultiplied BGRA: half-transparent red, then opaque blue.
    std::vector<unsigned char> px(4 * 4 * 2, 0);
    unsigned char red[4] = {0, 0, 128, 128};
    unsigned char blue[4] = {255, 0, 0, 255};
    std::copy(red, red + 4, px.begin());
    // Skips one row of 4 pixels and then 3 more, 16 + 12 = 28 bytes, which is the last pixel of
    // the 4 by 2 image.
    std::copy(blue, blue + 4, px.begin() + 4 * 4 + 3 * 4);
    wnd.PresentPixels({px.data(), 4, 2, 16});
    // Read back as alpha, red, green, blue from the top byte down; the colour stays premultiplied,
    // so red is 0x80 and not 0xFF.
    EXPECT_EQ(sim::GetPresentedPixel(wnd.m_hWnd, 0, 0), 0x80800000u);
    EXPECT_EQ(sim::GetPresentedPixel(wnd.m_hWnd, 3, 1), 0xFF0000FFu);
    EXPECT_EQ(sim::GetPresentedPixel(wnd.m_hWnd, 1, 0), 0u);
    // A position outside the image reads as 0.
    EXPECT_EQ(sim::GetPresentedPixel(wnd.m_hWnd, 9, 9), 0u);
    auto s = sim::GetWindowState(wnd.m_hWnd);
    EXPECT_TRUE(s.layered);
    EXPECT_EQ(s.presents, 1);
    EXPECT_EQ(s.presentedWidth, 4);
}

TEST_F(FrameworkTest, WindowTextStylesAndCentring)
{
    sim::SetWorkArea({0, 40, 1920, 1080});
    CWnd wnd;
    ASSERT_TRUE(CreatePopup(wnd, {0, 0, 400, 200}));
    wnd.SetWindowText(L"Orvessa Ver 1.0.0.1");
    EXPECT_EQ(wnd.GetWindowText(), L"Orvessa Ver 1.0.0.1");
    EXPECT_EQ(sim::GetWindowState(wnd.m_hWnd).title, L"Orvessa Ver 1.0.0.1");

    EXPECT_FALSE(sim::GetWindowState(wnd.m_hWnd).layered);
    // The new bit is added to the current style so that the other bits are kept. The desktop has
    // to notice layering that is switched on after creation.
    SetWindowLong(wnd.m_hWnd, GWL_EXSTYLE, GetWindowLong(wnd.m_hWnd, GWL_EXSTYLE) | LONG(WS_EX_LAYERED));
    EXPECT_TRUE(wnd.GetExStyle() & WS_EX_LAYERED);
    EXPECT_TRUE(sim::GetWindowState(wnd.m_hWnd).layered);

    // The zeros are ignored because of SWP_NOMOVE and SWP_NOSIZE; only the stacking changes.
    wnd.SetWindowPos(HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_TRUE(sim::GetWindowState(wnd.m_hWnd).keepAbove);
    wnd.SetWindowPos(HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    EXPECT_FALSE(sim::GetWindowState(wnd.m_hWnd).keepAbove);
    EXPECT_TRUE(wnd.IsWindowVisible());

    wnd.CenterWindow();
    RECT rc;
    wnd.GetWindowRect(&rc);
    // Centred in the work area, not the screen: (1920 - 400) / 2 = 760 across and 40 + (1040 -
    // 200) / 2 = 460 down.
    EXPECT_EQ(rc, (RECT{760, 460, 1160, 660}));

    RECT work;
    ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(work, (RECT{0, 40, 1920, 1080}));
    EXPECT_EQ(orv::GetWorkArea(wnd.m_hWnd), work);
}

TEST_F(FrameworkTest, IconsComeFromTheIconResourcesThatExist)
{
    // Every size has to be hidden, since LoadIcon succeeds as soon as one of them exists.
    orv::HideResource("ICON16", 128);
    orv::HideResource("ICON32", 128);
    orv::HideResource("ICON48", 128);
    orv::HideResource("ICON64", 128);
    orv::HideResource("ICON128", 128);
    orv::HideResource("ICON256", 128);
    EXPECT_EQ(LoadIcon(nullptr, MAKEINTRESOURCEW(128)), nullptr);

    // Registering a resource makes it available again after it was hidden. Only these two sizes
    // return, and the images are listed from small to large.
    orv::RegisterResource("ICON16", 128, std::string("png16"));
    orv::RegisterResource("ICON48", 128, std::string("png48"));
    HICON icon = LoadIcon(nullptr, MAKEINTRESOURCEW(128));
    ASSERT_NE(icon, nullptr);
    auto images = orv::GetIconImages(icon);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].size, 16);
    EXPECT_EQ(images[1].size, 48);

    CWnd wnd;
    ASSERT_TRUE(CreatePopup(wnd, {0, 0, 10, 10}));
    // SetIcon returns the icon it replaces, and there was none before.
    EXPECT_EQ(wnd.SetIcon(icon, TRUE), nullptr);
    wnd.SetIcon(icon, FALSE);
    EXPECT_EQ(wnd.GetIcon(TRUE), icon);
    EXPECT_EQ(sim::GetWindowState(wnd.m_hWnd).iconSizes, (std::vector<int>{16, 48}));
}

// Consumes F5 before the focused child's handler sees it, as a game window does.
class CKeyParent : public CRecorder {
public:
    int m_f5 { 0 };
    BOOL PreTranslateMessage(MSG* msg) override
    {
        // TRUE marks the key as handled, so it is not dispatched to the focused window. Other
        // messages take the normal path.
        if (msg->message == WM_KEYDOWN && msg->wParam == VK_F5) {
            ++m_f5;
            return TRUE;
        }
        return CRecorder::PreTranslateMessage(msg);
    }
};

TEST_F(FrameworkTest, KeysGoToTheFocusAfterPreTranslationAlongTheParents)
{
    CKeyParent parent;
    CRecorder child;
    ASSERT_TRUE(CreatePopup(parent, {0, 0, 100, 100}));
    ASSERT_TRUE(child.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 50}, &parent, 131));
    parent.ShowWindow(SW_SHOW);
    child.SetFocus();
    EXPECT_EQ(GetFocus(), child.m_hWnd);
    EXPECT_EQ(child.Count(WM_SETFOCUS), 1);

    // The child has the focus, yet its parent gets to see the key first and takes it.
    sim::KeyDown(VK_F5);
    EXPECT_EQ(parent.m_f5, 1);
    EXPECT_EQ(child.Count(WM_KEYDOWN), 0);
    // The parent lets this key through, and it goes to the focused child alone: the parent's
    // WindowProc never receives it.
    sim::KeyDown(VK_ESCAPE);
    EXPECT_EQ(child.Count(WM_KEYDOWN), 1);
    EXPECT_EQ(parent.Count(WM_KEYDOWN), 0);

    // Back-end code can feed a native widget's key in the same way.
    MSG msg{child.m_hWnd, WM_KEYDOWN, VK_F5, 1};
    EXPECT_TRUE(orv::DispatchWithPreTranslate(msg));
    EXPECT_EQ(parent.m_f5, 2);
}

TEST_F(FrameworkTest, HotKeysArriveAsPostedMessages)
{
    CRecorder wnd;
    ASSERT_TRUE(CreatePopup(wnd, {0, 0, 10, 10}));
    ASSERT_TRUE(RegisterHotKey(wnd.m_hWnd, 133, MOD_CONTROL, 'H'));
    // The same id cannot be registered twice for the window.
    EXPECT_FALSE(RegisterHotKey(wnd.m_hWnd, 133, MOD_CONTROL, 'H'));
    EXPECT_TRUE(sim::PressHotKey(133));
    EXPECT_EQ(wnd.Count(WM_HOTKEY), 1);
    EXPECT_TRUE(UnregisterHotKey(wnd.m_hWnd, 133));
    // Once unregistered, the press finds no taker and reports false.
    EXPECT_FALSE(sim::PressHotKey(133));
}

TEST_F(FrameworkTest, NativeChildFollowsItsWindow)
{
    CWnd top, holder, view;
    ASSERT_TRUE(CreatePopup(top, {100, 100, 600, 500}));
    ASSERT_TRUE(holder.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{10, 20, 400, 300}, &top, 1));
    ASSERT_TRUE(view.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 1, 1}, &holder, 131));
    auto recorder = std::make_unique<sim::CRecordingNativeChild>();
    // The view takes over ownership below, so this plain pointer is only for looking and is valid
    // while the view holds the child.
    auto* rec = recorder.get();
    view.SetNativeChild(std::move(recorder));
    EXPECT_EQ(rec->m_topLevel, top.GetNativeWindow());
    // The rectangle is relative to the top-level window: the holder's offset 10, 20 plus the
    // view's 0, 0. The top window's own position on the screen is not added.
    EXPECT_EQ(rec->m_rect, (RECT{10, 20, 11, 21}));
    EXPECT_TRUE(rec->m_visible);

    view.MoveWindow(2, 32, 100, 50);
    // Offsets add up along the parents: 10 + 2 = 12 and 20 + 32 = 52, then 100 wide and 50 high.
    EXPECT_EQ(rec->m_rect, (RECT{12, 52, 112, 102}));
    holder.MoveWindow(0, 0, 300, 300);
    // Only the holder moved, but the native child has to follow: with its offset now 0, 0 the
    // view's own 2, 32 remains.
    EXPECT_EQ(rec->m_rect, (RECT{2, 32, 102, 82}));
    holder.ShowWindow(SW_HIDE);
    // The view itself was never hidden; the native child is shown only while the windows above it
    // are visible too.
    EXPECT_FALSE(rec->m_visible);
    holder.ShowWindow(SW_SHOW);
    EXPECT_TRUE(rec->m_visible);
}

// A page takes typing without a click, as a browser's does: an activated
// window gives the focus to its shown view, and the view asks its widget
// for the toolkit's focus; a control that had the focus keeps it.
TEST_F(FrameworkTest, AnActivatedWindowGivesTheFocusToItsShownViewUnlessAControlHadIt)
{
    CRecorder top, other, control;
    CWnd holder, view;
    ASSERT_TRUE(CreatePopup(top, {0, 0, 400, 300}));
    ASSERT_TRUE(CreatePopup(other, {500, 0, 600, 100}));
    ASSERT_TRUE(control.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 40, 20}, &top, 7));
    ASSERT_TRUE(holder.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 20, 400, 300}, &top, 1));
    ASSERT_TRUE(view.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 280}, &holder, 131));
    auto recorder = std::make_unique<sim::CRecordingNativeChild>();
    auto* rec = recorder.get();
    view.SetNativeChild(std::move(recorder));
    EXPECT_EQ(rec->m_focusTakes, 0);

    top.ShowWindow(SW_SHOW);
    EXPECT_EQ(sim::ActiveWindow(), top.m_hWnd);
    EXPECT_EQ(GetFocus(), view.m_hWnd);
    EXPECT_EQ(rec->m_focusTakes, 1);
    EXPECT_EQ(top.Count(WM_SETFOCUS), 0);

    // Away and back: the view has it again, and its widget is asked again.
    other.ShowWindow(SW_SHOW);
    EXPECT_EQ(GetFocus(), other.m_hWnd);
    top.SetForegroundWindow();
    EXPECT_EQ(GetFocus(), view.m_hWnd);
    EXPECT_EQ(rec->m_focusTakes, 2);

    // Hidden and shown again while it has the focus: the widget, which gave
    // the toolkit's focus up with its hiding, takes it back.
    holder.ShowWindow(SW_HIDE);
    holder.ShowWindow(SW_SHOW);
    EXPECT_EQ(rec->m_focusTakes, 3);

    // A control the focus was moved to keeps it across activations.
    control.SetFocus();
    other.SetForegroundWindow();
    top.SetForegroundWindow();
    EXPECT_EQ(GetFocus(), control.m_hWnd);
    EXPECT_EQ(rec->m_focusTakes, 3);

    // Once that control is gone from sight, the view has it again; with the
    // view hidden too, the window itself.
    control.ShowWindow(SW_HIDE);
    other.SetForegroundWindow();
    top.SetForegroundWindow();
    EXPECT_EQ(GetFocus(), view.m_hWnd);
    holder.ShowWindow(SW_HIDE);
    other.SetForegroundWindow();
    top.SetForegroundWindow();
    EXPECT_EQ(GetFocus(), top.m_hWnd);
    EXPECT_EQ(top.Count(WM_SETFOCUS), 1);

    // Asked for while another top-level is active, the view's window comes up.
    holder.ShowWindow(SW_SHOW);
    other.SetForegroundWindow();
    view.SetFocus();
    EXPECT_EQ(sim::ActiveWindow(), top.m_hWnd);
    EXPECT_EQ(GetFocus(), view.m_hWnd);
}

} // namespace
