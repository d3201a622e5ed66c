// The skinned windows of the built-in skin on the real back end: what the X
// server shows at known places of the screen (there is no compositor under
// Xvfb, so transparent pixels show black and opaque ones exactly).
#include <gtest/gtest.h>
#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "config/ClientConfig.h"
#include "framework/system/Resources.h"
#include "framework/core/Text.h"
#include "framework/gtk/CGtkNativeChild.h"
#include "framework/gtk/WebKitBrowserControl.h"
#include "skin/CImageEx.h"
#include "skin/CSkinButton.h"
#include "tests/gtk/GtkTestSupport.h"
#include "tests/gtk/support/TestHttpServer.h"
#include "windows/CGameWnd.h"
#include "windows/CHtmlWnd.h"
#include "windows/CSkinWnd.h"

using namespace orv::gtktest;

namespace {

constexpr DWORD kStyle = WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX;

class SkinWindowsGtk : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The configuration store prepares the machine when it loads; it
        // must not move this test program away.
        const char* home = std::getenv("HOME");
        ClientConfig::SetEnvironmentInputs({orv::Utf8ToWide(std::string(home ? home : "/tmp") + "/no-such-program"), {}});
        SystemParametersInfo(SPI_GETWORKAREA, 0, &m_work, 0);
    }
    void TearDown() override { ClientConfig::DestroyInstance(); }

    // Where a window of this size is centred on the work area.
    POINT Centred(int w, int h) const
    {
        return {m_work.left + (m_work.Width() - w) / 2, m_work.top + (m_work.Height() - h) / 2};
    }

    RECT m_work;
};

bool ViewLoaded(CIEView& view)
{
    auto* control = dynamic_cast<orv::CWebKitBrowserControl*>(view.GetBrowser());
    WebKitWebView* web = control ? control->GetWebView() : nullptr;
    return web && !webkit_web_view_is_loading(web);
}

// A skin image's pixel as the screen shows it without a compositor:
// premultiplied colour, alpha dropped (0x00RRGGBB).
std::uint32_t ShownPixel(const CImageEx& image, int x, int y)
{
    const unsigned char* p = image.GetBits() + y * image.GetPitch() + x * 4;
    return (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
}

bool InAny(const std::vector<RECT>& rects, POINT p)
{
    for (const RECT& r : rects)
        if (r.Contains(p)) return true;
    return false;
}

template <class Wnd>
std::vector<RECT> ButtonRects(Wnd& wnd)
{
    std::vector<RECT> rects;
    for (const auto& button : wnd.m_buttons) {
        RECT r;
        button->GetWindowRect(&r);
        wnd.ScreenToClient(&r);
        if (button->IsWindowVisible()) rects.push_back(r);
    }
    return rects;
}

std::string ShotDir()
{
    const char* dir = std::getenv("ORVESSA_SHOT_DIR");
    return dir ? dir : "";
}

} // namespace

