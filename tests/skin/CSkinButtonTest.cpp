/*
 * Drives skin buttons through a simulated desktop: pointer moves, presses, timers and drawing run
 * against a frameless owner window of 1250 x 690. The fixture registers small one-coloured
 * pictures and a skin with a single font, then builds buttons from descriptors with Make. Tests
 * read back a button's state, its rectangle in the owner's coordinates, the clicks that the owner
 * recorded, or the pixels left on a memory surface. Those that need the built-in skin first drop
 * the overrides and reset the manager, and must register any fixture picture again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "framework/draw/CMemDC.h"
#include "framework/window/CToolTipCtrl.h"
#include "framework/window/CWnd.h"
#include "framework/system/Resources.h"
#include "framework/sim/Sim.h"
#include "skin/CSkinButton.h"
#include "skin/SkinManager.h"
#include "tests/framework/draw/PngFixture.h"

using testpng::Argb;
using testpng::Bgra;

namespace {

// A frameless top-level that records the clicks of its buttons.
class COwner : public CWnd {
public:
    std::vector<std::pair<UINT, UINT>> m_clicks; // (control id, notification)

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM) override
    {
        // A command message carries the control's id in the low word and the notification in the
        // high word.
        m_clicks.push_back({LOWORD(wParam), HIWORD(wParam)});
        return TRUE;
    }
};

// Fixture images: a triple at 900 (40x20, 44x24, 40x20), a flash triple at 910
// (30x10 each), a 16x16 icon at 920, a transparent 84x26 triple at 930, a
// second icon 10x10 at 940. Each in its own colour.
constexpr Bgra kNormal {0, 0, 200, 255};
constexpr Bgra kHot {0, 200, 0, 255};
constexpr Bgra kPressed {200, 0, 0, 255};
// Bgra lists blue first, so kIcon is looked for on a surface as Argb(255, 200, 200, 0), and kIcon1
// as Argb(255, 200, 0, 200).
constexpr Bgra kIcon {0, 200, 200, 255};
constexpr Bgra kIcon1 {200, 0, 200, 255};

// Owns the owner window and the buttons made on it. Button ids count up from 10000 in the order of
// creation, so the first button of a test is 10000.
class SkinButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::Reset();
        orv::ResetResourceOverrides();
        orv::RegisterResource("PNG", 900, testpng::Solid(40, 20, kNormal));
        orv::RegisterResource("PNG", 901, testpng::Solid(44, 24, kHot));
        orv::RegisterResource("PNG", 902, testpng::Solid(40, 20, kPressed));
        for (int i = 0; i < 3; ++i) orv::RegisterResource("PNG", 910 + i, testpng::Solid(30, 10, {50, 50, 50, 255}));
        orv::RegisterResource("PNG", 920, testpng::Solid(16, 16, kIcon));
        // With a fully transparent background, the pixels a test finds on the surface come from
        // the icon or the caption alone.
        for (int i = 0; i < 3; ++i) orv::RegisterResource("PNG", 930 + i, testpng::Solid(84, 26, {0, 0, 0, 0}));
        orv::RegisterResource("PNG", 940, testpng::Solid(10, 10, kIcon1));
        orv::RegisterResource("XML", 401,
                              std::string("<CLIENTSKIN><FONT name=\"caption\" size=\"13\" family=\"sans-serif\"/>"
                                          "</CLIENTSKIN>"));
        // Done after the registrations, so that the next manager finds the skin registered above
        // and not one kept from an earlier test.
        SkinManager::ResetInstanceForTesting();

        m_owner = std::make_unique<COwner>();
        // A popup without a frame has a client area as large as the window: 1350 - 100 = 1250 by
        // 790 - 100 = 690. The expected right and bottom placements are worked out from these
        // numbers.
        ASSERT_TRUE(m_owner->CreateEx(0, nullptr, L"owner", WS_POPUP, RECT {100, 100, 1350, 790}, nullptr, 0));
        m_owner->ShowWindow(SW_SHOW);
        sim::RunPending();
    }

    void TearDown() override
    {
        // Buttons go before the window they sit on, and both go before the simulator and the
        // resources are reset, so no button outlives what it uses.
        m_buttons.clear();
        m_owner.reset();
        sim::Reset();
        SkinManager::ResetInstanceForTesting();
        orv::ResetResourceOverrides();
    }

    CSkinButton& Make(const SkinButtonDesc& desc, CToolTipCtrl* tooltip = nullptr)
    {
        auto button = std::make_unique<CSkinButton>();
        const UINT id = 10000 + UINT(m_buttons.size());
        EXPECT_TRUE(button->CreateButton(m_owner.get(), id, desc.check));
        EXPECT_EQ(button->SetUp(L"W", desc, tooltip), 1);
        // The vector holds pointers, so the returned reference stays valid when a later Make lets
        // the vector grow.
        m_buttons.push_back(std::move(button));
        return *m_buttons.back();
    }

    static SkinButtonDesc Desc(int stand, int left = 10, int top = 10, const wchar_t* align = L"TopLeft")
    {
        SkinButtonDesc d;
        d.name = L"b";
        d.stand = stand;
        d.left = left;
        d.top = top;
        d.align = align;
        return d;
    }

    static SkinButtonDesc BuiltIn(const wchar_t* window, const wchar_t* name)
    {
        std::vector<SkinButtonDesc> buttons;
        SkinManager::GetInstance()->GetButtons(window, buttons);
        for (const auto& b : buttons)
            if (b.name == name) return b;
        ADD_FAILURE() << "no such button";
        // ADD_FAILURE does not end the test, so an empty descriptor is handed back and the caller
        // runs on with a button without a name.
        return {};
    }

    RECT RectOf(const CSkinButton& button) const
    {
        RECT r;
        button.GetWindowRect(&r);
        // The window rectangle is in screen coordinates and the owner stands at (100, 100); after
        // this a button placed at 10, 10 reads as 10, 10.
        m_owner->ScreenToClient(&r);
        return r;
    }

    // Rests the pointer on a point of the owner long enough for the hover.
    void Hover(int x, int y)
    {
        sim::MouseMove(m_owner->m_hWnd, x, y);
        // The hover state arrives by time and not with the move itself, so the simulated clock has
        // to advance before a test looks.
        sim::AdvanceTime(5);
    }
    // (600, 600) must stay clear of the buttons in any test that uses this.
    void Away() { sim::MouseMove(m_owner->m_hWnd, 600, 600); }

    std::unique_ptr<COwner> m_owner;
    std::vector<std::unique_ptr<CSkinButton>> m_buttons;
};

struct Ink {
    int count = 0;
    // Starts inside out, with left and top beyond any surface used here, so the first matching
    // pixel sets all four edges. Without a match it stays that way, so look at count before
    // trusting box.
    RECT box {1 << 20, 1 << 20, -1, -1};
};

Ink InkOf(const CMemDC& dc, DWORD colour)
{
    Ink ink;
    const BitmapPixels px = dc.GetPixels();
    for (int y = 0; y < px.height; ++y)
        for (int x = 0; x < px.width; ++x) {
            if (dc.GetPixel(x, y) != colour) continue;
            ++ink.count;
            ink.box.left = std::min<LONG>(ink.box.left, x);
            ink.box.top = std::min<LONG>(ink.box.top, y);
            // One is added so that right and bottom are exclusive and the box compares directly
            // with a window rectangle.
            ink.box.right = std::max<LONG>(ink.box.right, x + 1);
            ink.box.bottom = std::max<LONG>(ink.box.bottom, y + 1);
        }
    return ink;
}

// Pixels of a text colour at any coverage: premultiplied pure red.
Ink RedInk(const CMemDC& dc)
{
    Ink ink;
    const BitmapPixels px = dc.GetPixels();
    for (int y = 0; y < px.height; ++y)
        for (int x = 0; x < px.width; ++x) {
            const DWORD v = dc.GetPixel(x, y);
            const DWORD a = v >> 24;
            // Red at coverage a is stored as (a, a, 0, 0), for instance 0x80800000 for half
            // coverage, so anti-aliased glyph edges count too. The normal picture's red of 200 at
            // alpha 255 does not pass.
            if (a == 0 || (v & 0xFFFF) != 0 || ((v >> 16) & 0xFF) != a) continue;
            ++ink.count;
            ink.box.left = std::min<LONG>(ink.box.left, x);
            ink.box.top = std::min<LONG>(ink.box.top, y);
            ink.box.right = std::max<LONG>(ink.box.right, x + 1);
            ink.box.bottom = std::max<LONG>(ink.box.bottom, y + 1);
        }
    return ink;
}

} // namespace

TEST_F(SkinButtonTest, RefreshGrowsOnHoverKeepingItsCornerAndShrinksOnLeave)
{
    orv::ResetResourceOverrides(); // the built-in skin and images
    SkinManager::ResetInstanceForTesting();
    CSkinButton& refresh = Make(BuiltIn(L"GAMEWND", L"refresh"));
    // Aligned to the right with an offset of 250 and 51 pixels wide: 1250 - 51 - 250 = 949.
    EXPECT_EQ(RectOf(refresh), (RECT {949, 8, 1000, 24}));

    Hover(960, 12);
    EXPECT_TRUE(refresh.IsHot());
    EXPECT_EQ(refresh.GetCurImage(), refresh.GetStateImage(1));
    // The hot picture is 55 x 20. Placing it afresh from the right edge would give 945; the button
    // keeps its top left corner at 949 instead and grows to the right and down.
    EXPECT_EQ(RectOf(refresh), (RECT {949, 8, 1004, 28}));

    Away();
    EXPECT_FALSE(refresh.IsHot());
    EXPECT_EQ(refresh.GetCurImage(), refresh.GetStateImage(0));
    EXPECT_EQ(RectOf(refresh), (RECT {949, 8, 1000, 24}));
}

TEST_F(SkinButtonTest, ImagesFollowHoverAndPress)
{
    CSkinButton& b = Make(Desc(900));
    EXPECT_EQ(RectOf(b), (RECT {10, 10, 50, 30}));
    EXPECT_EQ(b.GetCurImage(), b.GetStateImage(0));
    Hover(20, 20);
    EXPECT_EQ(b.GetCurImage(), b.GetStateImage(1));
    // The window takes the size of the picture on show, 44 x 24 when hot, and goes back to 40 x 20
    // when pressed.
    EXPECT_EQ(RectOf(b), (RECT {10, 10, 54, 34}));
    sim::LButtonDown(m_owner->m_hWnd, 20, 20);
    EXPECT_TRUE(b.IsPressed());
    EXPECT_EQ(b.GetCurImage(), b.GetStateImage(2));
    EXPECT_EQ(RectOf(b), (RECT {10, 10, 50, 30}));
    sim::LButtonUp(m_owner->m_hWnd, 20, 20);
    EXPECT_FALSE(b.IsPressed());
    // The pointer has not left, so the release brings back the hot picture rather than the normal
    // one.
    EXPECT_TRUE(b.IsHot());
    EXPECT_EQ(b.GetCurImage(), b.GetStateImage(1));
    ASSERT_EQ(m_owner->m_clicks.size(), 1u);
    EXPECT_EQ(m_owner->m_clicks[0], (std::pair<UINT, UINT> {10000, BN_CLICKED}));
}

TEST_F(SkinButtonTest, PressInsideReleaseOutsideIsNoClick)
{
    CSkinButton& b = Make(Desc(900));
    Hover(20, 20);
    sim::LButtonDown(m_owner->m_hWnd, 20, 20);
    // The move comes while the mouse button is still down, so the button has to follow the pointer
    // outside its own area to learn that this release does not count.
    sim::MouseMove(m_owner->m_hWnd, 300, 300);
    sim::LButtonUp(m_owner->m_hWnd, 300, 300);
    EXPECT_TRUE(m_owner->m_clicks.empty());
    EXPECT_FALSE(b.IsHot());
    EXPECT_FALSE(b.IsPressed());
    EXPECT_EQ(b.GetCurImage(), b.GetStateImage(0));
    EXPECT_EQ(RectOf(b), (RECT {10, 10, 50, 30}));

    // A programmatic click reaches the owner.
    b.SendMessage(BM_CLICK);
    ASSERT_EQ(m_owner->m_clicks.size(), 1u);
    EXPECT_EQ(m_owner->m_clicks[0].first, 10000u);
}

TEST_F(SkinButtonTest, CheckButtonTogglesOnReleaseInsideAndKeepsItsImage)
{
    SkinButtonDesc d = Desc(900);
    d.check = 1;
    CSkinButton& b = Make(d);
    const CImageEx* normal = b.GetStateImage(0);
    Hover(20, 20);
    EXPECT_TRUE(b.IsHot());
    // A check button keeps its normal picture under the pointer and while pressed, although a hot
    // one is loaded; being checked does not change it either.
    EXPECT_EQ(b.GetCurImage(), normal);
    for (int i = 0; i < 4; ++i) {
        sim::LButtonDown(m_owner->m_hWnd, 20, 20);
        EXPECT_EQ(b.GetCurImage(), normal);
        sim::LButtonUp(m_owner->m_hWnd, 20, 20);
        // The first click checks, the second unchecks, so even passes end checked and the fourth
        // leaves the button unchecked.
        EXPECT_EQ(b.IsChecked(), i % 2 == 0) << i;
        EXPECT_EQ(b.GetCurImage(), normal);
        EXPECT_EQ(RectOf(b), (RECT {10, 10, 50, 30}));
    }
    // A release outside leaves the check state alone.
    sim::LButtonDown(m_owner->m_hWnd, 20, 20);
    sim::MouseMove(m_owner->m_hWnd, 300, 300);
    sim::LButtonUp(m_owner->m_hWnd, 300, 300);
    EXPECT_FALSE(b.IsChecked());
    // Four clicks came from the loop; the press that was released outside adds none.
    EXPECT_EQ(m_owner->m_clicks.size(), 4u);
}

TEST_F(SkinButtonTest, PlainButtonNeverBecomesChecked)
{
    CSkinButton& b = Make(Desc(900));
    for (int i = 0; i < 3; ++i) {
        sim::Click(m_owner->m_hWnd, 20, 20);
        EXPECT_FALSE(b.IsChecked());
        b.SendMessage(BM_CLICK);
        EXPECT_FALSE(b.IsChecked());
    }
    // Each of the three passes clicks twice, once with the mouse and once by message, and both
    // kinds reach the owner.
    EXPECT_EQ(m_owner->m_clicks.size(), 6u);
}

TEST_F(SkinButtonTest, CornerPlacementHoldsAfterSetUpAndResizes)
{
    orv::ResetResourceOverrides();
    SkinManager::ResetInstanceForTesting();
    CSkinButton& close = Make(BuiltIn(L"GAMEWND", L"close"));
    EXPECT_EQ(RectOf(close), (RECT {1223, 1, 1247, 21}));

    // The reset above also dropped the fixture's pictures, so this one has to be registered again.
    orv::RegisterResource("PNG", 900, testpng::Solid(40, 20, kNormal));
    CSkinButton& corner = Make(Desc(900, 5, 7, L"BottomRight"));
    // Offsets count from the far corner: 1250 - 40 - 5 = 1205 and 690 - 20 - 7 = 663.
    EXPECT_EQ(RectOf(corner), (RECT {1205, 663, 1245, 683}));

    // The window grows, returns to its first size and grows again, so a position derived from the
    // previous one instead of from the skin's offsets would drift.
    for (SIZE size : {SIZE {1600, 900}, SIZE {1250, 690}, SIZE {1300, 700}}) {
        m_owner->SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
        RECT client;
        m_owner->GetClientRect(&client);
        close.Reposition(client);
        corner.Reposition(client);
        EXPECT_EQ(RectOf(close).left, size.cx - 24 - 3);
        EXPECT_EQ(RectOf(close).top, 1);
        // 45 is the width of 40 plus the offset of 5, and 27 is the height of 20 plus the offset
        // of 7.
        EXPECT_EQ(RectOf(corner), (RECT {size.cx - 45, size.cy - 27, size.cx - 5, size.cy - 7}));
    }
}

TEST_F(SkinButtonTest, FlashingAlternatesTheTriplesEvery500ms)
{
    SkinButtonDesc d = Desc(900);
    d.flash = 910;
    d.title = L"Tin nhắn";
    CSkinButton& b = Make(d);
    // As the game window starts it.
    b.m_flashing = TRUE;
    // Restarting the timer puts the first switch a full period from now, which is why 499 ms
    // change nothing and one more does.
    b.KillTimer(kFlashTimerId);
    b.SetTimer(kFlashTimerId, kFlashPeriodMs);

    sim::AdvanceTime(499);
    EXPECT_EQ(b.GetCurStand(), 900);
    sim::AdvanceTime(1);
    EXPECT_EQ(b.GetCurStand(), 910);
    EXPECT_EQ(b.GetCurImage()->GetWidth(), 30);
    EXPECT_EQ(RectOf(b), (RECT {10, 10, 40, 20}));
    // While the flash triple shows, the caption is a single space, and the real one is kept aside
    // for the stand phase.
    EXPECT_EQ(b.GetDesc().title, L" ");
    sim::AdvanceTime(500);
    EXPECT_EQ(b.GetCurStand(), 900);
    EXPECT_EQ(RectOf(b), (RECT {10, 10, 50, 30}));
    EXPECT_EQ(b.GetDesc().title, L"Tin nhắn"); // the caption comes back in the stand phase
    sim::AdvanceTime(500);
    EXPECT_EQ(b.GetCurStand(), 910);

    // A caption set while the flash phase shows waits for the stand phase.
    b.SetText(L"Có thư mới");
    // The new text goes to the caption kept aside, not to the one on show, or the flash phase
    // would suddenly display it.
    EXPECT_EQ(b.GetDesc().title, L" ");
    sim::AdvanceTime(500);
    EXPECT_EQ(b.GetDesc().title, L"Có thư mới");

    // A click stops it on the button's own images and caption.
    sim::AdvanceTime(500);
    EXPECT_EQ(b.GetCurStand(), 910);
    // (15, 12) lies inside both the 40 x 20 and the 30 x 10 rectangle, so the click hits whichever
    // phase is showing.
    sim::Click(m_owner->m_hWnd, 15, 12);
    EXPECT_FALSE(b.m_flashing);
    EXPECT_EQ(b.GetCurStand(), 900);
    EXPECT_EQ(b.GetDesc().title, L"Có thư mới");
    sim::AdvanceTime(2000);
    EXPECT_EQ(b.GetCurStand(), 900);
    EXPECT_EQ(m_owner->m_clicks.size(), 1u);
}

TEST_F(SkinButtonTest, StopFlashOnAQuietButtonChangesNothing)
{
    SkinButtonDesc d = Desc(900);
    d.flash = 910;
    d.title = L"vip";
    CSkinButton& b = Make(d);
    // Hovering first makes the hot picture and its 44 x 24 size current, so a StopFlash that went
    // back to the normal state would be noticed.
    Hover(20, 20);
    const CImageEx* shown = b.GetCurImage();
    const RECT before = RectOf(b);
    b.StopFlash(L"other");
    EXPECT_EQ(b.GetCurImage(), shown);
    EXPECT_EQ(b.GetStateImage(1), shown); // not reloaded
    EXPECT_EQ(RectOf(b), before);
    // The text passed in is dropped: it serves as the caption to return to after a flash, and
    // there was none.
    EXPECT_EQ(b.GetDesc().title, L"vip");
    EXPECT_EQ(b.GetCurStand(), 900);
}

TEST_F(SkinButtonTest, TipsAreRegisteredOnlyWhenThereIsOne)
{
    CToolTipCtrl tooltip;
    ASSERT_TRUE(tooltip.Create(m_owner.get(), TTS_ALWAYSTIP));
    SkinButtonDesc a = Desc(900);
    a.tip = L"Làm mới";
    SkinButtonDesc b = Desc(900, 100, 10);
    b.tip = L"Làm mới"; // two buttons may share a tip
    Make(a, &tooltip);
    Make(b, &tooltip);
    // Tools are counted by button and not by text, so two equal tips make two tools.
    EXPECT_EQ(tooltip.GetToolCount(), 2);
    Make(Desc(900, 200, 10), &tooltip);
    EXPECT_EQ(tooltip.GetToolCount(), 2);
    SkinButtonDesc c = Desc(900, 300, 10);
    c.tip = L"x";
    // A tip without a tooltip control is accepted: Make still expects SetUp to return 1.
    Make(c, nullptr);
    EXPECT_EQ(tooltip.GetToolCount(), 2);
}

TEST_F(SkinButtonTest, HandCursorWhenTheOwnerAsks)
{
    CSkinButton& plain = Make(Desc(900, 10, 10));
    CSkinButton& link = Make(Desc(900, 100, 10));
    link.m_handCursor = TRUE;
    sim::MouseMove(m_owner->m_hWnd, 110, 15);
    // The pointer is over the second button, which spans 100 to 140. The flag belongs to one
    // button, so the first one keeps the arrow.
    EXPECT_EQ(sim::GetWindowState(m_owner->m_hWnd).cursor, orv::CursorShape::Hand);
    sim::MouseMove(m_owner->m_hWnd, 20, 15);
    EXPECT_EQ(sim::GetWindowState(m_owner->m_hWnd).cursor, orv::CursorShape::Arrow);
    EXPECT_FALSE(plain.m_handCursor);
}

TEST_F(SkinButtonTest, MissingImagesSizeTheButtonSensibly)
{
    // Just the normal picture is hidden; the hot and pressed ones, 901 and 902, can still be
    // loaded.
    orv::HideResource("PNG", 900);
    CSkinButton& noNormal = Make(Desc(900));
    EXPECT_EQ(RectOf(noNormal), (RECT {10, 10, 54, 34})); // the hot image's size
    Hover(20, 20);
    EXPECT_EQ(noNormal.GetCurImage(), noNormal.GetStateImage(1));
    Away();
    // The normal image has nothing to show: the button keeps a size the pointer can find.
    EXPECT_EQ(noNormal.GetCurImage(), noNormal.GetStateImage(0));
    EXPECT_EQ(RectOf(noNormal), (RECT {10, 10, 54, 34}));

    CSkinButton& none = Make(Desc(950, 100, 10));
    // None of this triple's pictures exists, so the size falls back to 50 x 20.
    EXPECT_EQ(RectOf(none), (RECT {100, 10, 150, 30}));

    CSkinButton& noStand = Make(Desc(0, 200, 10));
    // Stand 0 asks for no pictures at all: the current image is null and the button has no width,
    // unlike a triple that was asked for and not found.
    EXPECT_EQ(noStand.GetCurImage(), nullptr);
    EXPECT_EQ(RectOf(noStand).Width(), 0);
}

TEST_F(SkinButtonTest, DrawsImageIconAndCaptionInStyleZero)
{
    SkinButtonDesc d = Desc(930, 100, 50);
    d.icon = 920;
    d.title = L"Nạp";
    d.font = L"caption";
    d.color = RGB(255, 0, 0);
    // Blue is not counted by RedInk, so red ink shows that the normal colour was used and not the
    // hot one.
    d.hotcolor = RGB(0, 0, 255);
    CSkinButton& b = Make(d);
    CMemDC dc(300, 120);
    // The button draws at its place in the owner, so the numbers below include its origin of (100,
    // 50); it covers 100 to 184 and 50 to 76.
    b.DrawTo(dc);
    const Ink icon = InkOf(dc, Argb(255, 200, 200, 0));
    EXPECT_EQ(icon.count, 256);
    // The icon starts 5 pixels in from the left and is centred in the height: 50 + (26 - 16) / 2 =
    // 55.
    EXPECT_EQ(icon.box, (RECT {105, 55, 121, 71}));
    const Ink text = RedInk(dc);
    EXPECT_GT(text.count, 10);
    EXPECT_GE(text.box.left, 122);
    EXPECT_GE(text.box.top, 52);
    EXPECT_LE(text.box.right, 184);
    EXPECT_LE(text.box.bottom, 76);

    // Without a caption the icon is centred.
    b.SetText(nullptr);
    CMemDC bare(300, 120);
    b.DrawTo(bare);
    // With no caption beside it the icon is centred across as well: 100 + (84 - 16) / 2 = 134.
    EXPECT_EQ(InkOf(bare, Argb(255, 200, 200, 0)).box, (RECT {134, 55, 150, 71}));
    EXPECT_EQ(RedInk(bare).count, 0);
}

TEST_F(SkinButtonTest, CaptionColourFollowsHotAndChecked)
{
    SkinButtonDesc d = Desc(930, 10, 10);
    d.title = L"Hỗ trợ";
    d.font = L"caption";
    // The colours are the other way round from the test above: red ink now means the hot colour.
    d.color = RGB(0, 0, 255);
    d.hotcolor = RGB(255, 0, 0);
    d.check = 1;
    CSkinButton& b = Make(d);
    auto redCount = [&] {
        CMemDC dc(200, 60);
        b.DrawTo(dc);
        return RedInk(dc).count;
    };
    EXPECT_EQ(redCount(), 0);
    sim::Click(m_owner->m_hWnd, 20, 20);
    // The pointer leaves before the check, so that the hot colour can come from the checked state
    // alone.
    Away();
    EXPECT_TRUE(b.IsChecked());
    EXPECT_FALSE(b.IsHot());
    EXPECT_GT(redCount(), 10);
    sim::Click(m_owner->m_hWnd, 20, 20);
    Away();
    EXPECT_FALSE(b.IsChecked());
    EXPECT_EQ(redCount(), 0);
    Hover(20, 20);
    EXPECT_GT(redCount(), 10);
}

TEST_F(SkinButtonTest, StylesPlaceIconAndCaption)
{
    // Style 4: the caption alone, centred at the bottom.
    SkinButtonDesc d = Desc(930, 100, 50);
    d.icon = 920;
    d.title = L"Nạp";
    d.font = L"caption";
    d.color = RGB(255, 0, 0);
    d.style = 4;
    CSkinButton& bottom = Make(d);
    CMemDC dc4(300, 120);
    bottom.DrawTo(dc4);
    EXPECT_EQ(InkOf(dc4, Argb(255, 200, 200, 0)).count, 0);
    const Ink t4 = RedInk(dc4);
    EXPECT_GT(t4.count, 10);
    // 142 is the middle of the button, 100 + 84 / 2. The tolerance allows for the space at the
    // sides of the glyphs.
    EXPECT_NEAR((t4.box.left + t4.box.right) / 2.0, 142.0, 3.0);
    EXPECT_GE(t4.box.bottom, 72);

    // Style 2: the icon at the right edge, the caption ending 5 px before it.
    d.style = 2;
    d.left = 100;
    d.top = 0;
    // A new button is made for each style, and each is drawn on a surface of its own, so earlier
    // ones leave no ink here.
    CSkinButton& right = Make(d);
    CMemDC dc2(300, 120);
    right.DrawTo(dc2);
    // The icon ends at the button's right edge: 184 - 16 = 168.
    EXPECT_EQ(InkOf(dc2, Argb(255, 200, 200, 0)).box, (RECT {168, 5, 184, 21}));
    const Ink t2 = RedInk(dc2);
    EXPECT_GT(t2.count, 10);
    // 168 - 5 = 163 is the limit for the caption; the next check makes sure that it also reaches
    // close to it rather than starting from the left.
    EXPECT_LE(t2.box.right, 163);
    EXPECT_GT(t2.box.right, 150);

    // Style 1: the icon at the top, centred.
    d.style = 1;
    d.top = 80;
    CSkinButton& top = Make(d);
    CMemDC dc1(300, 120);
    top.DrawTo(dc1);
    EXPECT_EQ(InkOf(dc1, Argb(255, 200, 200, 0)).box, (RECT {134, 85, 150, 101}));
}

TEST_F(SkinButtonTest, NothingWithoutImagesNoCaptionWithoutItsFont)
{
    SkinButtonDesc d = Desc(0, 10, 10);
    d.title = L"Đóng";
    d.font = L"caption";
    d.color = RGB(255, 0, 0);
    // The caption, colour and font are all valid here, so an empty surface shows that a button
    // without pictures skips its caption too.
    CSkinButton& imageless = Make(d);
    CMemDC none(100, 60);
    imageless.DrawTo(none);
    const BitmapPixels px = none.GetPixels();
    for (int y = 0; y < px.height; ++y)
        for (int x = 0; x < px.width; ++x) ASSERT_EQ(none.GetPixel(x, y), 0u);

    d.stand = 900;
    d.font = L"nosuchfont";
    CSkinButton& unknownFont = Make(d);
    CMemDC dc(100, 60);
    unknownFont.DrawTo(dc);
    // All 800 pixels keep the picture's colour: an unknown font costs the button its caption but
    // not its picture.
    EXPECT_EQ(InkOf(dc, Argb(255, 200, 0, 0)).count, 40 * 20);
    EXPECT_EQ(RedInk(dc).count, 0);
    EXPECT_EQ(InkOf(dc, Argb(255, 200, 0, 0)).box, (RECT {10, 10, 50, 30}));
}

TEST_F(SkinButtonTest, SecondIconSitsAgainstTheBottomRightCorner)
{
    SkinButtonDesc d = Desc(930, 20, 30);
    d.icon1 = 940;
    CSkinButton& b = Make(d);
    CMemDC dc(200, 120);
    b.DrawTo(dc);
    EXPECT_EQ(InkOf(dc, Argb(255, 200, 0, 200)).box, (RECT {72, 82, 82, 92}));
}

TEST_F(SkinButtonTest, SetImagesReplacesOrRemovesTheTriple)
{
    CSkinButton& b = Make(Desc(900));
    b.SetImages(910);
    EXPECT_EQ(b.GetCurStand(), 910);
    // The window shrinks to the new 30 x 10 picture and keeps its top left corner.
    EXPECT_EQ(RectOf(b), (RECT {10, 10, 40, 20}));
    b.SetImages(0);
    EXPECT_EQ(b.GetCurImage(), nullptr);
    EXPECT_EQ(b.GetStateImage(0), nullptr);
    CMemDC dc(100, 60);
    // Drawing after the triple was removed must cope with a null current image and leave the
    // surface untouched.
    b.DrawTo(dc);
    EXPECT_EQ(dc.GetPixel(15, 15), 0u);
}
