// What a skinned window draws again when one thing in it changes: only that
// thing's rectangle is composed and handed to the desktop, and the picture
// the desktop then shows is the one a whole paint would have made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/Text.h"
#include "skin/CSkinButton.h"
#include "tests/framework/draw/PngFixture.h"
#include "tests/windows/SkinWindowFixture.h"
#include "windows/CGameWnd.h"
#include "windows/CSkinWnd.h"

using namespace skintest;

namespace {

constexpr DWORD kStyle = WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr UINT WM_GS_NAME = 0x046A;
constexpr UINT WM_NEW_MSG = 0x046B;

// Art with gradients and soft alpha, so that a part composed over the wrong
// pixels, or cut short, shows in the picture.
void RegisterArt(int id, int width, int height, int seed, std::uint8_t alpha)
{
    orv::RegisterResource("PNG", id, testpng::MakeBgra(width, height, [=](int x, int y) {
        const auto a = std::uint8_t(x % 7 == 0 ? alpha / 2 : alpha);
        return testpng::Bgra{std::uint8_t(seed * 40 + x * 5), std::uint8_t(y * 9 + seed), std::uint8_t((x + y) * 3), a};
    }));
}

void RegisterSkinArt()
{
    RegisterArt(1100, 64, 40, 0, 255);   // caption band, stretched across
    RegisterArt(1101, 48, 26, 1, 220);   // vip: normal, hot, pressed
    RegisterArt(1102, 48, 26, 2, 220);
    RegisterArt(1103, 48, 26, 3, 220);
    RegisterArt(1104, 48, 26, 4, 160);   // vip flashing
    RegisterArt(1105, 48, 26, 4, 160);
    RegisterArt(1106, 48, 26, 4, 160);
    RegisterArt(1107, 40, 24, 5, 255);   // pay: its hot image is larger
    RegisterArt(1108, 46, 30, 6, 200);
    RegisterArt(1109, 40, 24, 7, 255);
    RegisterArt(1120, 60, 26, 9, 255);   // kf: no hot or pressed image
}

constexpr const char* kButtons =
    R"(<BTN name="vip" stand="1101" flash="1104" left="120" top="4" align="TopRight" font="f" color="241,230,200" hotcolor="255,255,255" title="VIP"/>
       <BTN name="pay" stand="1107" left="50" top="4" align="TopRight"/>
       <BTN name="kf" stand="1120" left="220" top="4" align="TopRight" font="f" color="100,100,100" hotcolor="255,255,0" title="Hỗ trợ"/>)";

std::vector<std::uint32_t> Shown(HWND hwnd)
{
    const sim::WindowState state = sim::GetWindowState(hwnd);
    std::vector<std::uint32_t> pixels;
    pixels.reserve(std::size_t(state.presentedWidth) * std::size_t(state.presentedHeight));
    for (int y = 0; y < state.presentedHeight; ++y)
        for (int x = 0; x < state.presentedWidth; ++x) pixels.push_back(sim::GetPresentedPixel(hwnd, x, y));
    return pixels;
}

RECT InOwner(const CWnd& owner, const CWnd& child)
{
    RECT r;
    child.GetWindowRect(&r);
    owner.ScreenToClient(&r);
    return r;
}

POINT Centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

class CLoginPainter : public CSkinWnd {
public:
    CLoginPainter() : CSkinWnd("L") {}
    void OnSkinButton(const SkinButtonDesc&) override {}
    void OnCloseRequest() override {}
};

// A window under test and its buttons by name.
struct Scene {
    CWnd& wnd;
    std::function<CSkinButton&(const wchar_t* name)> button;
};

// What leads up to a change, the change, and whether it must draw all of
// the window again rather than the button's painted area before and after.
struct RepaintCase {
    const char* name;
    const wchar_t* button;
    std::function<void(Scene& scene)> setUp;
    std::function<void(Scene& scene)> change;
    bool whole = false;
};

