#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/ClientConfig.h"
#include "framework/core/Text.h"
#include "skin/CImageEx.h"
#include "skin/CSkinButton.h"
#include "tests/support/TestHome.h"
#include "tests/windows/SkinWindowFixture.h"
#include "windows/CSkinWnd.h"
#include "windows/CSkinWnd2.h"

using namespace skintest;

namespace {

constexpr DWORD kStyle = WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX;

// Observes the window from inside. The button handler is replaced outright, so a click leaves a
// record and has no further effect, while text drawing is recorded and then passed on to the base,
// so painting goes on as usual.
class CTestSkinWnd2 : public CSkinWnd2 {
public:
    using CSkinWnd2::CSkinWnd2;

    std::vector<CString> m_clicked;
    std::vector<std::pair<CString, RectF>> m_texts;

    void OnSkinButton(const SkinButtonDesc& desc) override { m_clicked.push_back(desc.name); }
    void DrawSkinText(CGraphics& graphics, const CString& text, COLORREF color, const SkinFontDesc& font,
                      const RectF& layout) override
    {
        m_texts.push_back({text, layout});
        CSkinWnd2::DrawSkinText(graphics, text, color, font, layout);
    }

    BOOL Create() { return CreateWnd(GetDesktopWindow(), WS_EX_APPWINDOW, kStyle); }
};

// Keeps the base's own (empty) button handler.
class CPlainSkinWnd2 : public CSkinWnd2 {
public:
    using CSkinWnd2::CSkinWnd2;
    BOOL Create() { return CreateWnd(GetDesktopWindow(), WS_EX_APPWINDOW, kStyle); }
};

// A window of the layered kind, used to compare identifier counters. Its empty handlers keep
// button clicks and close requests without effect.
class CLayered : public CSkinWnd {
public:
    using CSkinWnd::CSkinWnd;
    void OnSkinButton(const SkinButtonDesc&) override {}
    void OnCloseRequest() override {}
};

class CSkinWnd2Test : public SkinWindowTest {};

// A COLORREF carries no alpha, so full alpha is added to make it comparable with a pixel read from
// the desktop.
std::uint32_t Opaque(COLORREF c) { return Argb(255, GetRValue(c), GetGValue(c), GetBValue(c)); }

// The built-in caption strip's own pixel, as the headless desktop reports it.
std::uint32_t StripPixel(const CImageEx& strip, int x, int y)
{
    // Rows are GetPitch bytes apart and a pixel takes four bytes, stored blue, green, red, alpha;
    // they are picked in reverse to build the ARGB value.
    const unsigned char* p = strip.GetBits() + y * strip.GetPitch() + x * 4;
    return Argb(p[3], p[2], p[1], p[0]);
}

// A 32 x 32 logo file of one colour (0xRRGGBB).
void WriteLogo(const std::string& path, std::uint32_t rgb)
{
    const auto png = SolidPng(32, 32, rgb);
    orv::test::WriteTextFile(path, std::string(png.begin(), png.end()));
}

} // namespace

TEST_F(CSkinWnd2Test, LoadsLikeTheLayeredBaseButOpaqueAndTitledByTheClient)
{
    sim::SetWorkArea({0, 0, 1920, 1040});
    CTestSkinWnd2 game("GAMEWND");
    ASSERT_TRUE(game.Create());
    const sim::WindowState state = sim::GetWindowState(game.m_hWnd);
    EXPECT_FALSE(state.layered);
    EXPECT_FALSE(state.visible);
    // Two titles exist side by side: the window carries the client's, while the one read from the
    // skin stays in m_desc.
    EXPECT_EQ(state.title, GetClientTitle());
    EXPECT_EQ(game.m_desc.title, L"Orvessa");
    // Centred in the work area: (1920 - 1250) / 2 = 335 and (1040 - 690) / 2 = 175.
    EXPECT_EQ(state.rect, (RECT{335, 175, 335 + 1250, 175 + 690}));
    EXPECT_EQ(game.m_buttons.size(), 11u);
    EXPECT_FALSE(state.iconSizes.empty());
}

