// The skinned windows on a screen at scale 2: pictures composed at device
// pixels from the double-resolution images, geometry and input in skin units.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "framework/system/Resources.h"
#include "skin/CImageEx.h"
#include "skin/CSkinButton.h"
#include "tests/windows/SkinWindowFixture.h"
#include "windows/CSkinWnd.h"
#include "windows/CSkinWnd2.h"

using namespace skintest;

namespace {

constexpr DWORD kStyle = WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX;

class CLayered : public CSkinWnd {
public:
    using CSkinWnd::CSkinWnd;
    std::vector<CString> m_clicked;
    void OnSkinButton(const SkinButtonDesc& desc) override { m_clicked.push_back(desc.name); }
    void OnCloseRequest() override {}
    BOOL Create() { return CreateWnd(GetDesktopWindow(), WS_EX_APPWINDOW, kStyle); }
};

class CBuffered : public CSkinWnd2 {
public:
    using CSkinWnd2::CSkinWnd2;
    BOOL Create() { return CreateWnd(GetDesktopWindow(), WS_EX_APPWINDOW, kStyle); }
};

class SkinScaleTest : public SkinWindowTest {};

// Creates and shows the window and runs its paints; null when it cannot be made.
template <class Wnd>
HWND Shown(Wnd& wnd)
{
    if (!wnd.Create()) return nullptr;
    wnd.ShowSkinWindow(TRUE);
    sim::RunPending();
    return wnd.m_hWnd;
}

constexpr std::uint32_t kWhite = Argb(255, 255, 255, 255);

// An opaque PNG whose pixels come from `rgb(x, y)` (0xRRGGBB).
std::vector<unsigned char> OpaquePng(int width, int height, const std::function<std::uint32_t(int, int)>& rgb)
{
    return testpng::MakeBgra(width, height, [&](int x, int y) {
        const std::uint32_t c = rgb(x, y);
        return testpng::Bgra{std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(c >> 16), 255};
    });
}

// A nine-grid image of `side` pixels a side with margins of `margin`:
// corners red, edges green, centre blue, and with `frame` a white outermost
// ring of one pixel (the detail only the double-resolution copy has).
std::vector<unsigned char> NineGridPng(int side, int margin, bool frame)
{
    return OpaquePng(side, side, [=](int x, int y) -> std::uint32_t {
        if (frame && (x == 0 || y == 0 || x == side - 1 || y == side - 1)) return 0xFFFFFF;
        const bool edgeX = x < margin || x >= side - margin;
        const bool edgeY = y < margin || y >= side - margin;
        if (edgeX && edgeY) return 0xFF0000;
        if (edgeX || edgeY) return 0x00FF00;
        return 0x0000FF;
    });
}

// Whether the picture at scale 2 is a nearest-neighbour doubling in this
// device-pixel rectangle: every aligned 2 x 2 block of one pixel.
bool DoubledIn(HWND h, int x0, int y0, int x1, int y1)
{
    for (int y = y0 & ~1; y < y1; y += 2)
        for (int x = x0 & ~1; x < x1; x += 2) {
            const std::uint32_t p = sim::GetPresentedPixel(h, x, y);
            if (sim::GetPresentedPixel(h, x + 1, y) != p || sim::GetPresentedPixel(h, x, y + 1) != p ||
                sim::GetPresentedPixel(h, x + 1, y + 1) != p)
                return false;
        }
    return true;
}

} // namespace

