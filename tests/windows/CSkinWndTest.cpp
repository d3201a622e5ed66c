/*
 * Drives CSkinWnd on a simulated desktop and checks what comes out: the window's place and size,
 * its pixels, its clicks and its answers to system messages. A test usually describes a window in
 * skin markup, constructs CTestSkinWnd with the element's name and calls Create, which reads the
 * size and buttons but presents nothing. ShowSkinWindow(TRUE) then paints at once, so pixels can
 * be read straight after it, while later image changes need Invalidate and sim::RunPending before
 * they show. The subclass records button and text calls; the sim functions supply input, time and
 * the work area and give back the presented picture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/window/Cursor.h"
#include "skin/CSkinButton.h"
#include "tests/windows/SkinWindowFixture.h"
#include "windows/CSkinWnd.h"

using namespace skintest;

namespace {

constexpr DWORD kExStyle = WS_EX_APPWINDOW;
constexpr DWORD kStyle = WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX;

// A skinned window that records what reaches its virtual operations.
class CTestSkinWnd : public CSkinWnd {
public:
    using CSkinWnd::CSkinWnd;

    // One recorded call of DrawSkinText. It is filled by aggregate initialisation, so the field
    // order has to match the braces in the recorder. Of the font only the family is kept.
    struct TextCall {
        CString text;
        COLORREF color;
        CString family;
        RectF layout;
    };
    std::vector<CString> m_clicked;
    std::vector<TextCall> m_texts;

    // Keeps the name as the skin spells it, in click order, so that comparing the whole list
    // catches a doubled or missing click as well as a wrong one.
    void OnSkinButton(const SkinButtonDesc& desc) override { m_clicked.push_back(desc.name); }
    // Does nothing, so a close request that gets this far leaves the window alive for the checks
    // that follow.
    void OnCloseRequest() override {}
    // Records the call and then passes it to the base, so the text is still drawn: the text test
    // needs both the recorded layout and the ink in the picture.
    void DrawSkinText(CGraphics& graphics, const CString& text, COLORREF color, const SkinFontDesc& font,
                      const RectF& layout) override
    {
        m_texts.push_back({text, color, font.family, layout});
        CSkinWnd::DrawSkinText(graphics, text, color, font, layout);
    }

    // Passes styles but no geometry. Size and position come from the skin element and the work
    // area, so both must be in place before this call.
    BOOL Create() { return CreateWnd(GetDesktopWindow(), kExStyle, kStyle); }
};

class CSkinWndTest : public SkinWindowTest {};

// The result is in screen coordinates, which differ from client coordinates as soon as the window
// is away from the origin.
RECT WindowRect(const CWnd& wnd)
{
    RECT r;
    wnd.GetWindowRect(&r);
    return r;
}

} // namespace

// On each axis the origin is the start of the area plus half of what the window leaves over. In
// the second case x is (1920 - 1222) / 2 = 349 and y is 40 + (1040 - 780) / 2 = 170. In the first,
// y is (720 - 780) / 2 = -30 and is not clamped to 0. In the third, one unit is left on each axis
// and 1 / 2 gives 0.
TEST_F(CSkinWndTest, CentresOnTheWorkAreaWithTruncatingDivision)
{
    RegisterSolidPng(901, 10, 10, 0xFF0000);
    UseSkin(R"(<W width="1222" height="780" title="Login"><IMG name="bg" stand="901"/></W>)");
    struct Case {
        RECT work;
        POINT expected;
    } cases[] = {
        {{0, 0, 1280, 720}, {29, -30}},    // taller than the area: sticks out above by 30
        {{0, 40, 1920, 1080}, {349, 170}}, // task bar on top
        {{0, 0, 1223, 781}, {0, 0}},       // odd remainders are dropped
    };
    for (const Case& c : cases) {
        // Centring happens during Create, so the area has to be set first. A new window for each
        // case keeps the previous position out of the result.
        sim::SetWorkArea(c.work);
        CTestSkinWnd wnd("W");
        ASSERT_TRUE(wnd.Create());
        const RECT r = WindowRect(wnd);
        EXPECT_EQ((POINT{r.left, r.top}), c.expected) << c.work.right << "x" << c.work.bottom;
        EXPECT_EQ(r.Width(), 1222);
        EXPECT_EQ(r.Height(), 780);
        EXPECT_EQ(wnd.m_width, 1222);
        EXPECT_EQ(wnd.m_height, 780);
    }
}

TEST_F(CSkinWndTest, CreationGivesAHiddenLayeredWindowWithTitleAndIcon)
{
    UseSkin(R"(<W width="300" height="200" title="Đăng nhập"/>)");
    CTestSkinWnd wnd("W");
    ASSERT_TRUE(wnd.Create());
    const sim::WindowState state = sim::GetWindowState(wnd.m_hWnd);
    EXPECT_FALSE(state.visible);
    EXPECT_TRUE(state.layered);
    // kExStyle does not contain WS_EX_LAYERED, so the window has to add this bit itself.
    EXPECT_TRUE(GetWindowLong(wnd.m_hWnd, GWL_EXSTYLE) & WS_EX_LAYERED);
    EXPECT_EQ(state.title, L"Đăng nhập");
    EXPECT_FALSE(state.iconSizes.empty());
    // One icon handle serves as both the big (TRUE) and the small (FALSE) icon.
    EXPECT_EQ(wnd.GetIcon(TRUE), wnd.m_hIcon);
    EXPECT_EQ(wnd.GetIcon(FALSE), wnd.m_hIcon);
    EXPECT_EQ(state.presents, 0);
}

// An element name the skin does not know is no creation error: Create succeeds, the width stays 0
// and the buttons of the other element are not picked up. Showing the window and running its
// messages must then cope with having no area.
TEST_F(CSkinWndTest, AMissingElementLeavesAnEmptyWindow)
{
    UseSkin(R"(<W width="300" height="200"><BTN name="close" stand="0"/></W>)");
    CTestSkinWnd wnd("NOSUCH");
    ASSERT_TRUE(wnd.Create());
    EXPECT_EQ(wnd.m_width, 0);
    EXPECT_TRUE(wnd.m_buttons.empty());
    wnd.ShowSkinWindow(TRUE);
    sim::RunPending();
    EXPECT_TRUE(IsWindow(wnd.m_hWnd));
}

TEST_F(CSkinWndTest, ZeroSizeMarksMinimisedKeepsTheSizeAndTheNextShowRestores)
{
    UseSkin(R"(<W width="400" height="300"/>)");
    CTestSkinWnd wnd("W");
    ASSERT_TRUE(wnd.Create());
    wnd.ShowSkinWindow(TRUE);
    wnd.ShowWindow(SW_MINIMIZE);
    // The size members must keep the skin's 400 x 300 while minimised. The next
    // ShowSkinWindow(TRUE) has to clear both this flag and the system's own minimised state, or
    // the two would disagree.
    EXPECT_TRUE(wnd.m_minimized);
    EXPECT_EQ(wnd.m_width, 400);
    EXPECT_EQ(wnd.m_height, 300);
    EXPECT_TRUE(sim::GetWindowState(wnd.m_hWnd).minimized);

    wnd.ShowSkinWindow(TRUE);
    EXPECT_FALSE(wnd.m_minimized);
    EXPECT_FALSE(wnd.IsIconic());
    EXPECT_FALSE(sim::GetWindowState(wnd.m_hWnd).minimized);
    EXPECT_EQ(WindowRect(wnd).Width(), 400);
}

TEST_F(CSkinWndTest, ButtonsTakeClassWideIdentifiersInDocumentOrder)
{
    // The built-in login window.
    const int first = CSkinWnd::s_nextCtrlId;
    // The counter is static, so tests run earlier in the same process may have moved it on. The
    // test therefore measures from its present value and only requires the lower bound.
    EXPECT_GE(first, 10000);
    CTestSkinWnd login("MAINWND");
    ASSERT_TRUE(login.Create());
    const std::vector<CString> names = {L"min", L"close", L"home", L"pay", L"kf", L"bbs"};
    ASSERT_EQ(login.m_buttons.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(login.m_buttons[i]->GetDesc().name, names[i]);
        EXPECT_EQ(login.m_buttons[i]->GetDlgCtrlID(), first + int(i));
    }
    // Another window continues the count; the counter is never reset.
    CTestSkinWnd second("MAINWND");
    ASSERT_TRUE(second.Create());
    // The first window used first to first + 5 for its six buttons, so this one starts at first +
    // 6 and leaves the counter at first + 12.
    EXPECT_EQ(second.m_buttons.front()->GetDlgCtrlID(), first + 6);
    EXPECT_EQ(CSkinWnd::s_nextCtrlId, first + 12);
}

TEST_F(CSkinWndTest, ClicksReachTheHandlerWithTheButtonsDescription)
{
    RegisterSolidPng(910, 20, 10, 0x00FF00);
    UseSkin(R"(<W width="300" height="200">
                 <BTN name="first" stand="910" left="10" top="10"/>
                 <BTN name="second" stand="910" left="3" top="50" align="TopRight"/>
               </W>)");
    CTestSkinWnd wnd("W");
    ASSERT_TRUE(wnd.Create());
    wnd.ShowSkinWindow(TRUE);
    sim::Click(wnd.m_hWnd, 15, 15);
    // With align="TopRight" the left value is the gap to the right edge. The button is 20 wide and
    // covers x from 277 to 297, so 300 - 3 - 10 = 287 is its middle.
    sim::Click(wnd.m_hWnd, 300 - 3 - 10, 55);
    EXPECT_EQ(wnd.m_clicked, (std::vector<CString>{L"first", L"second"}));

    // Identifiers that name no button are ignored.
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(19999, BN_CLICKED), 0);
    EXPECT_EQ(wnd.m_clicked.size(), 2u);
}

TEST_F(CSkinWndTest, ACloseRequestClicksTheCloseButtonInAnyCase)
{
    RegisterSolidPng(911, 20, 10, 0x00FF00);
    UseSkin(R"(<W width="300" height="200"><BTN name="Close" stand="911" left="5" top="5"/></W>
               <V width="300" height="200"><BTN name="min" stand="911" left="5" top="5"/></V>)");
    CTestSkinWnd withClose("W");
    CTestSkinWnd without("V");
    ASSERT_TRUE(withClose.Create());
    ASSERT_TRUE(without.Create());
    withClose.ShowSkinWindow(TRUE);
    without.ShowSkinWindow(TRUE);

    // The system's close and a plain WM_CLOSE each have to give one click, hence two entries. The
    // name is matched without regard to case but reported as the skin writes it, "Close".
    sim::SystemClose(withClose.m_hWnd);
    withClose.SendMessage(WM_CLOSE);
    sim::RunPending();
    EXPECT_EQ(withClose.m_clicked, (std::vector<CString>{L"Close", L"Close"}));
    EXPECT_TRUE(IsWindow(withClose.m_hWnd));

    // With no close button there is nothing to click: the request is swallowed, and the window
    // stays open and visible.
    sim::SystemClose(without.m_hWnd);
    EXPECT_TRUE(without.m_clicked.empty());
    EXPECT_TRUE(IsWindow(without.m_hWnd));
    EXPECT_TRUE(without.IsWindowVisible());
}

TEST_F(CSkinWndTest, ImagesUseTheirExtentOnlyWhenBothSidesArePositive)
{
    RegisterSolidPng(920, 40, 30, 0xFF0000);
    RegisterSolidPng(921, 10, 10, 0x0000FF);
    UseSkin(R"(<W width="500" height="300">
                 <IMG name="a" stand="920" left="0" top="0" width="0" height="50"/>
                 <IMG name="b" stand="920" left="100" top="0" width="300" height="0"/>
                 <IMG name="c" stand="920" left="0" top="100" width="80" height="60"/>
                 <IMG name="d" stand="921" left="5" top="7" align="BottomRight"/>
               </W>)");
    CTestSkinWnd wnd("W");
    ASSERT_TRUE(wnd.Create());
    wnd.ShowSkinWindow(TRUE);
    const HWND h = wnd.m_hWnd;
    // Own size 40 x 30 for a and b.
    EXPECT_EQ(Pixel(h, 39, 29), kRed);
    // Image a has width 0, so its height of 50 is ignored too: column 40 and row 30 are already
    // outside the 40 x 30 picture.
    EXPECT_EQ(Pixel(h, 40, 10), 0u);
    EXPECT_EQ(Pixel(h, 10, 30), 0u);
    // Image b starts at x = 100 and has height 0, so its width of 300 does not count either. Its
    // last column is 100 + 40 - 1 = 139.
    EXPECT_EQ(Pixel(h, 139, 29), kRed);
    EXPECT_EQ(Pixel(h, 140, 10), 0u);
    // Scaled to 80 x 60.
    EXPECT_EQ(Pixel(h, 79, 159), kRed);
    EXPECT_EQ(Pixel(h, 80, 130), 0u);
    EXPECT_EQ(Pixel(h, 40, 160), 0u);
    // Measured from the bottom-right corner: (485, 283)-(495, 293).
    EXPECT_EQ(Pixel(h, 485, 283), kBlue);
    // Image d starts at 500 - 5 - 10 = 485 and 300 - 7 - 10 = 283. The far edges are exclusive, so
    // (494, 292) is its last pixel.
    EXPECT_EQ(Pixel(h, 494, 292), kBlue);
    EXPECT_EQ(Pixel(h, 495, 292), 0u);
    EXPECT_EQ(Pixel(h, 494, 293), 0u);
    // Nothing else is painted: the rest stays fully transparent.
    EXPECT_EQ(Pixel(h, 300, 200), 0u);
}

TEST_F(CSkinWndTest, SetImageVisibleChangesEveryImageOfThatName)
{
    RegisterSolidPng(930, 10, 10, 0xFF0000);
    UseSkin(R"(<W width="100" height="100">
                 <IMG name="mark" stand="930" left="0" top="0"/>
                 <IMG name="MARK" stand="930" left="50" top="50"/>
                 <IMG name="other" stand="930" left="0" top="50"/>
               </W>)");
    CTestSkinWnd wnd("W");
    ASSERT_TRUE(wnd.Create());
    wnd.ShowSkinWindow(TRUE);
    EXPECT_EQ(Pixel(wnd.m_hWnd, 5, 5), kRed);

    // Taken before the change, so that any presentation SetImageVisible caused by itself would
    // show as a higher count. The caller is expected to invalidate, which lets several changes
    // share one paint.
    const int presents = sim::GetWindowState(wnd.m_hWnd).presents;
    wnd.SetImageVisible(L"Mark", FALSE);
    sim::RunPending();
    EXPECT_EQ(sim::GetWindowState(wnd.m_hWnd).presents, presents) << "no repaint of its own";
    wnd.Invalidate();
    sim::RunPending();
    EXPECT_EQ(Pixel(wnd.m_hWnd, 5, 5), 0u);
    EXPECT_EQ(Pixel(wnd.m_hWnd, 55, 55), 0u);
    EXPECT_EQ(Pixel(wnd.m_hWnd, 5, 55), kRed);

    wnd.SetImageVisible(L"mark", TRUE);
    wnd.Invalidate();
    // The second image is spelled "MARK", so seeing it return shows that the name matches in any
    // case and that more than the first match is changed.
    sim::RunPending();
    EXPECT_EQ(Pixel(wnd.m_hWnd, 55, 55), kRed);
}

TEST_F(CSkinWndTest, TextsAreLaidOutFromTheirCornerAndNeedATitleAndAKnownFont)
{
    UseSkin(R"(<W width="500" height="300">
                 <TEXT name="a" title="Right" font="f" color="10,20,30" left="10" top="20" width="100" height="20" align="TopRight"/>
                 <TEXT name="b" title="Bottom" font="f" left="0" top="5" width="50" height="10" align="BottomLeft"/>
                 <TEXT name="c" title="" font="f" left="0" top="0" width="50" height="10"/>
                 <TEXT name="d" title="No font" left="0" top="0" width="50" height="10"/>
                 <TEXT name="e" title="Unknown" font="nosuch" left="0" top="0" width="50" height="10"/>
               </W>)");
    CTestSkinWnd wnd("W");
    ASSERT_TRUE(wnd.Create());
    wnd.ShowSkinWindow(TRUE);
    // Texts c, d and e lack a title, a font or a known font and never reach DrawSkinText. The
    // exact count also requires that showing the window paints only once.
    ASSERT_EQ(wnd.m_texts.size(), 2u);
    const auto& right = wnd.m_texts[0];
    EXPECT_EQ(right.text, L"Right");
    EXPECT_EQ(right.color, RGB(10, 20, 30));
    EXPECT_EQ(right.family, L"sans-serif");
    // The right-hand gap is counted from the box's far edge: 500 - 10 - 100 = 390. For the second
    // text the same holds from the bottom: 300 - 5 - 10 = 285.
    EXPECT_FLOAT_EQ(right.layout.X, 390);
    EXPECT_FLOAT_EQ(right.layout.Y, 20);
    EXPECT_FLOAT_EQ(right.layout.Width, 100);
    EXPECT_FLOAT_EQ(right.layout.Height, 20);
    EXPECT_FLOAT_EQ(wnd.m_texts[1].layout.X, 0);
    EXPECT_FLOAT_EQ(wnd.m_texts[1].layout.Y, 285);

    // The text really lands in the picture, inside its box.
    bool inked = false;
    for (int y = 20; y < 40 && !inked; ++y)
        for (int x = 390; x < 490 && !inked; ++x) inked = Pixel(wnd.m_hWnd, x, y) != 0;
    EXPECT_TRUE(inked);
    // No image lies behind the text, so any value other than 0 left of the box on this row would
    // be text drawn outside its layout.
    for (int x = 0; x < 390; ++x) ASSERT_EQ(Pixel(wnd.m_hWnd, x, 30), 0u) << x;
}

TEST_F(CSkinWndTest, PaintingComposesVisibleButtonsOverImagesAndShowsTheWindow)
{
    RegisterSolidPng(940, 100, 100, 0x0000FF);
    RegisterSolidPng(941, 20, 10, 0x00FF00);
    UseSkin(R"(<W width="100" height="100">
                 <IMG name="bg" stand="940"/>
                 <BTN name="a" stand="941" left="10" top="10"/>
                 <BTN name="b" stand="941" left="10" top="50"/>
               </W>)");
    CTestSkinWnd wnd("W");
    ASSERT_TRUE(wnd.Create());
    CSkinButton* hidden = nullptr;
    // The lookup ignores case: "B" finds the button named "b".
    ASSERT_TRUE(wnd.FindButton(L"B", &hidden));
    hidden->ShowWindow(SW_HIDE);
    ::SetWindowPos(wnd.m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);

    wnd.ShowSkinWindow(TRUE);
    const sim::WindowState state = sim::GetWindowState(wnd.m_hWnd);
    EXPECT_TRUE(state.visible);
    EXPECT_FALSE(state.keepAbove) << "each presentation leaves the topmost band";
    EXPECT_GE(state.presents, 1);
    EXPECT_EQ(state.presentedWidth, 100);
    EXPECT_EQ(Pixel(wnd.m_hWnd, 15, 15), kGreen);
    // Button b would cover this point if it were visible. Hidden, it is left out of the
    // composition and the background shows.
    EXPECT_EQ(Pixel(wnd.m_hWnd, 15, 55), kBlue);
    EXPECT_EQ(Pixel(wnd.m_hWnd, 50, 90), kBlue);

    // A hidden window is not painted by WM_PAINT.
    wnd.ShowSkinWindow(FALSE);
    // Read after hiding, so that only a paint caused by the Invalidate below could raise it.
    const int presents = sim::GetWindowState(wnd.m_hWnd).presents;
    wnd.Invalidate();
    sim::RunPending();
    EXPECT_EQ(sim::GetWindowState(wnd.m_hWnd).presents, presents);
    EXPECT_FALSE(sim::GetWindowState(wnd.m_hWnd).visible);
}

TEST_F(CSkinWndTest, AnImageAsBigAsTheWindowShowsAsItIsAndEveryPaintReplacesTheLast)
{
    // Half-transparent red, premultiplied on load.
    orv::RegisterResource("PNG", 945, testpng::MakeBgra(60, 40, [](int, int) { return testpng::Bgra{0, 0, 255, 128}; }));
    RegisterSolidPng(946, 20, 10, 0x00FF00);
    UseSkin(R"(<W width="60" height="40">
                 <IMG name="bg" stand="945"/>
                 <BTN name="a" stand="946" left="10" top="10"/>
               </W>)");
    CTestSkinWnd wnd("W");
    ASSERT_TRUE(wnd.Create());
    wnd.ShowSkinWindow(TRUE);
    const HWND h = wnd.m_hWnd;
    // Premultiplying scales each colour by alpha / 255, so red becomes 255 * 128 / 255 = 128, and
    // green and blue stay 0.
    const std::uint32_t halfRed = Argb(128, 128, 0, 0);
    EXPECT_EQ(Pixel(h, 0, 0), halfRed);
    EXPECT_EQ(Pixel(h, 59, 39), halfRed);
    EXPECT_EQ(Pixel(h, 15, 15), kGreen);

    // Without the button its place shows the image again, not what was painted there before.
    CSkinButton* button = nullptr;
    ASSERT_TRUE(wnd.FindButton(L"a", &button));
    button->ShowWindow(SW_HIDE);
    wnd.Invalidate();
    sim::RunPending();
    // The image is half transparent. Blending it over the previous picture would leave some green
    // here, so an exact match proves that the old pixels were replaced.
    EXPECT_EQ(Pixel(h, 15, 15), halfRed);

    // Larger than the image, the window composes it over a transparent picture.
    wnd.MoveWindow(0, 0, 80, 50);
    wnd.Invalidate();
    sim::RunPending();
    EXPECT_EQ(sim::GetWindowState(h).presentedWidth, 80);
    EXPECT_EQ(Pixel(h, 15, 15), halfRed);
    // This point lies beyond the 60 x 40 image but inside the 80 x 50 window, so it must be
    // cleared rather than left with old contents.
    EXPECT_EQ(Pixel(h, 70, 45), 0u);

    // And back at the image's size, nothing of the larger picture is left.
    wnd.MoveWindow(0, 0, 60, 40);
    wnd.Invalidate();
    sim::RunPending();
    EXPECT_EQ(sim::GetWindowState(h).presentedWidth, 60);
    EXPECT_EQ(Pixel(h, 59, 39), halfRed);
}

TEST_F(CSkinWndTest, APressAnywhereDragsAndMaximisingCoversTheWorkArea)
{
    RegisterSolidPng(950, 10, 10, 0x00FF00);
    UseSkin(R"(<W width="400" height="300"><BTN name="b" stand="950" left="0" top="0"/></W>)");
    sim::SetWorkArea({0, 40, 1600, 900});
    CTestSkinWnd wnd("W");
    ASSERT_TRUE(wnd.Create());
    wnd.ShowSkinWindow(TRUE);
    // The point is near the bottom edge, far from any caption strip, yet the press must start the
    // move loop: the whole area outside the buttons drags the window.
    sim::LButtonDown(wnd.m_hWnd, 200, 290);
    sim::LButtonUp(wnd.m_hWnd, 200, 290);
    EXPECT_EQ(sim::GetWindowState(wnd.m_hWnd).moveLoops, 1);
    // A press on a button is the button's.
    sim::Click(wnd.m_hWnd, 5, 5);
    EXPECT_EQ(sim::GetWindowState(wnd.m_hWnd).moveLoops, 1);

    MINMAXINFO mmi;
    wnd.SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    // The area runs from y = 40 to 900, so the height is 900 - 40 = 860. The position below
    // carries the offset of 40 that keeps the window clear of the strip above the area.
    EXPECT_EQ(mmi.ptMaxSize, (POINT{1600, 860}));
    EXPECT_EQ(mmi.ptMaxTrackSize, (POINT{1600, 860}));
    EXPECT_EQ(mmi.ptMaxPosition, (POINT{0, 40}));
}

TEST_F(CSkinWndTest, ResizingRepositionsCornerButtons)
{
    RegisterSolidPng(960, 24, 10, 0x00FF00);
    UseSkin(R"(<W width="1250" height="300"><BTN name="x" stand="960" left="3" top="1" align="TopRight"/></W>)");
    CTestSkinWnd wnd("W");
    ASSERT_TRUE(wnd.Create());
    // Asks the button's real window each time instead of a stored value, and converts to client
    // coordinates so that the place of the parent does not matter.
    auto left = [&] {
        RECT r;
        wnd.m_buttons[0]->GetWindowRect(&r);
        wnd.ScreenToClient(&r);
        return r.left;
    };
    // The right-hand gap is 3 and the button is 24 wide: 1250 - 3 - 24 = 1223. After the resize to
    // 1400 the same sum gives 1373.
    EXPECT_EQ(left(), 1223);
    wnd.SetWindowPos(nullptr, 0, 0, 1400, 300, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(wnd.m_width, 1400);
    EXPECT_EQ(left(), 1373);
}

TEST_F(CSkinWndTest, ButtonTipsShowThroughTheRelay)
{
    RegisterSolidPng(970, 20, 20, 0x00FF00);
    UseSkin(R"(<W width="200" height="100"><BTN name="b" tip="Đóng" stand="970" left="10" top="10"/></W>)");
    CTestSkinWnd wnd("W");
    ASSERT_TRUE(wnd.Create());
    wnd.ShowSkinWindow(TRUE);
    sim::MouseMove(wnd.m_hWnd, 15, 15);
    sim::MouseMove(wnd.m_hWnd, 16, 15);
    // Time is simulated, so the tip's delay passes without a real wait. The pointer has to be
    // resting on the button before the clock is moved on.
    sim::AdvanceTime(1000);
    EXPECT_EQ(sim::GetWindowState(wnd.m_hWnd).tooltip, L"Đóng");
}
