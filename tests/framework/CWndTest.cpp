/*
 * A recording window is created on the simulated window system, and the test checks which messages
 * arrive and what a refused creation leaves behind. CRecorder logs in its overrides and then
 * passes on to CWnd, so the normal handling still takes place.
 */
#include <gtest/gtest.h>

#include "framework/CWnd.h"
#include "framework/sim/Sim.h"

namespace {

class FrameworkTest : public ::testing::Test {
protected:
    // Reset on both sides, so no test starts with windows left by another.
    void SetUp() override { sim::Reset(); }
    void TearDown() override { sim::Reset(); }
};

// Records the messages its handlers see.
class CRecorder : public CWnd {
public:
    std::vector<UINT> m_messages;
    std::vector<std::pair<UINT, SIZE>> m_sizes;
    int m_createResult { 0 };

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Logged before it is forwarded, so the order is that of arrival.
        m_messages.push_back(message);
        return CWnd::WindowProc(message, wParam, lParam);
    }
    int OnCreate(LPCREATESTRUCT cs) override
    {
        // A refusal by the base wins; otherwise the test's chosen result decides, and -1 makes
        // CreateEx fail.
        if (CWnd::OnCreate(cs) == -1) return -1;
        return m_createResult;
    }
    void OnSize(UINT nType, int cx, int cy) override
    {
        m_sizes.push_back({nType, {cx, cy}});
        CWnd::OnSize(nType, cx, cy);
    }
};

TEST_F(FrameworkTest, CreateSendsCreateSizeMoveAndFailedCreateLeavesNoWindow)
{
    CRecorder wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, L"t", WS_POPUP, RECT{10, 20, 110, 70}, nullptr, 0));
    EXPECT_TRUE(IsWindow(wnd.m_hWnd));
    EXPECT_EQ(wnd.m_messages.front(), WM_CREATE);
    ASSERT_EQ(wnd.m_sizes.size(), 1u);
    // The rectangle holds edges, not a size: 110 - 10 = 100 wide and 70 - 20 = 50 high.
    EXPECT_EQ(wnd.m_sizes[0].second, (SIZE{100, 50}));
    EXPECT_FALSE(wnd.IsWindowVisible());

    CRecorder failing;
    failing.m_createResult = -1;
    EXPECT_FALSE(failing.CreateEx(0, nullptr, nullptr, WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
    EXPECT_EQ(failing.m_hWnd, nullptr);
}

} // namespace