TEST_F(SkinScaleTest, TheLoginWindowComposesAtDevicePixelsWhileItsGeometryAndButtonsStayInSkinUnits)
{
    sim::SetScreenScale(2);
    CLayered login("MAINWND");
    const HWND h = Shown(login);
    ASSERT_NE(h, nullptr);
    const sim::WindowState state = sim::GetWindowState(h);
    EXPECT_EQ(state.rect.Width(), 1222);
    EXPECT_EQ(state.rect.Height(), 780);
    EXPECT_EQ(login.m_width, 1222);
    EXPECT_EQ(state.presentedWidth, 2 * 1222);
    EXPECT_EQ(state.presentedHeight, 2 * 780);
    EXPECT_EQ(state.presentedScale, 2);

    // The close button is as big as its image in skin units and answers there.
    CSkinButton* close = nullptr;
    ASSERT_TRUE(login.FindButton(L"close", &close));
    RECT r;
    close->GetWindowRect(&r);
    login.ScreenToClient(&r);
    EXPECT_EQ(r.Width(), close->GetCurImage()->GetWidth());
    EXPECT_EQ(r.Height(), close->GetCurImage()->GetHeight());
    sim::Click(h, r.right + 1, r.top + r.Height() / 2);
    EXPECT_TRUE(login.m_clicked.empty());
    sim::Click(h, r.left + r.Width() / 2, r.top + r.Height() / 2);
    ASSERT_EQ(login.m_clicked.size(), 1u);
    EXPECT_EQ(login.m_clicked[0], L"close");

    // The background's pixels are its double-resolution image's, one for one.
    CImageEx art;
    const orv::ResourceBytes twin = orv::FindResource("PNG@2x", 348);
    ASSERT_NE(twin.data, nullptr);
    ASSERT_TRUE(art.LoadFromResource(twin));
    ASSERT_EQ(art.GetWidth(), 2 * 1222);
    int bad = 0;
    for (int y = 0; y < art.GetHeight(); y += 7)
        for (int x = 0; x < art.GetWidth(); x += 5) {
            bool underButton = false;
            for (const auto& button : login.m_buttons) {
                RECT b;
                button->GetWindowRect(&b);
                login.ScreenToClient(&b);
                underButton = underButton || (button->IsWindowVisible() && b.Contains({x / 2, y / 2}));
            }
            if (underButton) continue;
            const unsigned char* p = art.GetBits() + y * art.GetPitch() + x * 4;
            if (Pixel(h, x, y) != Argb(p[3], p[2], p[1], p[0])) ++bad;
        }
    EXPECT_EQ(bad, 0);
    // And the button's own art is not a doubled copy of its scale-1 image.
    EXPECT_FALSE(DoubledIn(h, 2 * r.left, 2 * r.top, 2 * r.right, 2 * r.bottom));
}

TEST_F(SkinScaleTest, ATwinOfTheRightSizeIsDrawnPixelForPixelAndAnyOtherIsIgnored)
{
    // 1x: red. Twins: a one-pixel checker of green and blue, and one a pixel too wide.
    RegisterSolidPng(900, 10, 10, 0xFF0000);
    orv::RegisterResource("PNG@2x", 900,
                          OpaquePng(20, 20, [](int x, int y) { return (x + y) % 2 ? 0x00FF00u : 0x0000FFu; }));
    RegisterSolidPng(901, 10, 10, 0xFF0000);
    orv::RegisterResource("PNG@2x", 901, OpaquePng(21, 20, [](int, int) { return 0x00FF00u; }));
    UseSkin(R"(<W width="40" height="20"><IMG name="a" stand="900"/><IMG name="b" stand="901" left="20"/></W>)");

    sim::SetScreenScale(2);
    CLayered wnd("W");
    const HWND h = Shown(wnd);
    ASSERT_NE(h, nullptr);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(Pixel(h, x, y), (x + y) % 2 ? kGreen : kBlue) << x << "," << y;
    // The image without a usable twin is its own, stretched to twice its size.
    for (int y = 0; y < 20; ++y)
        for (int x = 40; x < 60; ++x) ASSERT_EQ(Pixel(h, x, y), kRed) << x << "," << y;
    // Nothing was drawn beyond the second image's ten units.
    EXPECT_EQ(Pixel(h, 60, 0), 0u);
    EXPECT_EQ(Pixel(h, 79, 19), 0u);
}