TEST_F(SkinWindowsGtk, TheLoginWindowIsCentredWithItsPictureAndThePageOverItsArea)
{
    CTestHttpServer server;
    server.Add("/login/", R"(<!doctype html><html><head><meta charset="utf-8"><title>Đăng nhập</title></head>
<body style="margin:0;background:#1d6f5a;color:#fff;font:16px sans-serif"><p style="margin:24px">Đăng nhập</p></body></html>)");

    CImageEx background;
    ASSERT_TRUE(background.LoadFromResource(orv::FindResource("PNG", 348)));
    ASSERT_EQ(background.GetWidth(), 1222);

    const POINT at = Centred(1222, 780);
    const std::uint32_t root = ScreenPixel(at.x + 3, at.y + 3);
    CHtmlWnd login("MAINWND");
    ASSERT_TRUE(login.CreateWnd(GetDesktopWindow(), WS_EX_APPWINDOW, kStyle));
    ASSERT_NE(login.m_ieWnd, nullptr);
    login.m_ieWnd->m_view.Navigate(orv::Utf8ToWide(server.Url("/login/")));
    login.ShowSkinWindow(TRUE);

    const RECT expected{at.x, at.y, at.x + 1222, at.y + 780};
    ASSERT_TRUE(PumpUntil([&] { return NativeGeometry(login.m_hWnd) == expected; }))
        << NativeGeometry(login.m_hWnd).left << "," << NativeGeometry(login.m_hWnd).top;
    GtkWidget* widget = GTK_WIDGET(orv::gtk::GetGtkWindow(login.m_hWnd));
    EXPECT_EQ(gtk_widget_get_visual(widget), gdk_screen_get_rgba_visual(gdk_screen_get_default()));

    // The page's pop-up lies exactly over the "ie" area (432, 262), 680 x 370.
    const RECT page{at.x + 432, at.y + 262, at.x + 432 + 680, at.y + 262 + 370};
    ASSERT_TRUE(PumpUntil([&] { return NativeGeometry(login.m_ieWnd->m_hWnd) == page; }));
    ASSERT_TRUE(PumpUntil([&] { return ViewLoaded(login.m_ieWnd->m_view); }, 15000));
    ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(page.left + 5, page.bottom - 5) == 0x1d6f5au; }, 5000))
        << std::hex << ScreenPixel(page.left + 5, page.bottom - 5);
    EXPECT_EQ(ScreenPixel(page.left, page.top), 0x1d6f5au);
    EXPECT_EQ(ScreenPixel(page.right - 1, page.bottom - 1), 0x1d6f5au);
    // Just outside it, the window's own picture.
    EXPECT_EQ(ScreenPixel(page.left - 1, page.top + 100), ShownPixel(background, 431, 362));
    EXPECT_EQ(ScreenPixel(page.right, page.top + 100), ShownPixel(background, 432 + 680, 362));

    // The picture everywhere else: opaque pixels of the background that no
    // button covers show exactly, gold borders included.
    const std::vector<RECT> buttons = ButtonRects(login);
    int compared = 0, gold = 0, wrong = 0;
    for (int y = 0; y < 780; y += 7) {
        for (int x = 0; x < 1222; x += 7) {
            const unsigned char* p = background.GetBits() + y * background.GetPitch() + x * 4;
            if (p[3] != 255 || InAny(buttons, {x, y}) || RECT{432, 262, 1112, 632}.Contains({x, y})) continue;
            ++compared;
            if (p[2] > 170 && p[1] > 120 && p[0] < 120) ++gold;
            if (ScreenPixel(at.x + x, at.y + y) != ShownPixel(background, x, y)) ++wrong;
        }
    }
    EXPECT_GT(compared, 4000);
    EXPECT_GT(gold, 20) << "the sample must include the gold border";
    EXPECT_EQ(wrong, 0);
    // A transparent corner shows the root window through.
    EXPECT_EQ(ScreenPixel(at.x + 3, at.y + 3), root);

    // The buttons are there, in their normal images.
    CSkinButton* close = nullptr;
    ASSERT_TRUE(login.FindButton(L"close", &close));
    RECT r;
    close->GetWindowRect(&r);
    const CImageEx* closeImage = close->GetCurImage();
    ASSERT_NE(closeImage, nullptr);
    int matches = 0;
    for (int y = 0; y < closeImage->GetHeight(); ++y)
        for (int x = 0; x < closeImage->GetWidth(); ++x) {
            const unsigned char* p = closeImage->GetBits() + y * closeImage->GetPitch() + x * 4;
            if (p[3] == 255 && ScreenPixel(r.left + x, r.top + y) == ShownPixel(*closeImage, x, y)) ++matches;
        }
    EXPECT_GT(matches, 10);

    if (!ShotDir().empty()) SaveScreenshot(ShotDir() + "/login-window.png", at.x, at.y, 1222, 780);

    // Moving the window takes the page along.
    login.MoveWindow(at.x + 40, at.y + 20, 1222, 780, TRUE);
    const RECT moved{page.left + 40, page.top + 20, page.right + 40, page.bottom + 20};
    EXPECT_TRUE(PumpUntil([&] { return NativeGeometry(login.m_ieWnd->m_hWnd) == moved; }));

    login.ShowSkinWindow(FALSE);
    EXPECT_TRUE(PumpUntil([&] { return NativeGeometry(login.m_ieWnd->m_hWnd) == RECT{}; }));
}