TEST_F(CSkinWnd2Test, KeepsAnIdentifierCounterOfItsOwn)
{
    // The counters are static and keep running across tests, so the checks are made relative to
    // the values found here, not to fixed numbers.
    const int layeredBefore = CSkinWnd::s_nextCtrlId;
    const int first = CSkinWnd2::s_nextCtrlId;
    CTestSkinWnd2 one("GAMEWND");
    ASSERT_TRUE(one.Create());
    CTestSkinWnd2 two("GAMEWND");
    ASSERT_TRUE(two.Create());
    EXPECT_EQ(one.m_buttons.front()->GetDlgCtrlID(), first);
    // Eleven buttons take consecutive numbers: first to first + 10 for this window, first + 11
    // onwards for the next. Identifiers are not reused between windows.
    EXPECT_EQ(one.m_buttons.back()->GetDlgCtrlID(), first + 10);
    EXPECT_EQ(two.m_buttons.front()->GetDlgCtrlID(), first + 11);
    EXPECT_EQ(CSkinWnd::s_nextCtrlId, layeredBefore);

    // And the layered base does not take from it.
    CLayered login("MAINWND");
    ASSERT_TRUE(login.CreateWnd(GetDesktopWindow(), WS_EX_APPWINDOW, kStyle));
    // Two windows of eleven buttons used 22 numbers, and creating the layered window did not add
    // to them.
    EXPECT_EQ(CSkinWnd2::s_nextCtrlId, first + 22);
    EXPECT_EQ(login.m_buttons.front()->GetDlgCtrlID(), layeredBefore);
}

TEST_F(CSkinWnd2Test, TheCaptionStripIsDrawnPlainAtItsWidthAndAsANineGridWhenStretched)
{
    CImageEx strip;
    ASSERT_TRUE(strip.LoadFromResource(orv::FindResource("PNG", 347)));
    // The column numbers used below depend on this size, so the test stops here if the image
    // differs.
    ASSERT_EQ(strip.GetWidth(), 1250);
    ASSERT_EQ(strip.GetHeight(), 32);

    CTestSkinWnd2 game("GAMEWND");
    ASSERT_TRUE(game.Create());
    game.ShowSkinWindow(TRUE);
    sim::RunPending();
    const HWND h = game.m_hWnd;
    // Takes client coordinates. Each button's rectangle is converted from screen to client before
    // the comparison, and hidden buttons do not count because they cover nothing.
    auto underButton = [&](int x, int y) {
        for (const auto& button : game.m_buttons) {
            RECT r;
            button->GetWindowRect(&r);
            game.ScreenToClient(&r);
            if (button->IsWindowVisible() && r.Contains({x, y})) return true;
        }
        return false;
    };
    // Compares the window's columns [from, from + count) with the strip's
    // columns from `source` on, wherever no button lies over them.
    auto mismatches = [&](int from, int count, int source) {
        int bad = 0;
        for (int y = 0; y < 32; ++y)
            for (int i = 0; i < count; ++i)
                if (!underButton(from + i, y) && Pixel(h, from + i, y) != StripPixel(strip, source + i, y)) ++bad;
        return bad;
    };

    // At the skin's width the strip is the image itself.
    EXPECT_EQ(mismatches(0, 1250, 0), 0);
    // Below the strip: the skin's black background, opaque.
    EXPECT_EQ(Pixel(h, 600, 32), Opaque(RGB(0, 0, 0)));
    EXPECT_EQ(Pixel(h, 1, 400), Opaque(RGB(0, 0, 0)));

    game.SetWindowPos(nullptr, 0, 0, 1700, 690, SWP_NOMOVE | SWP_NOZORDER);
    sim::RunPending();
    // Makes sure the picture being read has the new width; otherwise the columns near 1700 would
    // not exist in it.
    ASSERT_EQ(sim::GetWindowState(h).presentedWidth, 1700);
    // The left 120 and right 10 columns keep their size (a stretch of the
    // whole image would move both the logo and the right-hand ornament).
    EXPECT_EQ(mismatches(0, 120, 0), 0);
    // The last ten columns of the window, 1700 - 10 = 1690, must equal the last ten of the image,
    // 1250 - 10 = 1240.
    EXPECT_EQ(mismatches(1690, 10, 1240), 0);
}