void Hover(Scene& scene, const wchar_t* name)
{
    const POINT at = Centre(InOwner(scene.wnd, scene.button(name)));
    sim::MouseMove(scene.wnd.m_hWnd, at.x, at.y);
    sim::AdvanceTime(5);
}

// The page's message on the game window; the same flash started by hand elsewhere.
void StartFlash(Scene& s)
{
    if (dynamic_cast<CGameWnd*>(&s.wnd)) {
        s.wnd.SendMessage(WM_NEW_MSG);
        return;
    }
    CSkinButton& vip = s.button(L"vip");
    vip.m_flashing = TRUE;
    vip.SetTimer(kFlashTimerId, kFlashPeriodMs, nullptr);
}

void SetCaption(Scene& s, const wchar_t* text)
{
    if (dynamic_cast<CGameWnd*>(&s.wnd)) s.wnd.SendMessage(WM_GS_NAME, 0, reinterpret_cast<LPARAM>(text));
    else s.button(L"vip").SetText(text);
}

const std::vector<RepaintCase>& Cases()
{
    auto nothing = [](Scene&) {};
    auto hoverPay = [](Scene& s) { Hover(s, L"pay"); };
    auto tick = [](Scene&) { sim::AdvanceTime(kFlashPeriodMs); };
    static const std::vector<RepaintCase> cases = {
        {"flash tick to the flashing images", L"vip", [](Scene& s) { StartFlash(s); }, tick},
        {"flash tick back to the normal images", L"vip",
         [](Scene& s) {
             StartFlash(s);
             sim::AdvanceTime(kFlashPeriodMs);
         },
         tick},
        {"hover in, to a larger hot image", L"pay", nothing, hoverPay},
        {"hover out", L"pay", hoverPay, [](Scene& s) { sim::MouseMove(s.wnd.m_hWnd, 200, 150); }},
        {"press", L"pay", hoverPay,
         [](Scene& s) {
             const POINT at = Centre(InOwner(s.wnd, s.button(L"pay")));
             sim::LButtonDown(s.wnd.m_hWnd, at.x, at.y);
         }},
        {"hover onto a button without a hot image: the caption's hot colour", L"kf", nothing,
         [](Scene& s) { Hover(s, L"kf"); }},
        {"caption text", L"vip", nothing, [](Scene& s) { SetCaption(s, L"Kiếm Khách"); }},
        {"resize", nullptr, nothing, [](Scene& s) { s.wnd.MoveWindow(0, 0, 520, 330, TRUE); }, true},
    };
    return cases;
}

RECT Bounds(const RECT& a, const RECT& b)
{
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

class SkinRepaintTest : public SkinWindowTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        SkinWindowTest::SetUp();
        sim::SetWorkArea({0, 0, 1920, 1040});
        sim::SetScreenScale(GetParam());
        RegisterSkinArt();
    }

    template <class Wnd>
    static void ShowAndCheck(Wnd& wnd, const RepaintCase& c)
    {
        ASSERT_TRUE(wnd.CreateWnd(GetDesktopWindow(), WS_EX_APPWINDOW, kStyle));
        wnd.ShowSkinWindow(TRUE);
        sim::RunPending();
        for (const wchar_t* name : {L"vip", L"pay", L"kf"}) ASSERT_TRUE(wnd.FindButton(name, nullptr));
        Scene scene{wnd, [&wnd](const wchar_t* name) -> CSkinButton& {
                        CSkinButton* button = nullptr;
                        wnd.FindButton(name, &button);
                        return *button;
                    }};
        Check(scene, c);
    }

    // The change presents exactly what it changed (the button's painted
    // area before and after, or all of the window), and what the desktop
    // then shows is what a whole paint of the same state shows.
    static void Check(Scene& scene, const RepaintCase& c)
    {
        SCOPED_TRACE(c.name);
        CWnd& wnd = scene.wnd;
        c.setUp(scene);
        sim::RunPending();
        const RECT before = c.button ? scene.button(c.button).PaintedRect() : RECT{};
        const std::size_t presents = sim::GetWindowState(wnd.m_hWnd).presentedAreas.size();
        c.change(scene);
        sim::RunPending();
        RECT client;
        wnd.GetClientRect(&client);
        const RECT expected = c.whole ? client : Bounds(before, scene.button(c.button).PaintedRect());
        const sim::WindowState state = sim::GetWindowState(wnd.m_hWnd);
        ASSERT_EQ(state.presentedAreas.size(), presents + 1);
        EXPECT_EQ(state.presentedAreas.back(), expected);
        EXPECT_EQ(state.presentedWidth, client.Width() * GetParam());
        const std::vector<std::uint32_t> shown = Shown(wnd.m_hWnd);

        wnd.Invalidate(FALSE);
        sim::RunPending();
        ASSERT_EQ(sim::GetWindowState(wnd.m_hWnd).presentedAreas.back(), client);
        const std::vector<std::uint32_t> whole = Shown(wnd.m_hWnd);
        ASSERT_EQ(whole.size(), shown.size());
        const auto differ = std::mismatch(whole.begin(), whole.end(), shown.begin());
        if (differ.first != whole.end()) {
            const auto at = int(differ.first - whole.begin());
            const int w = sim::GetWindowState(wnd.m_hWnd).presentedWidth;
            ADD_FAILURE() << "the picture differs from a whole paint first at device pixel (" << at % w << ", " << at / w
                          << ")";
        }
    }
};

} // namespace

