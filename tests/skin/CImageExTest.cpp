/*
 * Checks how skin pictures are decoded, premultiplied, stretched, cut into a nine-piece grid,
 * released and decoded again, and how an element is placed against a corner of its container. The
 * pictures are made in memory by the PNG fixture, loaded from a stream or registered as a
 * resource, drawn on a memory surface and read back pixel by pixel. A fresh surface reads as 0, so
 * an untouched pixel can be told from a drawn one. Tests that register resources reset the
 * overrides at their end, because registrations outlive the image that used them.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "framework/draw/CMemDC.h"
#include "framework/system/Resources.h"
#include "skin/CImageEx.h"
#include "skin/SkinAlignPoint.h"
#include "tests/framework/draw/PngFixture.h"

using testpng::Argb;
using testpng::Bgra;

namespace {

// Steps four bytes a pixel whatever GetBPP says; the opaque test reads an image reported as 24
// bits through it as well. The bytes come back as blue, green, red, alpha.
const unsigned char* PixelAt(const CImage& image, int x, int y)
{
    return image.GetBits() + std::size_t(y) * image.GetPitch() + std::size_t(x) * 4;
}

// Compares row by row over the visible width, so neither differing strides nor bytes after the
// last pixel of a row can affect the result.
bool SameBuffers(const CMemDC& a, const CMemDC& b)
{
    const BitmapPixels pa = a.GetPixels(), pb = b.GetPixels();
    if (pa.width != pb.width || pa.height != pb.height) return false;
    for (int y = 0; y < pa.height; ++y)
        if (std::memcmp(pa.data + y * pa.stride, pb.data + y * pb.stride, std::size_t(pa.width) * 4) != 0) return false;
    return true;
}

// A caption-strip-like image: every pixel distinct by position, a few
// translucent, so that copies and stretches can be told apart.
Bgra StripPixel(int x, int y)
{
    // Blue repeats every 256 columns and red tells the repeats apart: x = 700 gives blue 188 and
    // red 2 * 40 + 10 = 90. Green stays within a byte up to row 36. Row 0 is the translucent one.
    return Bgra {std::uint8_t(x & 0xFF), std::uint8_t(y * 7), std::uint8_t((x >> 8) * 40 + 10),
                 std::uint8_t(y == 0 ? 160 : 255)};
}

} // namespace

TEST(CImageEx, PremultipliesByAlphaRoundingDown)
{
    struct Case {
        Bgra in;
        Bgra out;
    };
    // The row with alpha 1 separates truncation from rounding: 128 * 1 / 255 is 0.502, which
    // rounding to nearest would turn into 1.
    const Case cases[] = {
        {{200, 100, 50, 128}, {100, 50, 25, 128}},  // 200*128/255 = 100.39
        {{255, 255, 255, 0}, {0, 0, 0, 0}},         // fully transparent of any colour
        {{17, 99, 254, 255}, {17, 99, 254, 255}},   // opaque unchanged
        {{255, 1, 128, 1}, {1, 0, 0, 1}},           // 255*1/255 = 1, 1/255 = 0, 128/255 = 0
        {{254, 254, 254, 254}, {253, 253, 253, 254}}, // 254*254/255 = 253.0039
    };
    const int n = int(std::size(cases));
    // The cases become a picture one pixel high, so column i holds case i.
    const auto png = testpng::MakeBgra(n, 1, [&](int x, int) { return cases[x].in; });

    CImageEx image;
    ASSERT_TRUE(image.LoadFromStream(png));
    ASSERT_EQ(image.GetBPP(), 32);
    for (int i = 0; i < n; ++i) {
        const unsigned char* p = PixelAt(image, i, 0);
        EXPECT_EQ(p[0], cases[i].out.b) << i;
        EXPECT_EQ(p[1], cases[i].out.g) << i;
        EXPECT_EQ(p[2], cases[i].out.r) << i;
        EXPECT_EQ(p[3], cases[i].out.a) << i;
    }
    EXPECT_EQ(image.nineGrid, 0);
    EXPECT_EQ(image.margins, RECT {});
}

TEST(CImageEx, OpaquePngIsNotPremultipliedAndDrawsByCopy)
{
    CImageEx image;
    ASSERT_TRUE(image.LoadFromStream(testpng::MakeBgr(3, 3, [](int x, int y) {
        return Bgra {std::uint8_t(200 + x), std::uint8_t(100 + y), 50, 0};
    })));
    EXPECT_EQ(image.GetBPP(), 24);
    // With no alpha channel there is nothing to multiply, and the call says so by returning false;
    // the colours below are still the ones put in.
    EXPECT_FALSE(image.PremultiplyAlpha());
    const unsigned char* p = PixelAt(image, 2, 1);
    EXPECT_EQ(p[0], 202);
    EXPECT_EQ(p[1], 101);
    EXPECT_EQ(p[2], 50);

    CMemDC dc(5, 5);
    dc.FillSolidRect(0, 0, 5, 5, RGB(9, 9, 9));
    image.DrawInRect(dc, RECT {1, 1, 4, 4});
    // The rectangle starts at (1, 1), so this is source pixel (2, 1): blue 200 + 2, green 100 + 1.
    // It comes out opaque although the generator gave alpha 0.
    EXPECT_EQ(dc.GetPixel(3, 2), Argb(255, 50, 101, 202));
    // The right and bottom edges are exclusive, so (4, 4) keeps the fill colour.
    EXPECT_EQ(dc.GetPixel(4, 4), Argb(255, 9, 9, 9));
}

TEST(CImageEx, LoadsFromAResourceAndFailsWithoutOne)
{
    orv::RegisterResource("PNG", 9001, testpng::Solid(6, 4, {0, 0, 255, 255}));
    orv::RegisterResource("PNG", 9002, std::vector<unsigned char> {});
    orv::RegisterResource("PNG", 9003, std::string("not a png"));

    CImageEx image;
    EXPECT_TRUE(image.LoadFromResource(orv::FindResource("PNG", 9001)));
    EXPECT_EQ(image.GetWidth(), 6);
    EXPECT_EQ(image.GetHeight(), 4);
    // 9002 is empty, 9003 is no PNG and 9004 was not registered here. All three must end the same
    // way: a null image whose drawing leaves the surface untouched.
    for (int id : {9002, 9003, 9004}) {
        CImageEx failed;
        EXPECT_FALSE(failed.LoadFromResource(orv::FindResource("PNG", id))) << id;
        EXPECT_TRUE(failed.IsNull()) << id;
        CMemDC dc(4, 4);
        failed.DrawInRect(dc, RECT {0, 0, 4, 4});
        EXPECT_EQ(dc.GetPixel(1, 1), 0u);
    }
    orv::ResetResourceOverrides();
}

TEST(CImageEx, PlainImageFillsTheRectangle)
{
    CImageEx image;
    ASSERT_TRUE(image.LoadFromStream(testpng::Solid(10, 5, {0, 255, 0, 255})));
    CMemDC dc(30, 20);
    // The target is 20 x 10, twice the picture each way. Its last pixel is (24, 14), since 25 and
    // 15 are already outside.
    image.DrawInRect(dc, RECT {5, 5, 25, 15});
    EXPECT_EQ(dc.GetPixel(5, 5), Argb(255, 0, 255, 0));
    EXPECT_EQ(dc.GetPixel(24, 14), Argb(255, 0, 255, 0));
    EXPECT_EQ(dc.GetPixel(25, 14), 0u);
    EXPECT_EQ(dc.GetPixel(4, 5), 0u);
}

TEST(CImageEx, NineGridAtItsOwnSizeIsThePlainDraw)
{
    CImageEx image;
    ASSERT_TRUE(image.LoadFromStream(testpng::MakeBgra(1250, 32, StripPixel)));
    CMemDC plain(1260, 40), grid(1260, 40);
    image.DrawInRect(plain, RECT {3, 4, 1253, 36});
    image.nineGrid = 1;
    image.margins = {120, 1, 10, 1};
    image.DrawInRect(grid, RECT {3, 4, 1253, 36});
    // The comparison takes in the translucent row 0, where a piece blended twice at a seam would
    // come out different from the plain draw.
    EXPECT_TRUE(SameBuffers(plain, grid));
    // Drawn whole, a pixel lands exactly where it was.
    const unsigned char* src = PixelAt(image, 700, 20);
    // The rectangle's offset of (3, 4) moves (700, 20) to (703, 24). Row 20 is opaque, so blending
    // leaves the source bytes as they are.
    EXPECT_EQ(grid.GetPixel(703, 24), Argb(src[3], src[2], src[1], src[0]));
}

TEST(CImageEx, NineGridKeepsCornersAndStretchesTheCentreAcross)
{
    CImageEx image;
    ASSERT_TRUE(image.LoadFromStream(testpng::MakeBgra(1250, 32, StripPixel)));
    image.nineGrid = 1;
    image.margins = {120, 1, 10, 1};
    CMemDC dc(2000, 32);
    image.DrawInRect(dc, RECT {0, 0, 2000, 32});

    auto source = [&](int x, int y) {
        const unsigned char* p = PixelAt(image, x, y);
        return Argb(p[3], p[2], p[1], p[0]);
    };
    // Left 120 and right 10 columns, every row, unscaled.
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 120; ++x) ASSERT_EQ(dc.GetPixel(x, y), source(x, y)) << x << "," << y;
        // The right margin moves with the target's edge: source columns 1240 to 1249 land on 1990
        // to 1999.
        for (int x = 0; x < 10; ++x) ASSERT_EQ(dc.GetPixel(1990 + x, y), source(1240 + x, y)) << x << "," << y;
    }
    // Between them, each row keeps its own row's colour (green is 7 * y):
    // the stretch is horizontal only. Blue follows x across the stretch.
    for (int y = 0; y < 32; ++y)
        for (int x = 120; x < 1990; x += 37) {
            const DWORD v = dc.GetPixel(x, y);
            const unsigned alpha = v >> 24;
            ASSERT_EQ(alpha, y == 0 ? 160u : 255u) << x << "," << y;
            // Colours are premultiplied, so the expected green is scaled by alpha as well; row 16,
            // for example, gives 112. The tolerance of 1 leaves room for interpolation.
            ASSERT_NEAR(double((v >> 8) & 0xFF), double(y * 7 * alpha / 255), 1.0) << x << "," << y;
        }
    // The middle 1120 source columns (1250 - 120 - 10) cover 1870 target columns. 1055 - 120 = 935
    // is half of that, so the source column is 120 + 560 = 680, whose blue is 680 & 0xFF = 168.
    const DWORD mid = dc.GetPixel(1055, 16); // 935 of 1870 stretched columns -> source column ~680
    EXPECT_NEAR(double(mid & 0xFF), double(680 & 0xFF), 2.0);
}

TEST(CImageEx, NineGridSkipsPiecesThatWouldBeEmpty)
{
    // Each quadrant of a 20 x 20 image its own colour, margins 10 all round.
    CImageEx image;
    ASSERT_TRUE(image.LoadFromStream(testpng::MakeBgra(20, 20, [](int x, int y) {
        return Bgra {std::uint8_t(x < 10 ? 255 : 0), std::uint8_t(y < 10 ? 255 : 0), 0, 255};
    })));
    CMemDC dc(30, 30);
    // Narrower than l + r: the corners are drawn (overlapping), the edges and centre are not.
    EXPECT_TRUE(image.DrawNineGrid(dc, 0, 0, 15, 15, 10, 10, 10, 10));
    // Argb takes alpha, red, green, blue while Bgra lists blue first, so the top left quadrant
    // {255, 255, 0, 255} reads as (255, 0, 255, 255) here.
    EXPECT_EQ(dc.GetPixel(0, 0), Argb(255, 0, 255, 255));
    EXPECT_EQ(dc.GetPixel(14, 0), Argb(255, 0, 255, 0));
    EXPECT_EQ(dc.GetPixel(0, 14), Argb(255, 0, 0, 255));
    EXPECT_EQ(dc.GetPixel(14, 14), Argb(255, 0, 0, 0));
    EXPECT_EQ(dc.GetPixel(15, 15), 0u);

    // Margins of 0 on one side: no corner pieces there, the rest stretches.
    CMemDC wide(40, 20);
    // The margins are left, top, right, bottom. Top and bottom take 10 rows each of the 20, so no
    // centre row is left, and both strips stretch from 20 to 40 columns.
    image.DrawNineGrid(wide, 0, 0, 40, 20, 0, 10, 0, 10);
    EXPECT_EQ(wide.GetPixel(0, 0), Argb(255, 0, 255, 255));
    EXPECT_EQ(wide.GetPixel(39, 19), Argb(255, 0, 0, 0));
}

TEST(SkinAlignPoint, PlacesAgainstTheNamedCorner)
{
    struct Case {
        const wchar_t* align;
        POINT in;
        POINT out;
    };
    const RECT container {0, 0, 1250, 690};
    const RECT element {0, 0, 24, 20};
    // For the right and bottom corners the offset counts inwards from the far edge: 1250 - 24 - 3
    // = 1223 and 690 - 20 - 1 = 669. An offset of -5 pushes the element out, to 1231. Case does
    // not matter, and a name that is not one of the corners leaves the point unchanged.
    const Case cases[] = {
        {L"TopLeft", {3, 1}, {3, 1}},       {L"TopRight", {3, 1}, {1223, 1}}, {L"topright", {3, 1}, {1223, 1}},
        {L"BottomLeft", {3, 1}, {3, 669}},  {L"BottomRight", {3, 1}, {1223, 669}},
        {L"bottomright", {3, 1}, {1223, 669}}, {L"BOTTOMRIGHT", {3, 1}, {1223, 669}},
        {L"Middle", {3, 1}, {3, 1}},        {L"Right", {3, 1}, {3, 1}},       {L"", {3, 1}, {3, 1}},
        {L"TopRight", {-5, 7}, {1231, 7}},
    };
    for (const Case& c : cases) {
        POINT p = c.in;
        SkinAlignPoint(p, c.align, container, element);
        EXPECT_EQ(p, c.out) << std::string(c.align, c.align + wcslen(c.align));
    }
    // Only the element's size counts, not where it is.
    POINT p {3, 1};
    SkinAlignPoint(p, L"BottomRight", container, RECT {500, 300, 524, 320});
    EXPECT_EQ(p, (POINT {1223, 669}));
}

TEST(SkinAlignPoint, OffsetsBeyondTheCoordinateRangePinToItsEnds)
{
    const RECT container {0, 0, 1250, 690};
    POINT p {INT32_MIN, INT32_MIN};
    SkinAlignPoint(p, L"BottomRight", container, RECT {0, 0, 24, 20});
    // 1250 - 24 + 2147483648 is 2147484874, above the largest 32-bit value, so the result is held
    // at that value instead of wrapping to a negative one.
    EXPECT_EQ(p, (POINT {INT32_MAX, INT32_MAX}));
    p = {INT32_MAX, 0};
    SkinAlignPoint(p, L"TopRight", RECT {INT32_MIN, 0, INT32_MIN, 0}, RECT {0, 0, 24, 20});
    EXPECT_EQ(p.x, INT32_MIN);
    // An element whose edges are the range's ends is as wide as that.
    p = {0, 0};
    // The width is 4294967295, which 32-bit arithmetic would wrap to -1, placing the element at
    // 1251. Worked out in full, the position lies far below the range and is pinned to its lower
    // end.
    SkinAlignPoint(p, L"TopRight", container, RECT {INT32_MIN, 0, INT32_MAX, 0});
    EXPECT_EQ(p.x, INT32_MIN);
}

TEST(CImageEx, NineGridMarginsBeyondTheImageDrawOnlyWhatFits)
{
    CImageEx image;
    ASSERT_TRUE(image.LoadFromStream(testpng::MakeBgra(20, 20, [](int, int) { return Bgra {0, 0, 255, 255}; })));
    image.nineGrid = 1;
    // Margins as a skin may write them: every piece that needs them is left out.
    for (const RECT& m : {RECT {INT32_MIN, 0, 0, 0}, RECT {0, INT32_MAX, 0, 0}, RECT {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN}}) {
        image.margins = m;
        CMemDC dc(30, 30);
        image.DrawInRect(dc, RECT {0, 0, 30, 30});
        // The return value is true although nothing reached the surface: leaving pieces out is not
        // a failure.
        EXPECT_TRUE(image.DrawNineGrid(dc, INT32_MAX - 10, INT32_MIN, 10, 30, m.left, m.top, m.right, m.bottom));
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x) ASSERT_EQ(dc.GetPixel(x, y), 0u) << x << "," << y;
    }
    // Sane margins still draw the whole area.
    image.margins = {2, 2, 2, 2};
    CMemDC dc(30, 30);
    image.DrawInRect(dc, RECT {0, 0, 30, 30});
    EXPECT_EQ(dc.GetPixel(15, 15), Argb(255, 255, 0, 0));
    EXPECT_EQ(dc.GetPixel(29, 29), Argb(255, 255, 0, 0));
}

TEST(CImageEx, AReleasedSkinImageDecodesToTheSamePixelsWithItsNineGrid)
{
    orv::RegisterResource("PNG", 9011, testpng::MakeBgra(24, 10, StripPixel));
    CImageEx image;
    ASSERT_TRUE(image.LoadSkinImage(9011));
    image.nineGrid = 1;
    image.margins = {3, 2, 3, 2};
    CMemDC before(40, 16);
    // Drawn at another size than its own, 24 x 10 to 40 x 16, so the later comparison would also
    // notice lost margins or a lost nineGrid flag.
    image.DrawInRect(before, RECT {0, 0, 40, 16});

    image.ReleaseDecoded();
    EXPECT_TRUE(image.IsReleased());
    // A released image counts as null too, so IsReleased is what tells it from one that failed to
    // load.
    EXPECT_TRUE(image.IsNull());
    EXPECT_TRUE(image.Redecode());
    EXPECT_FALSE(image.IsReleased());
    EXPECT_EQ(image.GetWidth(), 24);
    CMemDC after(40, 16);
    image.DrawInRect(after, RECT {0, 0, 40, 16});
    EXPECT_TRUE(SameBuffers(before, after));

    // An image of other bytes has nothing to decode again from: it keeps its pixels.
    CImageEx streamed;
    ASSERT_TRUE(streamed.LoadFromStream(testpng::Solid(4, 4, {0, 0, 255, 255})));
    streamed.ReleaseDecoded();
    EXPECT_FALSE(streamed.IsReleased());
    EXPECT_EQ(streamed.GetWidth(), 4);
    orv::ResetResourceOverrides();
}