TEST_F(CSkinWnd2Test, StretchModesPlaceTheDestination)
{
    RegisterSolidPng(980, 20, 20, 0xFF0000);
    // The image is 20 by 20 and placed at (30, 40), so unstretched it ends before (50, 60) and its
    // last pixel is (49, 59). Where a stretch reaches the window's edge there is no pixel beyond
    // it, and the entry names another point just outside the image, such as (29, 99) to its left.
    struct Case {
        int strech;
        POINT inside;   // farthest pixel covered
        POINT outside;  // first pixel past it
        POINT below;    // first pixel below it
    } cases[] = {
        {0, {49, 59}, {50, 45}, {35, 60}},
        {7, {49, 59}, {50, 45}, {35, 60}},
        {1, {199, 59}, {199, 60}, {35, 60}},  // width: the whole client width from x
        {2, {49, 99}, {50, 99}, {50, 45}},    // height: the whole client height from y
        {3, {199, 99}, {29, 99}, {29, 45}},
        {4, {59, 59}, {60, 45}, {35, 60}},    // right edge from the placed top: 40 + 20
    };
    for (const Case& c : cases) {
        // Adds the mode to failure messages, since all cases share the same checks.
        SCOPED_TRACE(c.strech);
        UseSkin("<G width=\"200\" height=\"100\" bgcolor=\"0,0,255\"><IMG name=\"i\" stand=\"980\" left=\"30\" "
                "top=\"40\" strech=\"" +
                std::to_string(c.strech) + "\"/></G>");
        CTestSkinWnd2 wnd("G");
        ASSERT_TRUE(wnd.Create());
        wnd.ShowSkinWindow(TRUE);
        sim::RunPending();
        const HWND h = wnd.m_hWnd;
        // The placed corner is the same in each mode: this pixel is covered, while those directly
        // left of it and above it, checked last, are not.
        EXPECT_EQ(Pixel(h, 30, 40), kRed);
        EXPECT_EQ(Pixel(h, c.inside.x, c.inside.y), kRed);
        EXPECT_EQ(Pixel(h, c.outside.x, c.outside.y), kBlue);
        EXPECT_EQ(Pixel(h, c.below.x, c.below.y), kBlue);
        EXPECT_EQ(Pixel(h, 29, 40), kBlue);
        EXPECT_EQ(Pixel(h, 30, 39), kBlue);
    }
}

TEST_F(CSkinWnd2Test, StretchingBothWaysAddsTheWholeClientSizeToThePlacedCorner)
{
    // Left half red, right half green: where the colours meet shows the scale.
    orv::RegisterResource("PNG", 981, testpng::MakeBgra(100, 10, [](int x, int) {
                              // The bytes are blue, green, red, alpha, so the first value is red
                              // and the second green.
                              return x < 50 ? testpng::Bgra{0, 0, 255, 255} : testpng::Bgra{0, 255, 0, 255};
                          }));
    UseSkin(R"(<G width="1000" height="600" bgcolor="0,0,255">
                 <IMG name="a" stand="981" left="10" top="0" strech="3"/>
               </G>
               <H width="1000" height="600" bgcolor="0,0,255">
                 <IMG name="a" stand="981" left="200" top="0" strech="3"/>
               </H>)");
    CTestSkinWnd2 near("G");
    ASSERT_TRUE(near.Create());
    near.ShowSkinWindow(TRUE);
    CTestSkinWnd2 far("H");
    ASSERT_TRUE(far.Create());
    far.ShowSkinWindow(TRUE);
    sim::RunPending();

    // (10, 0)-(1010, 600): covers the client from x = 10 to the bottom-right pixel.
    EXPECT_EQ(Pixel(near.m_hWnd, 9, 300), kBlue);
    EXPECT_EQ(Pixel(near.m_hWnd, 10, 0), kRed);
    EXPECT_EQ(Pixel(near.m_hWnd, 999, 599), kGreen);
    // (200, 0)-(1200, 600): 1000 wide, so the halves meet at x = 700, past the
    // middle of the visible part.
    EXPECT_EQ(Pixel(far.m_hWnd, 199, 300), kBlue);
    // This point tells the two possible widths apart. Had the image been fitted into the remaining
    // 800 columns, the halves would meet at 200 + 400 = 600 and x = 650 would already be green.
    EXPECT_EQ(Pixel(far.m_hWnd, 650, 300), kRed);
    EXPECT_EQ(Pixel(far.m_hWnd, 750, 300), kGreen);
}