TEST_F(SkinWindowsGtk, TheGameWindowIsSizedAndPaintedFromItsSkinAndStretches)
{
    CTestHttpServer server;
    server.Add("/user/play/game.html", R"(<!doctype html><html><head><title>Game</title></head>
<body style="margin:0;background:#204080"></body></html>)");

    CImageEx strip;
    ASSERT_TRUE(strip.LoadFromResource(orv::FindResource("PNG", 347)));

    CGameWnd game("GAMEWND");
    ASSERT_TRUE(game.CreateWnd(GetDesktopWindow(), WS_EX_APPWINDOW, kStyle));
    game.m_view.Navigate(orv::Utf8ToWide(server.Url("/user/play/game.html")));
    game.ShowSkinWindow(TRUE);

    const POINT at = Centred(1250, 690);
    const RECT expected{at.x, at.y, at.x + 1250, at.y + 690};
    ASSERT_TRUE(PumpUntil([&] { return NativeGeometry(game.m_hWnd) == expected; }));
    GtkWidget* widget = GTK_WIDGET(orv::gtk::GetGtkWindow(game.m_hWnd));
    EXPECT_NE(gtk_widget_get_visual(widget), gdk_screen_get_rgba_visual(gdk_screen_get_default()));
    gchar* title = nullptr;
    g_object_get(widget, "title", &title, nullptr);
    EXPECT_EQ(orv::Utf8ToWide(title ? title : ""), GetClientTitle());
    g_free(title);

    ASSERT_TRUE(PumpUntil([&] { return ViewLoaded(game.m_view); }, 15000));
    // Where the page has not drawn yet (a part just grown), the view shows
    // the skin's black, not the engine's white.
    auto* control = dynamic_cast<orv::CWebKitBrowserControl*>(game.m_view.GetBrowser());
    ASSERT_NE(control, nullptr);
    GdkRGBA viewBackground{1, 1, 1, 1};
    webkit_web_view_get_background_color(control->GetWebView(), &viewBackground);
    EXPECT_EQ(viewBackground.red + viewBackground.green + viewBackground.blue, 0.0);
    EXPECT_EQ(viewBackground.alpha, 1.0);
    // The page fills (2, 32)-(1248, 688).
    ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(at.x + 2, at.y + 32) == 0x204080u; }, 5000))
        << std::hex << ScreenPixel(at.x + 2, at.y + 32);
    EXPECT_EQ(ScreenPixel(at.x + 1247, at.y + 687), 0x204080u);
    // The black background shows in the 2-pixel margins.
    EXPECT_EQ(ScreenPixel(at.x + 1, at.y + 400), 0x000000u);
    EXPECT_EQ(ScreenPixel(at.x + 1248, at.y + 400), 0x000000u);
    EXPECT_EQ(ScreenPixel(at.x + 600, at.y + 688), 0x000000u);

    // The caption strip, wherever no button lies over it.
    auto stripMismatches = [&](POINT origin, int from, int count, int source) {
        const std::vector<RECT> buttons = ButtonRects(game);
        int bad = 0;
        for (int y = 0; y < 32; y += 3)
            for (int i = 0; i < count; ++i) {
                const int x = from + i;
                if (InAny(buttons, {x, y})) continue;
                if (ScreenPixel(origin.x + x, origin.y + y) != ShownPixel(strip, source + i, y)) ++bad;
            }
        return bad;
    };
    EXPECT_EQ(stripMismatches(at, 0, 1250, 0), 0);

    if (!ShotDir().empty()) SaveScreenshot(ShotDir() + "/game-window.png", at.x, at.y, 1250, 690);

    // Maximised on the work area: the strip is a nine-grid, the page stretches.
    game.m_maximized = TRUE;
    game.ApplyMaximized();
    ASSERT_TRUE(PumpUntil([&] { return NativeGeometry(game.m_hWnd) == m_work; }));
    const int right = m_work.Width();
    ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(m_work.left + right - 3, m_work.bottom - 3) == 0x204080u; }, 5000));
    EXPECT_EQ(ScreenPixel(m_work.left + 2, m_work.top + 32), 0x204080u);
    EXPECT_EQ(ScreenPixel(m_work.left + right - 2, m_work.top + 400), 0x000000u);
    const POINT corner{m_work.left, m_work.top};
    EXPECT_EQ(stripMismatches(corner, 0, 120, 0), 0);
    EXPECT_EQ(stripMismatches(corner, right - 10, 10, 1240), 0);

    CSkinButton* restore = nullptr;
    ASSERT_TRUE(game.FindButton(L"restore", &restore));
    EXPECT_TRUE(restore->IsWindowVisible());
}

