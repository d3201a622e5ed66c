// What the real window draws when one button of its skin changes: GTK's
// draws of the window are clipped to that button, never the whole window.
#include <gtest/gtest.h>
#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "config/ClientConfig.h"
#include "framework/core/Text.h"
#include "framework/gtk/CGtkNativeChild.h"
#include "framework/system/Resources.h"
#include "skin/CSkinButton.h"
#include "skin/SkinManager.h"
#include "tests/gtk/GtkTestSupport.h"
#include "windows/CGameWnd.h"

using namespace orv::gtktest;

namespace {

constexpr DWORD kStyle = WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr UINT WM_GS_NAME = 0x046A;
constexpr UINT WM_NEW_MSG = 0x046B;
constexpr int kTitleHeight = 32;

// The built-in art: the caption strip, and a button that flashes between two images.
constexpr const char* kSkin = R"(<?xml version="1.0" encoding="utf-8"?>
<CLIENTSKIN version="1">
<FONT name="f" size="12" style="1" family="sans-serif"/>
<G width="900" height="500" titleHeight="32" bgcolor="0,0,0" color="235,235,235" border="2">
  <IMG name="top" stand="347" left="0" top="0" strech="1" rect="120,1,10,1"/>
  <RECT name="ie" left="2" top="32" width="896" height="466" strech="3"/>
  <BTN name="vip" left="300" top="2" stand="343" flash="337" align="TopRight" font="f" color="241,230,200" title="VIP"/>
  <BTN name="close" left="3" top="1" stand="318" align="TopRight"/>
</G>
</CLIENTSKIN>
)";

// The clip of every draw of a window, as GTK hands it to the window's handlers.
struct DrawRecorder {
    std::vector<GdkRectangle> clips;
    static gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer self)
    {
        GdkRectangle clip{};
        if (gdk_cairo_get_clip_rectangle(cr, &clip)) static_cast<DrawRecorder*>(self)->clips.push_back(clip);
        return FALSE;
    }
};

bool Inside(const GdkRectangle& clip, const RECT& r)
{
    return clip.x >= r.left && clip.y >= r.top && clip.x + clip.width <= r.right && clip.y + clip.height <= r.bottom;
}

class SkinRepaintGtk : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* home = std::getenv("HOME");
        ClientConfig::SetEnvironmentInputs({orv::Utf8ToWide(std::string(home ? home : "/tmp") + "/no-such-program"), {}});
        orv::RegisterResource("XML", 401, std::string(kSkin));
        SkinManager::ResetInstanceForTesting();
    }
    void TearDown() override
    {
        SkinManager::ResetInstanceForTesting();
        orv::ResetResourceOverrides();
        ClientConfig::DestroyInstance();
    }
};

} // namespace

TEST_F(SkinRepaintGtk, AFlashTickAndACaptionChangeDrawOnlyTheirButton)
{
    CGameWnd game("G");
    ASSERT_TRUE(game.CreateWnd(GetDesktopWindow(), WS_EX_APPWINDOW, kStyle));
    game.ShowSkinWindow(TRUE);
    GtkWidget* widget = GTK_WIDGET(orv::gtk::GetGtkWindow(game.m_hWnd));
    ASSERT_NE(widget, nullptr);
    DrawRecorder recorder;
    const gulong handler = g_signal_connect(widget, "draw", G_CALLBACK(DrawRecorder::OnDraw), &recorder);
    // The first showing draws all of the window.
    ASSERT_TRUE(PumpUntil([&] {
        for (const GdkRectangle& c : recorder.clips)
            if (c.width >= 900 && c.height >= 500) return true;
        return false;
    }, 10000));
    // Whatever the page's first load still draws, below the caption band.
    PumpFor(500);

    CSkinButton* vip = nullptr;
    ASSERT_TRUE(game.FindButton(L"vip", &vip));
    const RECT button = vip->PaintedRect();
    ASSERT_LT(button.bottom, 500);

    // Draws that reach into the caption band, from the first one of each change on.
    auto bandDraws = [&](std::size_t from) {
        std::vector<GdkRectangle> band;
        for (std::size_t i = from; i < recorder.clips.size(); ++i)
            if (recorder.clips[i].y < kTitleHeight) band.push_back(recorder.clips[i]);
        return band;
    };

    struct Change {
        const char* name;
        std::function<void()> make;
    };
    const std::wstring caption = L"Kiếm Khách";
    const std::vector<Change> changes = {
        {"flash tick", [&] { game.SendMessage(WM_NEW_MSG); }},
        {"second flash tick", [] {}},
        {"caption text", [&] { game.SendMessage(WM_GS_NAME, 0, reinterpret_cast<LPARAM>(caption.c_str())); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        const std::size_t from = recorder.clips.size();
        const int stand = vip->GetCurStand();
        const CString title = vip->GetDesc().title;
        change.make();
        // A tick comes every half second; a caption at once.
        ASSERT_TRUE(PumpUntil([&] { return vip->GetCurStand() != stand || vip->GetDesc().title != title; }, 5000));
        ASSERT_TRUE(PumpUntil([&] { return !bandDraws(from).empty(); }, 5000));
        PumpFor(100);
        for (const GdkRectangle& clip : bandDraws(from))
            EXPECT_TRUE(Inside(clip, button)) << "drawn: " << clip.x << "," << clip.y << " " << clip.width << "x"
                                              << clip.height << "; button: " << button.left << "," << button.top << " "
                                              << button.Width() << "x" << button.Height();
    }
    vip->StopFlash(vip->GetDesc().title);

    g_signal_handler_disconnect(widget, handler);
    game.ShowSkinWindow(FALSE);
    PumpFor(50);
}