TEST_F(CSkinWnd2Test, TheCaptionBandCarriesTheLogoFileAndTheTitle)
{
    orv::test::ScopedTestHome home;
    const std::string logoPath = home.Root() + "/logo.png";
    WriteLogo(logoPath, 0x00FF00);

    const std::string element = R"(width="300" height="200" titleHeight="50" title="Caption" font="f" bgcolor="0,0,255")";
    UseSkin("<IMG name=\"logo\" stand=\"" + logoPath + "\"/>" + "<G logo=\"1\" " + element + "/>" +
            "<N logo=\"0\" " + element + "/>");
    CTestSkinWnd2 with("G");
    ASSERT_TRUE(with.Create());
    with.ShowSkinWindow(TRUE);
    sim::RunPending();
    const HWND h = with.m_hWnd;
    EXPECT_EQ(Pixel(h, 3, 9), kGreen);
    EXPECT_EQ(Pixel(h, 34, 40), kGreen);
    EXPECT_EQ(Pixel(h, 2, 20), kBlue);
    EXPECT_EQ(Pixel(h, 20, 8), kBlue);
    EXPECT_EQ(Pixel(h, 20, 41), kBlue);
    ASSERT_EQ(with.m_texts.size(), 1u);
    EXPECT_EQ(with.m_texts[0].first, L"Caption");
    EXPECT_FLOAT_EQ(with.m_texts[0].second.X, 38);
    EXPECT_FLOAT_EQ(with.m_texts[0].second.Y, 0);
    EXPECT_FLOAT_EQ(with.m_texts[0].second.Width, 300);
    EXPECT_FLOAT_EQ(with.m_texts[0].second.Height, 50);

    // Without the caption switch neither logo nor title is drawn.
    CTestSkinWnd2 without("N");
    ASSERT_TRUE(without.Create());
    without.ShowSkinWindow(TRUE);
    sim::RunPending();
    EXPECT_EQ(Pixel(without.m_hWnd, 10, 20), kBlue);
    EXPECT_TRUE(without.m_texts.empty());
}

TEST_F(CSkinWnd2Test, AMissingLogoFileMovesTheTitleToSix)
{
    UseSkin(R"(<IMG name="logo" stand="/nonexistent/logo.png"/>
               <G logo="1" width="300" height="200" titleHeight="40" title="Caption" font="f"/>
               <H logo="1" width="300" height="200" titleHeight="40" title="Caption" font="nosuch"/>)");
    CTestSkinWnd2 wnd("G");
    ASSERT_TRUE(wnd.Create());
    wnd.ShowSkinWindow(TRUE);
    sim::RunPending();
    ASSERT_EQ(wnd.m_texts.size(), 1u);
    // With no logo loaded its width counts as 0, which leaves just the 6.
    EXPECT_FLOAT_EQ(wnd.m_texts[0].second.X, 6);

    CTestSkinWnd2 unknownFont("H");
    ASSERT_TRUE(unknownFont.Create());
    unknownFont.ShowSkinWindow(TRUE);
    sim::RunPending();
    // A font name that cannot be found means the title is skipped altogether, not drawn in some
    // substitute font.
    EXPECT_TRUE(unknownFont.m_texts.empty());
}