namespace {

// On a screen at scale 2 (run with GDK_SCALE=2 on a screen of twice the size
// each way, as its own test): the X server shows the windows' art at device
// resolution, from the double-resolution images, not a doubled copy of the
// scale-1 picture.
class SkinWindowsGtkScale2 : public SkinWindowsGtk {
protected:
    void SetUp() override
    {
        SkinWindowsGtk::SetUp();
        ASSERT_EQ(gdk_window_get_scale_factor(gdk_get_default_root_window()), 2) << "run with GDK_SCALE=2";
    }
};

// A grab of a screen area given in units, at device pixels (0x00RRGGBB).
class CDeviceShot {
public:
    CDeviceShot(int x, int y, int w, int h)
    {
        m_pixbuf = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, w, h);
    }
    ~CDeviceShot()
    {
        if (m_pixbuf) g_object_unref(m_pixbuf);
    }
    CDeviceShot(const CDeviceShot&) = delete;
    CDeviceShot& operator=(const CDeviceShot&) = delete;

    int Width() const { return m_pixbuf ? gdk_pixbuf_get_width(m_pixbuf) : 0; }
    int Height() const { return m_pixbuf ? gdk_pixbuf_get_height(m_pixbuf) : 0; }
    std::uint32_t At(int x, int y) const
    {
        if (!m_pixbuf || x < 0 || y < 0 || x >= Width() || y >= Height()) return 0xFFFFFFFFu;
        const guchar* p = gdk_pixbuf_read_pixels(m_pixbuf) + y * gdk_pixbuf_get_rowstride(m_pixbuf) +
                          x * gdk_pixbuf_get_n_channels(m_pixbuf);
        return (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
    }
    bool Save(const std::string& path) const
    {
        return m_pixbuf && gdk_pixbuf_save(m_pixbuf, path.c_str(), "png", nullptr, nullptr);
    }

private:
    GdkPixbuf* m_pixbuf { nullptr };
};

bool Opaque(const CImageEx& image, int x, int y) { return image.GetBits()[y * image.GetPitch() + x * 4 + 3] == 255; }

bool LoadSkinPng(CImageEx& image, const char* type, int id)
{
    return image.LoadFromResource(orv::FindResource(type, id));
}

// How a device-pixel shot that starts where the art does compares with the
// double-resolution art and with the scale-1 art doubled by nearest
// neighbour, in the area (x0, y0, w, h) and at the points `use` accepts
// (all in units).
struct ArtComparison {
    int compared = 0;
    int unlikeTwin = 0;     // differ from the @2x art
    int unlikeDoubled = 0;  // differ from the doubled scale-1 art
};

template <class Use>
ArtComparison CompareArt(const CDeviceShot& shot, const CImageEx& art1x, const CImageEx& art2x, int x0, int y0,
                         int w, int h, int step, Use use)
{
    ArtComparison c;
    for (int y = 2 * y0; y < 2 * (y0 + h); y += step)
        for (int x = 2 * x0; x < 2 * (x0 + w); x += step) {
            if (!use(x / 2, y / 2) || !Opaque(art2x, x, y) || !Opaque(art1x, x / 2, y / 2)) continue;
            ++c.compared;
            const std::uint32_t shown = shot.At(x, y);
            if (shown != ShownPixel(art2x, x, y)) ++c.unlikeTwin;
            if (shown != ShownPixel(art1x, x / 2, y / 2)) ++c.unlikeDoubled;
        }
    return c;
}

} // namespace