TEST_F(SkinScaleTest, ANineGridAtScale2KeepsItsMarginsInSkinUnitsAndTakesTheFinerArt)
{
    // 1x: 10 x 10 with margins of 3; 2x: 20 x 20 with margins of 6 and a frame.
    orv::RegisterResource("PNG", 902, NineGridPng(10, 3, false));
    orv::RegisterResource("PNG@2x", 902, NineGridPng(20, 6, true));
    UseSkin(R"(<G width="100" height="60" bgcolor="0,0,0"><IMG name="n" stand="902" strech="3" rect="3,3,3,3"/></G>)");

    struct Expect {
        int x, y;
        std::uint32_t pixel;
    };
    auto paint = [](int scale, const std::vector<Expect>& expected) {
        sim::Reset();
        sim::SetScreenScale(scale);
        CBuffered wnd("G");
        const HWND h = Shown(wnd);
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(sim::GetWindowState(h).presentedWidth, 100 * scale);
        ASSERT_EQ(sim::GetWindowState(h).presentedHeight, 60 * scale);
        for (const Expect& e : expected) EXPECT_EQ(Pixel(h, e.x, e.y), e.pixel) << scale << ": " << e.x << "," << e.y;
        if (scale == 2) {
            EXPECT_FALSE(DoubledIn(h, 0, 0, 6, 6));
        }
    };
    // The whole window: corners of 3, edges, centre.
    paint(1, {{0, 0, kRed}, {2, 2, kRed}, {3, 1, kGreen}, {50, 30, kBlue}, {99, 59, kRed}});
    paint(2, {
                 // The twin's frame, which no doubling of the scale-1 corner has.
                 {0, 0, kWhite},
                 {199, 119, kWhite},
                 {1, 1, kRed},
                 // Corners are three units: six device pixels, then the edges begin.
                 {5, 5, kRed},
                 {6, 3, kGreen},
                 {3, 6, kGreen},
                 {193, 116, kGreen},
                 {194, 114, kRed},
                 {100, 60, kBlue},
             });
}

TEST_F(SkinScaleTest, AWindowThatChangesScaleComposesAgainAtTheNewOne)
{
    RegisterSolidPng(903, 10, 10, 0xFF0000);
    orv::RegisterResource("PNG@2x", 903,
                          OpaquePng(20, 20, [](int x, int) { return x % 2 ? 0x00FF00u : 0x0000FFu; }));
    UseSkin(R"(<W width="10" height="10"><IMG name="a" stand="903"/></W>)");
    CLayered wnd("W");
    const HWND h = Shown(wnd);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(sim::GetWindowState(h).presentedWidth, 10);
    EXPECT_EQ(Pixel(h, 1, 0), kRed);

    // Onto a monitor at scale 2 ...
    sim::SetWindowScale(h, 2);
    sim::WindowState state = sim::GetWindowState(h);
    EXPECT_EQ(state.presentedWidth, 20);
    EXPECT_EQ(state.presentedScale, 2);
    EXPECT_EQ(Pixel(h, 0, 0), kBlue);
    EXPECT_EQ(Pixel(h, 1, 0), kGreen);
    EXPECT_EQ(state.rect.Width(), 10);

    // ... and back: the picture of before.
    sim::SetWindowScale(h, 1);
    state = sim::GetWindowState(h);
    EXPECT_EQ(state.presentedWidth, 10);
    EXPECT_EQ(state.presentedScale, 1);
    EXPECT_EQ(Pixel(h, 1, 0), kRed);
}

TEST_F(SkinScaleTest, TextIsDrawnAtDeviceResolution)
{
    RegisterSolidPng(904, 200, 40, 0x000000);
    UseSkin(R"(<W width="200" height="40"><IMG name="bg" stand="904"/>
                 <TEXT name="t" title="Đăng nhập" font="f" color="255,255,255" left="4" top="4" width="190" height="30"/></W>)");
    sim::SetScreenScale(2);
    CLayered wnd("W");
    const HWND h = Shown(wnd);
    ASSERT_NE(h, nullptr);
    // Some ink landed in the box, and not in 2 x 2 blocks.
    bool ink = false;
    for (int y = 8; y < 68 && !ink; ++y)
        for (int x = 8; x < 388 && !ink; ++x) ink = Pixel(h, x, y) != Argb(255, 0, 0, 0);
    EXPECT_TRUE(ink);
    EXPECT_FALSE(DoubledIn(h, 8, 8, 388, 68));
}
