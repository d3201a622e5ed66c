// Composes every window element of the built-in skin off-screen, as the
// skinned windows do, and saves the picture: the login window with a button
// under the pointer, the game window's caption band at the skin's width and
// stretched wider (a button hovered, one pressed), and every button's normal,
// hot and pressed images.
// Usage: orvessa_skin_preview OUT.png
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "framework/draw/CMemDC.h"
#include "framework/window/CWnd.h"
#include "framework/draw/Graphics.h"
#include "framework/system/Resources.h"
#include "framework/sim/Sim.h"
#include "skin/CImageEx.h"
#include "skin/CSkinButton.h"
#include "skin/SkinAlignPoint.h"
#include "skin/SkinManager.h"

namespace {

// Drives live skin windows through the simulated message layer and paints them onto one canvas.
// Each SkinnedWindow loads its records from the skin manager, is brought into a state by hovering,
// pressing, resizing or hiding buttons, and is then drawn as it stands at that moment. The
// canvas's viewport origin is shared state: it moves to a window's corner for drawing and must
// return to 0,0 before anything is placed in canvas coordinates.
constexpr COLORREF kBackdrop = RGB(54, 62, 74);
constexpr COLORREF kLabel = RGB(230, 230, 230);

// Centres the text vertically in a box 20 high whose top is y. Text wider than the box ends in an
// ellipsis instead of wrapping.
void Label(CMemDC& dc, int x, int y, const CString& text, int width = 600)
{
    CTextFont font(L"sans-serif", 13, FontStyleBold);
    CStringFormat format(StringFormatFlagsNoWrap);
    format.SetLineAlignment(StringAlignmentCenter);
    format.SetTrimming(StringTrimmingEllipsisCharacter);
    CGraphics(&dc).DrawString(text, font, RectF {float(x), float(y), float(width), 20}, format, kLabel);
}

// One skinned window's picture: its images by their corner rule, then its
// visible buttons, into `dc` whose origin is the window's top-left.
struct SkinnedWindow {
    CWnd wnd;
    SkinWindowDesc desc;
    std::vector<SkinImageDesc> images;
    // Held by pointer so that what Find returns stays valid as the vector grows. Declared after
    // wnd, so the buttons are destroyed before their parent.
    std::vector<std::unique_ptr<CSkinButton>> buttons;

    SkinnedWindow(const wchar_t* name, int width, int height)
    {
        SkinManager* skin = SkinManager::GetInstance();
        desc.name = name;
        // The name must be set first: desc carries the lookup key in and the record out.
        skin->GetWindowDesc(desc);
        wnd.CreateEx(0, nullptr, L"", WS_POPUP, RECT {0, 0, width, height}, nullptr, 0);
        wnd.ShowWindow(SW_SHOW);
        skin->GetImages(name, images);
        std::vector<SkinButtonDesc> records;
        skin->GetButtons(name, records);
        UINT id = 10000;
        for (const SkinButtonDesc& record : records) {
            auto button = std::make_unique<CSkinButton>();
            button->CreateButton(&wnd, id++, record.check);
            button->SetUp(name, record, nullptr);
            buttons.push_back(std::move(button));
        }
        sim::RunPending();
    }

    // The first match wins; null if there is none. Hover and Press dereference their argument, so
    // callers must pass names the skin defines.
    CSkinButton* Find(const wchar_t* name)
    {
        for (auto& b : buttons)
            if (b->GetDesc().name == name) return b.get();
        return nullptr;
    }

    // Only the buttons need moving here, since Draw reads the client rectangle afresh and aligns
    // the images to it.
    void Resize(int width, int height)
    {
        wnd.SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
        RECT client;
        wnd.GetClientRect(&client);
        for (auto& b : buttons) b->Reposition(client);
        sim::RunPending();
    }