TEST_F(SkinWindowsGtkScale2, TheLoginWindowShowsItsDoubleResolutionArtAtDevicePixels)
{
    CTestHttpServer server;
    server.Add("/login/", R"(<!doctype html><html><head><meta charset="utf-8"><title>Đăng nhập</title></head>
<body style="margin:0;background:#1d6f5a;color:#fff;font:16px sans-serif"><p style="margin:24px">Đăng nhập</p></body></html>)");
    CImageEx art1x, art2x;
    ASSERT_TRUE(LoadSkinPng(art1x, "PNG", 348));
    ASSERT_TRUE(LoadSkinPng(art2x, "PNG@2x", 348));
    ASSERT_EQ(art2x.GetWidth(), 2 * 1222);

    CHtmlWnd login("MAINWND");
    ASSERT_TRUE(login.CreateWnd(GetDesktopWindow(), WS_EX_APPWINDOW, kStyle));
    login.m_ieWnd->m_view.Navigate(orv::Utf8ToWide(server.Url("/login/")));
    login.ShowSkinWindow(TRUE);

    // Placed and sized in units, as at scale 1.
    const POINT at = Centred(1222, 780);
    const RECT expected{at.x, at.y, at.x + 1222, at.y + 780};
    ASSERT_TRUE(PumpUntil([&] { return NativeGeometry(login.m_hWnd) == expected; }));
    const RECT page{at.x + 432, at.y + 262, at.x + 432 + 680, at.y + 262 + 370};
    ASSERT_TRUE(PumpUntil([&] { return NativeGeometry(login.m_ieWnd->m_hWnd) == page; }));
    ASSERT_TRUE(PumpUntil([&] { return ViewLoaded(login.m_ieWnd->m_view); }, 15000));
    ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(page.left + 5, page.bottom - 5) == 0x1d6f5au; }, 5000));
    PumpFor(200);

    const CDeviceShot shot(at.x, at.y, 1222, 780);
    ASSERT_EQ(shot.Width(), 2 * 1222) << "the grab is not at device pixels";
    ASSERT_EQ(shot.Height(), 2 * 780);
    const std::vector<RECT> buttons = ButtonRects(login);
    const RECT pageArea{432, 262, 1112, 632};
    const ArtComparison all = CompareArt(shot, art1x, art2x, 0, 0, 1222, 780, 5, [&](int x, int y) {
        return !InAny(buttons, {x, y}) && !pageArea.Contains({x, y});
    });
    EXPECT_GT(all.compared, 30000);
    EXPECT_EQ(all.unlikeTwin, 0);
    // The doubled scale-1 picture differs where the art has edges: the gold
    // frame around the page area is one such band.
    const ArtComparison frame = CompareArt(shot, art1x, art2x, 420, 250, 704, 12, 1, [](int, int) { return true; });
    EXPECT_EQ(frame.unlikeTwin, 0);
    EXPECT_GT(frame.unlikeDoubled, frame.compared / 10) << frame.compared;

    // A button's art too: the close button in its normal image.
    CSkinButton* close = nullptr;
    ASSERT_TRUE(login.FindButton(L"close", &close));
    RECT r;
    close->GetWindowRect(&r);
    login.ScreenToClient(&r);
    CImageEx close1x, close2x;
    ASSERT_TRUE(LoadSkinPng(close1x, "PNG", 311));
    ASSERT_TRUE(LoadSkinPng(close2x, "PNG@2x", 311));
    const CDeviceShot button(at.x + r.left, at.y + r.top, r.Width(), r.Height());
    const ArtComparison b = CompareArt(button, close1x, close2x, 0, 0, r.Width(), r.Height(), 1, [](int, int) { return true; });
    EXPECT_GT(b.compared, 500);
    EXPECT_EQ(b.unlikeTwin, 0);
    EXPECT_GT(b.unlikeDoubled, b.compared / 10);

    if (!ShotDir().empty()) shot.Save(ShotDir() + "/login-window@2x.png");
    login.ShowSkinWindow(FALSE);
}

