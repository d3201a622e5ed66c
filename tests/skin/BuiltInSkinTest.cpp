/*
 * Pins down the skin that is built into the program: window sizes and colours, fonts, images,
 * content areas, buttons and the pixel sizes of the pictures behind them. The fixture gives each
 * test a fresh skin manager on the built-in resources and collects message box texts instead of
 * showing them. Descriptors are filled in by name through the manager, while the picture test goes
 * past it and decodes the resources directly. A deliberate change to the skin has to be repeated
 * in these tables.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "framework/shell/MessageBox.h"
#include "framework/system/Resources.h"
#include "skin/CImageEx.h"
#include "skin/SkinManager.h"

namespace {

class BuiltInSkin : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Overrides go first and the manager second, so that the next GetInstance starts from the
        // built-in resources and not from what an earlier test registered.
        orv::ResetResourceOverrides();
        SkinManager::ResetInstanceForTesting();
        // Answering IDOK at once keeps a test from waiting on a dialog nobody can close; the text
        // is kept so that a test can check that nothing was reported.
        m_previous = orv::SetMessageBoxHandler([this](HWND, const CString& text, const CString&, UINT) {
            m_boxes.push_back(text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        // The handler captures this fixture, so it must be taken out before the fixture is
        // destroyed.
        orv::SetMessageBoxHandler(m_previous);
        SkinManager::ResetInstanceForTesting();
    }

    std::vector<CString> m_boxes;
    orv::MessageBoxHandler m_previous;
};

// A resource that cannot be loaded gives {-1, -1}, which matches neither an expected size nor its
// double, so a missing picture shows up as a plain mismatch.
SIZE PngSize(int id, const char* type = "PNG")
{
    CImageEx image;
    if (!image.LoadFromResource(orv::FindResource(type, id))) return {-1, -1};
    return {image.GetWidth(), image.GetHeight()};
}

} // namespace

TEST_F(BuiltInSkin, WindowsAreAsDesigned)
{
    SkinManager* skin = SkinManager::GetInstance();
    SkinWindowDesc main;
    main.name = L"MAINWND";
    skin->GetWindowDesc(main);
    EXPECT_EQ(main.width, 1222);
    EXPECT_EQ(main.height, 780);
    EXPECT_EQ(main.titleHeight, 30);
    EXPECT_EQ(main.title, L"Orvessa");
    EXPECT_EQ(main.font, L"title");
    EXPECT_EQ(main.bgcolor, 0xFFFFFFu);
    EXPECT_EQ(main.color, 0xFFFFFFu);
    EXPECT_EQ(main.strech, 0);
    EXPECT_EQ(main.logo, 0);
    EXPECT_EQ(main.border, 0);

    SkinWindowDesc game;
    game.name = L"GAMEWND";
    skin->GetWindowDesc(game);
    EXPECT_EQ(game.width, 1250);
    EXPECT_EQ(game.height, 690);
    EXPECT_EQ(game.titleHeight, 50);
    EXPECT_EQ(game.title, L"Orvessa");
    EXPECT_EQ(game.font, L"title");
    EXPECT_EQ(game.bgcolor, 0u);
    EXPECT_EQ(game.color, 0xEBEBEBu);
    EXPECT_EQ(game.strech, 1);
    EXPECT_EQ(game.logo, 0);
    EXPECT_EQ(game.border, 2);

    EXPECT_EQ(skin->GetLogoFile(), L"");
    for (const auto& [name, style] : std::map<CString, int> {
             {L"title", 0}, {L"normal", 0}, {L"bold", 1}, {L"hot", 1}, {L"underline", 4}}) {
        SkinFontDesc font;
        font.name = name;
        ASSERT_TRUE(skin->GetFont(font));
        EXPECT_EQ(font.size, 12);
        EXPECT_EQ(font.style, style);
        EXPECT_EQ(font.family, L"宋体");
    }
}

TEST_F(BuiltInSkin, ImagesAndAreasAreAsDesigned)
{
    SkinManager* skin = SkinManager::GetInstance();
    std::vector<SkinImageDesc> images;
    skin->GetImages(L"MAINWND", images);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].name, L"bg");
    EXPECT_EQ(images[0].stand, 348);
    EXPECT_EQ(images[0].extent, RECT {});
    EXPECT_EQ(images[0].strech, 0);
    EXPECT_EQ(images[0].image->nineGrid, 0);

    // The vector still holds the login window's image. A size of 1 afterwards also shows that
    // GetImages replaces the contents rather than adding to them.
    skin->GetImages(L"GAMEWND", images);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].name, L"top");
    EXPECT_EQ(images[0].stand, 347);
    EXPECT_EQ(images[0].strech, 1);
    EXPECT_EQ(images[0].image->nineGrid, 1);
    // The RECT carries four border widths here, left, top, right and bottom, not the corners of an
    // area.
    EXPECT_EQ(images[0].image->margins, (RECT {120, 1, 10, 1}));
    EXPECT_TRUE(m_boxes.empty());

    std::vector<SkinRectDesc> rects;
    skin->GetRects(L"MAINWND", rects);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].name, L"ie");
    EXPECT_EQ(rects[0].bounds, (RECT {432, 262, 1112, 632}));
    EXPECT_EQ(rects[0].strech, 0);
    skin->GetRects(L"GAMEWND", rects);
    ASSERT_EQ(rects.size(), 1u);
    // In the 1250 x 690 window this leaves 2 pixels at the left, right and bottom (1250 - 2 =
    // 1248, 690 - 2 = 688), equal to the border, and starts at 32, the height of image 347.
    EXPECT_EQ(rects[0].bounds, (RECT {2, 32, 1248, 688}));
    EXPECT_EQ(rects[0].strech, 3);
}

TEST_F(BuiltInSkin, ButtonsAreAsDesigned)
{
    struct Row {
        const wchar_t* name;
        const wchar_t* tip;
        int left, top, stand;
        const wchar_t* align;
    };
    const Row login[] = {
        {L"min", L"Ẩn", 1049, 195, 314, L"TopLeft"},        {L"close", L"Đóng", 1077, 185, 311, L"TopLeft"},
        {L"home", L"Trang chủ", 610, 220, 337, L"TopRight"}, {L"pay", L"Nạp", 460, 220, 343, L"TopRight"},
        {L"kf", L"Hỗ trợ", 310, 220, 340, L"TopRight"},      {L"bbs", L"Diễn Đàn", 160, 220, 334, L"TopRight"},
    };
    // Rows are compared by index, so their order is part of the design too. max and restore share
    // one place (29, 1) and one size, so they cover each other exactly.
    const Row game[] = {
        {L"pay", L"Nạp", 650, 2, 343, L"TopRight"},          {L"home", L"Trang chủ", 550, 2, 337, L"TopRight"},
        {L"bbs", L"Diễn Đàn", 450, 2, 334, L"TopRight"},     {L"kf", L"Hỗ trợ", 350, 2, 340, L"TopRight"},
        {L"refresh", L"Làm mới", 250, 8, 350, L"TopRight"},  {L"cache", L"Xóa cache", 150, 8, 353, L"TopRight"},
        {L"pack", L"Thu hồi", 85, 2, 330, L"TopRight"},      {L"min", L"Ẩn", 57, 2, 321, L"TopRight"},
        {L"max", L"Toàn màn hình", 29, 1, 324, L"TopRight"}, {L"restore", L"Hoàn tác", 29, 1, 327, L"TopRight"},
        {L"close", L"Đóng", 3, 1, 318, L"TopRight"},
    };
    auto check = [](const wchar_t* window, const Row* rows, std::size_t count) {
        std::vector<SkinButtonDesc> buttons;
        SkinManager::GetInstance()->GetButtons(window, buttons);
        // A failed ASSERT leaves just this lambda: the rows of that window are skipped, which
        // avoids indexing past the buttons, and the other window is still checked.
        ASSERT_EQ(buttons.size(), count);
        for (std::size_t i = 0; i < count; ++i) {
            const SkinButtonDesc& b = buttons[i];
            EXPECT_EQ(b.name, rows[i].name);
            EXPECT_EQ(b.tip, rows[i].tip);
            EXPECT_EQ(b.left, rows[i].left);
            EXPECT_EQ(b.top, rows[i].top);
            EXPECT_EQ(b.stand, rows[i].stand);
            EXPECT_EQ(b.align, rows[i].align);
            EXPECT_EQ(b.title, L"");
            EXPECT_EQ(b.font, L"");
            EXPECT_EQ(b.icon, 0);
            EXPECT_EQ(b.icon1, 0);
            EXPECT_EQ(b.check, 0);
            EXPECT_EQ(b.style, 0);
            EXPECT_EQ(b.flash, 0);
            EXPECT_EQ(b.color, 0xFFFFFFu);
            EXPECT_EQ(b.hotcolor, 0xFFFFFFu);
        }
    };
    check(L"MAINWND", login, std::size(login));
    check(L"GAMEWND", game, std::size(game));
}

TEST_F(BuiltInSkin, EveryImageHasItsSize)
{
    std::map<int, SIZE> sizes;
    // A button's pictures have consecutive ids, so triple(311, ...) fills in 311, 312 and 313.
    auto triple = [&](int first, SIZE s) {
        for (int i = 0; i < 3; ++i) sizes[first + i] = s;
    };
    triple(311, {48, 41});
    triple(314, {42, 35});
    for (int first : {318, 321, 324, 327, 330}) triple(first, {24, 20});
    for (int first : {334, 337, 340, 343}) triple(first, {84, 26});
    sizes[347] = {1250, 32};
    sizes[348] = {1222, 780};
    // The middle picture of this triple is 4 pixels wider and higher than its neighbours, as is
    // 354 below, so these two sets are listed one by one instead of through triple.
    sizes[350] = {51, 16};
    sizes[351] = {55, 20};
    sizes[352] = {51, 16};
    sizes[353] = {79, 15};
    sizes[354] = {83, 19};
    sizes[355] = {79, 15};
    for (const auto& [id, size] : sizes) {
        EXPECT_EQ(PngSize(id), size) << id;
        // And its double-resolution copy for screens at scale 2.
        EXPECT_EQ(PngSize(id, "PNG@2x"), (SIZE{2 * size.cx, 2 * size.cy})) << id;
        CImageEx image;
        ASSERT_TRUE(image.LoadFromResource(orv::FindResource("PNG", id)));
        EXPECT_EQ(image.GetBPP(), 32) << id;
    }
    // The login background gives the layered window its shape: clear corners, a solid panel.
    CImageEx bg;
    ASSERT_TRUE(bg.LoadFromResource(orv::FindResource("PNG", 348)));
    // Byte 3 of a pixel is its alpha; this is the one of the first pixel.
    EXPECT_EQ(bg.GetBits()[3], 0);
    // Row 400, column 700 at four bytes a pixel: a point inside the login window's "ie" area,
    // which spans 432 to 1112 across and 262 to 632 down.
    const unsigned char* centre = bg.GetBits() + std::size_t(400) * bg.GetPitch() + std::size_t(700) * 4;
    EXPECT_EQ(centre[3], 255);

    for (int size : {16, 32, 48, 64, 128, 256}) {
        CImageEx icon;
        // Each icon size is a resource type of its own under the same id, so size 48 is looked up
        // as ICON48, 128.
        ASSERT_TRUE(icon.LoadFromResource(orv::FindResource("ICON" + std::to_string(size), 128))) << size;
        EXPECT_EQ(icon.GetWidth(), size);
        EXPECT_EQ(icon.GetHeight(), size);
    }
}