    void Hover(CSkinButton* button)
    {
        RECT r;
        button->GetWindowRect(&r);
        // Window rectangles are in screen coordinates, while the simulated mouse takes client
        // coordinates of the parent.
        wnd.ScreenToClient(&r);
        sim::MouseMove(wnd.m_hWnd, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        sim::AdvanceTime(5);
    }

    // No button-up follows, so the button is still held down when Draw runs.
    void Press(CSkinButton* button)
    {
        Hover(button);
        RECT r;
        button->GetWindowRect(&r);
        wnd.ScreenToClient(&r);
        sim::LButtonDown(wnd.m_hWnd, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }

    // With stretched false nothing is filled first, so the canvas shows through the images' alpha,
    // and images keep their size whatever their strech value.
    void Draw(CMemDC& dc, bool stretched)
    {
        RECT client;
        wnd.GetClientRect(&client);
        if (stretched) dc.FillSolidRect(client, desc.bgcolor);
        for (const SkinImageDesc& image : images) {
            if (!image.visible || !image.image) continue;
            // Both sides must be positive for the extent to count; otherwise width and height both
            // come from the image.
            const bool extent = image.extent.right > 0 && image.extent.bottom > 0;
            const int w = extent ? image.extent.right : image.image->GetWidth();
            const int h = extent ? image.extent.bottom : image.image->GetHeight();
            POINT pos {image.left, image.top};
            SkinAlignPoint(pos, image.align, client, RECT {0, 0, w, h});
            RECT dest {pos.x, pos.y, pos.x + w, pos.y + h};
            // Mode 1 stretches the width, 2 the height, 3 both. The new size is the whole client
            // size measured from pos: at pos.x 0 in a 1620 client, the image spans 0 to 1620.
            if (stretched && (image.strech == 1 || image.strech == 3)) dest.right = pos.x + client.right;
            if (stretched && (image.strech == 2 || image.strech == 3)) dest.bottom = pos.y + client.bottom;
            image.image->DrawInRect(dc, dest);
        }
        // Drawn after the images so they lie on top. The visibility test is what lets a hidden max
        // or restore drop out of the picture.
        for (auto& b : buttons)
            if (b->IsWindowVisible()) b->DrawTo(dc);
    }
};

// Expects the origin at the window's corner. For 1250 × 110 the fill is 1246 × 76 from (2, 32),
// leaving 2 pixels at the left, right and bottom; the label's top is 32 + 38 - 10 = 60, which
// centres its 20-high box.
void GameBody(CMemDC& dc, int width, int height)
{
    // Where the game's page goes.
    dc.FillSolidRect(2, 32, width - 4, height - 34, RGB(16, 20, 26));
    Label(dc, 16, 32 + (height - 34) / 2 - 10, L"(trang trò chơi)", 300);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.png\n", argv[0]);
        return 2;
    }
    sim::Reset();

    // The widest window ends at 20 + 1620 = 1640 and the lowest at 1000 + 110 = 1110, so both fit.
    const int canvasW = 1660, canvasH = 1150;
    CMemDC canvas(canvasW, canvasH);
    canvas.FillSolidRect(0, 0, canvasW, canvasH, kBackdrop);

    {
        SkinnedWindow login(L"MAINWND", 1222, 780);
        login.Hover(login.Find(L"pay"));
        Label(canvas, 20, 10, L"MAINWND 1222 × 780 — layered: its outline and shadow are the image's alpha; pointer on “Nạp”", 1200);
        canvas.SetViewportOrg(20, 36);
        login.Draw(canvas, false);
        // Without this the next label, meant for (20, 826), would land at (40, 862).
        canvas.SetViewportOrg(0, 0);
    }

    {
        SkinnedWindow game(L"GAMEWND", 1250, 110);
        game.Find(L"restore")->ShowWindow(SW_HIDE);
        game.Hover(game.Find(L"refresh"));
        Label(canvas, 20, 826, L"GAMEWND at the skin's width, 1250 (pointer on “Làm mới”: its hot image is larger)", 1200);
        canvas.SetViewportOrg(20, 850);
        game.Draw(canvas, true);
        GameBody(canvas, 1250, 110);

        // The same window is reused. Resize must precede Press, which aims at the button's current
        // centre.
        game.Resize(1620, 110);
        game.Find(L"max")->ShowWindow(SW_HIDE);
        game.Find(L"restore")->ShowWindow(SW_SHOW);
        game.Press(game.Find(L"close"));
        canvas.SetViewportOrg(0, 0);
        Label(canvas, 20, 976, L"GAMEWND stretched to 1620 (nine-grid caption; “Đóng” pressed; maximised, so restore shows in place of max)",
              1200);
        canvas.SetViewportOrg(20, 1000);
        game.Draw(canvas, true);
        GameBody(canvas, 1620, 110);
        canvas.SetViewportOrg(0, 0);
    }

    // Every triple: normal, hot, pressed.
    struct Triple {
        // Resource number of the normal image; hot and pressed follow it, so 311 covers 311, 312
        // and 313.
        int first;
        const wchar_t* what;
    };
    const Triple triples[] = {
        {311, L"311 close"}, {314, L"314 min"},      {318, L"318 close"},   {321, L"321 min"},
        {324, L"324 max"},   {327, L"327 restore"},  {330, L"330 pack"},    {334, L"334 bbs"},
        {337, L"337 home"},  {340, L"340 kf"},       {343, L"343 pay"},     {350, L"350 refresh"},
        {353, L"353 cache"},
    };
    int y = 40;
    Label(canvas, 1262, 10, L"normal · hot · pressed", 380);
    for (const Triple& t : triples) {
        Label(canvas, 1262, y, t.what, 90);
        int x = 1352;
        int rowH = 0;
        for (int i = 0; i < 3; ++i) {
            CImageEx image;
            // An image that fails to load takes no space, so the ones after it move left.
            if (!image.LoadFromResource(orv::FindResource("PNG", t.first + i))) continue;
            image.DrawInRect(canvas, RECT {x, y, x + image.GetWidth(), y + image.GetHeight()});
            x += image.GetWidth() + 12;
            rowH = std::max(rowH, image.GetHeight());
        }
        // The tallest image sets the row: heights 20, 24 and 20 move y from 40 to 78.
        y += rowH + 14;
    }

    if (!canvas.GetBitmap().SaveAsPng(argv[1])) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    // Both windows have already been destroyed at the end of their blocks.
    sim::Reset();
    return 0;
}