TEST_P(SkinRepaintTest, TheGameWindowDrawsAgainOnlyWhatChanged)
{
    for (const RepaintCase& c : Cases()) {
        // With a caption title: it is drawn with the images, under the buttons.
        UseSkin(std::string(R"(<G width="400" height="300" titleHeight="40" border="2" bgcolor="10,20,30" color="235,235,235"
                                  logo="1" title="Orvessa" font="f">
                                 <IMG name="top" stand="1100" left="0" top="0" strech="1"/>)") +
                kButtons + "</G>");
        CGameWnd game("G");
        ShowAndCheck(game, c);
    }
}

TEST_P(SkinRepaintTest, TheLayeredWindowDrawsAgainOnlyWhatChanged)
{
    for (const RepaintCase& c : Cases()) {
        RegisterArt(1110, 300, 200, 8, 200);
        UseSkin(std::string(R"(<L width="300" height="200"><IMG name="bg" stand="1110" left="0" top="0"/>)") + kButtons +
                "</L>");
        CLoginPainter login;
        ShowAndCheck(login, c);
    }
}

TEST_P(SkinRepaintTest, AWindowShownAgainAfterItsBuffersWentIsPaintedWhole)
{
    UseSkin(std::string(R"(<G width="400" height="300" titleHeight="40"><IMG name="top" stand="1100" left="0" top="0" strech="1"/>)") +
            kButtons + "</G>");
    CGameWnd game("G");
    ASSERT_TRUE(game.CreateWnd(GetDesktopWindow(), WS_EX_APPWINDOW, kStyle));
    game.ShowSkinWindow(TRUE);
    sim::RunPending();
    CSkinButton* vip = nullptr;
    ASSERT_TRUE(game.FindButton(L"vip", &vip));
    // Hidden, the window gives its back buffer back; a change meanwhile
    // cannot be drawn into a buffer that is gone.
    game.ShowSkinWindow(FALSE);
    vip->SetText(L"Mới");
    game.ShowSkinWindow(TRUE);
    sim::RunPending();
    const sim::WindowState state = sim::GetWindowState(game.m_hWnd);
    EXPECT_EQ(state.presentedAreas.back(), (RECT{0, 0, 400, 300}));
    const std::vector<std::uint32_t> shown = Shown(game.m_hWnd);
    game.Invalidate(FALSE);
    sim::RunPending();
    EXPECT_TRUE(Shown(game.m_hWnd) == shown);
}

INSTANTIATE_TEST_SUITE_P(Scales, SkinRepaintTest, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) { return "Scale" + std::to_string(info.param); });