namespace {

// The presented pixels of the caption band's area, row by row.
std::vector<std::uint32_t> Band(HWND hwnd, int width, int height)
{
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels.push_back(sim::GetPresentedPixel(hwnd, x, y));
    return pixels;
}

} // namespace

TEST_F(CSkinWnd2Test, TheKeptCaptionIsDrawnAgainWhenItsTitleOrColourChanges)
{
    // Two windows of one skin: the second one's first paint shows what the
    // first one must show after its change.
    UseSkin(R"(<G logo="1" width="300" height="200" titleHeight="40" title="Caption" font="f" bgcolor="0,0,255"
                  color="255,255,255"/>)");
    CTestSkinWnd2 kept("G");
    ASSERT_TRUE(kept.Create());
    kept.ShowSkinWindow(TRUE);
    sim::RunPending();
    const std::vector<std::uint32_t> first = Band(kept.m_hWnd, 300, 40);

    struct Change {
        const char* name;
        void (*apply)(SkinWindowDesc& desc);
    };
    const Change changes[] = {
        {"title", [](SkinWindowDesc& d) { d.title = L"Another title"; }},
        {"colour", [](SkinWindowDesc& d) { d.color = RGB(255, 0, 0); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        change.apply(kept.m_desc);
        kept.Invalidate(FALSE);
        sim::RunPending();
        CTestSkinWnd2 fresh("G");
        ASSERT_TRUE(fresh.Create());
        // The changes so far.
        fresh.m_desc.title = kept.m_desc.title;
        fresh.m_desc.color = kept.m_desc.color;
        fresh.ShowSkinWindow(TRUE);
        sim::RunPending();
        const std::vector<std::uint32_t> shown = Band(kept.m_hWnd, 300, 40);
        EXPECT_TRUE(shown != first);
        EXPECT_TRUE(shown == Band(fresh.m_hWnd, 300, 40));
        // The caption is the same after a paint of the band alone.
        const RECT part{0, 0, 120, 40};
        kept.InvalidateRect(&part, FALSE);
        sim::RunPending();
        EXPECT_TRUE(Band(kept.m_hWnd, 300, 40) == shown);
    }
}

TEST_F(CSkinWnd2Test, TheLogoIsReadOncePerFileAndFollowsTheSkin)
{
    orv::test::ScopedTestHome home;
    const std::string green = home.Root() + "/green.png", red = home.Root() + "/red.png";
    WriteLogo(green, 0x00FF00);
    WriteLogo(red, 0xFF0000);
    const std::string element = R"(<G logo="1" width="300" height="200" titleHeight="50" bgcolor="0,0,255"/>)";
    UseSkin("<IMG name=\"logo\" stand=\"" + green + "\"/>" + element);
    CTestSkinWnd2 wnd("G");
    ASSERT_TRUE(wnd.Create());
    wnd.ShowSkinWindow(TRUE);
    sim::RunPending();
    EXPECT_EQ(Pixel(wnd.m_hWnd, 10, 20), kGreen);

    // The file changing under a kept logo changes nothing, even at a new size.
    WriteLogo(green, 0xFF0000);
    wnd.MoveWindow(0, 0, 320, 210, TRUE);
    sim::RunPending();
    EXPECT_EQ(Pixel(wnd.m_hWnd, 10, 20), kGreen);

    // A skin naming another file: its logo, at the next paint.
    UseSkin("<IMG name=\"logo\" stand=\"" + red + "\"/>" + element);
    wnd.Invalidate(FALSE);
    sim::RunPending();
    EXPECT_EQ(Pixel(wnd.m_hWnd, 10, 20), kRed);
    EXPECT_EQ(Pixel(wnd.m_hWnd, 40, 20), kBlue);

    // And one without a logo: the band is plain.
    UseSkin(element);
    wnd.Invalidate(FALSE);
    sim::RunPending();
    EXPECT_EQ(Pixel(wnd.m_hWnd, 10, 20), kBlue);
}

TEST_F(CSkinWnd2Test, TheCaptionIsDrawnOverTheButtons)
{
    // A button under the logo: the caption band is drawn after the buttons,
    // at a whole paint and at the button's own repaint alike.
    orv::test::ScopedTestHome home;
    const std::string logoPath = home.Root() + "/logo.png";
    WriteLogo(logoPath, 0x00FF00);
    RegisterSolidPng(990, 40, 40, 0xFFFF00);
    const std::string button = R"(<BTN name="b" stand="990" left="0" top="0"/>)";
    const auto skin = [&](const char* logo) {
        return "<IMG name=\"logo\" stand=\"" + logoPath + "\"/>" + "<G logo=\"" + logo +
               "\" width=\"300\" height=\"200\" titleHeight=\"50\" bgcolor=\"0,0,255\">" + button + "</G>";
    };

    UseSkin(skin("0"));
    CTestSkinWnd2 plain("G");
    ASSERT_TRUE(plain.Create());
    plain.ShowSkinWindow(TRUE);
    sim::RunPending();
    const std::uint32_t underLogo = Pixel(plain.m_hWnd, 10, 20);
    ASSERT_EQ(underLogo, Argb(255, 255, 255, 0)) << "the button must cover the logo's place";

    UseSkin(skin("1"));
    CTestSkinWnd2 wnd("G");
    ASSERT_TRUE(wnd.Create());
    wnd.ShowSkinWindow(TRUE);
    sim::RunPending();
    EXPECT_EQ(Pixel(wnd.m_hWnd, 10, 20), kGreen);
    const RECT part{0, 0, 20, 30};
    wnd.InvalidateRect(&part, FALSE);
    sim::RunPending();
    EXPECT_EQ(Pixel(wnd.m_hWnd, 10, 20), kGreen);
}

TEST_F(CSkinWnd2Test, ACaptionBandOfNoHeightDrawsNeitherLogoNorTitle)
{
    orv::test::ScopedTestHome home;
    const std::string logoPath = home.Root() + "/logo.png";
    WriteLogo(logoPath, 0x00FF00);
    UseSkin("<IMG name=\"logo\" stand=\"" + logoPath + "\"/>" +
            R"(<G logo="1" width="300" height="200" titleHeight="0" title="Caption" font="f" bgcolor="0,0,255"
                  color="255,255,255"/>)");
    CTestSkinWnd2 wnd("G");
    ASSERT_TRUE(wnd.Create());
    wnd.ShowSkinWindow(TRUE);
    sim::RunPending();
    EXPECT_TRUE(wnd.m_texts.empty());
    const std::vector<std::uint32_t> top = Band(wnd.m_hWnd, 300, 24);
    EXPECT_EQ(std::count(top.begin(), top.end(), kBlue), std::ptrdiff_t(top.size()));
}

TEST_F(CSkinWnd2Test, DragsOnlyByTheCaptionBandWhileEnabled)
{
    UseSkin(R"(<G width="300" height="200" titleHeight="50"/>)");
    CTestSkinWnd2 wnd("G");
    ASSERT_TRUE(wnd.Create());
    wnd.ShowSkinWindow(TRUE);
    auto loops = [&] { return sim::GetWindowState(wnd.m_hWnd).moveLoops; };
    // The band's lower limit is inclusive: with a titleHeight of 50 a press at y = 50 starts a
    // move, and one at y = 51 does not.
    sim::Click(wnd.m_hWnd, 100, 50);
    EXPECT_EQ(loops(), 1);
    sim::Click(wnd.m_hWnd, 100, 51);
    EXPECT_EQ(loops(), 1);
    wnd.m_dragEnabled = FALSE;
    // Well inside the band, so the unchanged count is due to the switch alone.
    sim::Click(wnd.m_hWnd, 100, 10);
    EXPECT_EQ(loops(), 1);
}

TEST_F(CSkinWnd2Test, TheUserCannotSizeItBelowTheSkinsSize)
{
    sim::SetWorkArea({0, 0, 1920, 1040});
    CTestSkinWnd2 game("GAMEWND");
    ASSERT_TRUE(game.Create());
    game.ShowSkinWindow(TRUE);
    // The low bits of SC_SIZE name the edge or corner being dragged, as when a user pulls the
    // bottom-right one.
    game.SendMessage(WM_SYSCOMMAND, SC_SIZE + WMSZ_BOTTOMRIGHT, 0);
    const sim::WindowState state = sim::GetWindowState(game.m_hWnd);
    EXPECT_EQ(state.resizeLoops, 1);
    // The smallest size is the skin's own and the largest is that of the work area.
    EXPECT_EQ(state.hints.minTrack, (SIZE{1250, 690}));
    EXPECT_EQ(state.hints.maxTrack, (SIZE{1920, 1040}));

    RECT r;
    game.GetWindowRect(&r);
    // 900 by 500 is below the limit and gets raised to 1250 by 690. The later 1400 by 800 is
    // allowed, and the window's stored size follows it.
    sim::SystemSetBounds(game.m_hWnd, {r.left, r.top, r.left + 900, r.top + 500});
    game.GetWindowRect(&r);
    EXPECT_EQ(r.Width(), 1250);
    EXPECT_EQ(r.Height(), 690);
    sim::SystemSetBounds(game.m_hWnd, {r.left, r.top, r.left + 1400, r.top + 800});
    EXPECT_EQ(game.m_width, 1400);
    EXPECT_EQ(game.m_height, 800);
}

TEST_F(CSkinWnd2Test, CloseRequestsClickTheCloseButton)
{
    CTestSkinWnd2 game("GAMEWND");
    ASSERT_TRUE(game.Create());
    game.ShowSkinWindow(TRUE);
    sim::SystemClose(game.m_hWnd);
    // The request arrives as a press of the button named "close". Since the handler here just
    // records it, the window has to survive: closing is up to the derived class.
    EXPECT_EQ(game.m_clicked, (std::vector<CString>{L"close"}));
    EXPECT_TRUE(IsWindow(game.m_hWnd));

    // The base's own button handler does nothing at all.
    CPlainSkinWnd2 plain("GAMEWND");
    ASSERT_TRUE(plain.Create());
    plain.ShowSkinWindow(TRUE);
    sim::SystemClose(plain.m_hWnd);
    EXPECT_TRUE(IsWindow(plain.m_hWnd));
    EXPECT_TRUE(plain.IsWindowVisible());
}

TEST_F(CSkinWnd2Test, ShowingRestoresAMinimisedWindowWithoutPaintingItself)
{
    CTestSkinWnd2 game("GAMEWND");
    ASSERT_TRUE(game.Create());
    game.ShowSkinWindow(TRUE);
    EXPECT_EQ(sim::GetWindowState(game.m_hWnd).presents, 0) << "painted by WM_PAINT, not by showing";
    sim::RunPending();
    EXPECT_EQ(sim::GetWindowState(game.m_hWnd).presents, 1);

    game.ShowWindow(SW_MINIMIZE);
    EXPECT_TRUE(game.m_minimized);
    // Minimising must not overwrite the stored width, so the layout is still right when the window
    // comes back.
    EXPECT_EQ(game.m_width, 1250);
    // The same call that shows a hidden window also restores a minimised one; no separate restore
    // is needed beforehand.
    game.ShowSkinWindow(TRUE);
    EXPECT_FALSE(game.IsIconic());
    EXPECT_FALSE(game.m_minimized);
    game.ShowSkinWindow(FALSE);
    EXPECT_FALSE(sim::GetWindowState(game.m_hWnd).visible);
}