TEST_F(SkinWindowsGtkScale2, TheGameWindowsCaptionStripIsItsDoubleResolutionArt)
{
    CTestHttpServer server;
    server.Add("/user/play/game.html", R"(<!doctype html><html><head><title>Game</title></head>
<body style="margin:0;background:#204080;color:#fff;font:20px sans-serif"><p style="margin:24px">Trò chơi</p></body></html>)");
    CImageEx strip1x, strip2x;
    ASSERT_TRUE(LoadSkinPng(strip1x, "PNG", 347));
    ASSERT_TRUE(LoadSkinPng(strip2x, "PNG@2x", 347));

    CGameWnd game("GAMEWND");
    ASSERT_TRUE(game.CreateWnd(GetDesktopWindow(), WS_EX_APPWINDOW, kStyle));
    game.m_view.Navigate(orv::Utf8ToWide(server.Url("/user/play/game.html")));
    game.ShowSkinWindow(TRUE);

    const POINT at = Centred(1250, 690);
    const RECT expected{at.x, at.y, at.x + 1250, at.y + 690};
    ASSERT_TRUE(PumpUntil([&] { return NativeGeometry(game.m_hWnd) == expected; }));
    ASSERT_TRUE(PumpUntil([&] { return ViewLoaded(game.m_view); }, 15000));
    ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(at.x + 2, at.y + 32) == 0x204080u; }, 5000));
    PumpFor(200);

    const CDeviceShot shot(at.x, at.y, 1250, 690);
    ASSERT_EQ(shot.Width(), 2 * 1250);
    const std::vector<RECT> buttons = ButtonRects(game);
    const ArtComparison c =
        CompareArt(shot, strip1x, strip2x, 0, 0, 1250, 32, 1, [&](int x, int y) { return !InAny(buttons, {x, y}); });
    EXPECT_GT(c.compared, 40000);
    EXPECT_EQ(c.unlikeTwin, 0);
    EXPECT_GT(c.unlikeDoubled, c.compared / 50);
    // The black margins are two units: four device pixels.
    EXPECT_EQ(shot.At(0, 800), 0x000000u);
    EXPECT_EQ(shot.At(3, 800), 0x000000u);
    EXPECT_EQ(shot.At(4, 800), 0x204080u);

    if (!ShotDir().empty()) shot.Save(ShotDir() + "/game-window@2x.png");
}

namespace {

// Counts the paints the framework sends it.
class CCountingLogin : public CSkinWnd {
public:
    CCountingLogin() : CSkinWnd("MAINWND") {}
    void OnSkinButton(const SkinButtonDesc&) override {}
    void OnCloseRequest() override {}
    int m_paints { 0 };

protected:
    void OnPaint() override
    {
        ++m_paints;
        CSkinWnd::OnPaint();
    }
};

} // namespace

TEST_F(SkinWindowsGtk, AChangeOfTheWindowsScaleFactorPaintsItAgain)
{
    CCountingLogin login;
    ASSERT_TRUE(login.CreateWnd(GetDesktopWindow(), WS_EX_APPWINDOW, kStyle));
    login.ShowSkinWindow(TRUE);
    const POINT at = Centred(1222, 780);
    ASSERT_TRUE(PumpUntil([&] { return NativeGeometry(login.m_hWnd) == RECT{at.x, at.y, at.x + 1222, at.y + 780}; }));
    PumpFor(300);
    const int before = login.m_paints;
    // What GTK says when the window goes to a monitor of another scale.
    g_object_notify(G_OBJECT(orv::gtk::GetGtkWindow(login.m_hWnd)), "scale-factor");
    EXPECT_TRUE(PumpUntil([&] { return login.m_paints > before; }));
}
