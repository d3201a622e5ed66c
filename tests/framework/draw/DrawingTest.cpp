/*
 * Each test draws into an in-memory bitmap and compares single pixels with expected values. PNG
 * bytes built by the fixture go through CImage::Load, and the image, a solid fill or a BitBlt then
 * writes to a device context. CMemDC can be drawn on at once, while a plain CDC needs a bitmap
 * selected first. Buffers hold premultiplied colour. Bgra lists blue first but Argb and RGB list
 * red first, so expected values often look reversed.
 */
#include <gtest/gtest.h>

#include "framework/draw/CBitmap.h"
#include "framework/draw/CDC.h"
#include "framework/draw/CImage.h"
#include "framework/draw/CMemDC.h"
#include "tests/framework/draw/PngFixture.h"

using testpng::Argb;
using testpng::Bgra;

TEST(Drawing, NewBitmapIsTransparentAndFillIsOpaque)
{
    CMemDC dc(8, 6);
    const BitmapPixels px = dc.GetPixels();
    ASSERT_EQ(px.width, 8);
    ASSERT_EQ(px.height, 6);
    // Eight pixels of 4 bytes need 32; a row may be padded beyond that.
    ASSERT_GE(px.stride, 32);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(dc.GetPixel(x, y), 0u);

    // The right and bottom edges are left out: columns 2 to 4 and rows 1 to 2 are filled, so (5,
    // 2) and (2, 3) stay clear.
    dc.FillSolidRect(RECT{2, 1, 5, 3}, RGB(10, 20, 30));
    EXPECT_EQ(dc.GetPixel(2, 1), Argb(255, 10, 20, 30));
    EXPECT_EQ(dc.GetPixel(4, 2), Argb(255, 10, 20, 30));
    EXPECT_EQ(dc.GetPixel(5, 2), 0u);
    EXPECT_EQ(dc.GetPixel(1, 1), 0u);
    EXPECT_EQ(dc.GetPixel(2, 3), 0u);
}

TEST(Drawing, BitBltCopiesPixelsWithTheirAlpha)
{
    CMemDC src(4, 4);
    src.FillSolidRect(0, 0, 4, 4, RGB(200, 0, 0));
    CMemDC dst(10, 10);
    dst.FillSolidRect(0, 0, 10, 10, RGB(0, 0, 255));
    // A transparent source area replaces the destination too: a copy, not a blend.
    CMemDC clear(2, 2);
    // Four pixels from 3 on cover 3 to 6, so (7, 7) keeps the blue background.
    EXPECT_TRUE(dst.BitBlt(3, 3, 4, 4, &src, 0, 0, SRCCOPY));
    EXPECT_TRUE(dst.BitBlt(0, 0, 2, 2, &clear, 0, 0, SRCCOPY));
    EXPECT_EQ(dst.GetPixel(3, 3), Argb(255, 200, 0, 0));
    EXPECT_EQ(dst.GetPixel(6, 6), Argb(255, 200, 0, 0));
    EXPECT_EQ(dst.GetPixel(7, 7), Argb(255, 0, 0, 255));
    EXPECT_EQ(dst.GetPixel(1, 1), 0u);
    EXPECT_EQ(dst.GetPixel(2, 2), Argb(255, 0, 0, 255));
}

TEST(Drawing, DCWithoutBitmapDrawsNowhere)
{
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    EXPECT_TRUE(dc.IsNull());
    dc.FillSolidRect(0, 0, 5, 5, RGB(1, 2, 3));
    CImage image;
    ASSERT_EQ(image.Load(testpng::Solid(2, 2, {1, 2, 3, 255})), S_OK);
    // The image did load, so the failure comes from the context having no bitmap.
    EXPECT_FALSE(image.Draw(dc, 0, 0));

    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(3, 3));
    // SelectObject returns the bitmap selected before: null here, and this bitmap when it is taken
    // out again below.
    EXPECT_EQ(dc.SelectObject(&bitmap), nullptr);
    EXPECT_TRUE(image.Draw(dc, 0, 0));
    EXPECT_EQ(dc.SelectObject(nullptr), &bitmap);
    // The source was given as blue 1, green 2, red 3. It is 2 x 2, so (2, 2) of the 3 x 3 bitmap
    // is untouched.
    EXPECT_EQ(bitmap.GetPixel(1, 1), Argb(255, 3, 2, 1));
    EXPECT_EQ(bitmap.GetPixel(2, 2), 0u);
}

TEST(Drawing, AlphaPngDecodesToStraightBgraMarkedWithAlpha)
{
    CImage image;
    ASSERT_EQ(image.Load(testpng::MakeBgra(3, 2, [](int x, int y) {
                  return Bgra{std::uint8_t(200), std::uint8_t(x * 10), std::uint8_t(y * 10), std::uint8_t(128)};
              })),
              S_OK);
    EXPECT_EQ(image.GetWidth(), 3);
    EXPECT_EQ(image.GetHeight(), 2);
    EXPECT_EQ(image.GetBPP(), 32);
    EXPECT_TRUE(image.HasAlphaChannel());
    // One pitch down is row 1. Its pixel x = 2 has green 2 * 10 = 20 and red 1 * 10 = 10;
    // premultiplying by 128 would have roughly halved them.
    const unsigned char* row1 = image.GetBits() + image.GetPitch();
    EXPECT_EQ(row1[2 * 4 + 0], 200); // not premultiplied by the base image
    EXPECT_EQ(row1[2 * 4 + 1], 20);
    EXPECT_EQ(row1[2 * 4 + 2], 10);
    EXPECT_EQ(row1[2 * 4 + 3], 128);
}

TEST(Drawing, OpaquePngIs24BitAndDrawsByCopy)
{
    CImage image;
    // The alpha of 0 given here has no effect: the picture has no alpha channel and draws as
    // opaque.
    ASSERT_EQ(image.Load(testpng::MakeBgr(4, 4, [](int, int) { return Bgra{30, 60, 90, 0}; })), S_OK);
    EXPECT_EQ(image.GetBPP(), 24);
    EXPECT_FALSE(image.HasAlphaChannel());

    CMemDC dc(8, 8);
    dc.FillSolidRect(0, 0, 8, 8, RGB(255, 255, 255));
    ASSERT_TRUE(image.Draw(dc, 2, 2, 4, 4, 0, 0, 4, 4));
    EXPECT_EQ(dc.GetPixel(2, 2), Argb(255, 90, 60, 30));
    EXPECT_EQ(dc.GetPixel(5, 5), Argb(255, 90, 60, 30));
    EXPECT_EQ(dc.GetPixel(6, 6), Argb(255, 255, 255, 255));

    // Into a transparent buffer a copy is opaque.
    CMemDC clear(4, 4);
    image.Draw(clear, 0, 0);
    EXPECT_EQ(clear.GetPixel(3, 0), Argb(255, 90, 60, 30));
}

TEST(Drawing, AlphaImageComposesSourceOver)
{
    CImage image;
    // Premultiplied by hand: blue 100 at alpha 128 is blue 200 straight.
    ASSERT_TRUE(image.Create(1, 1, 32, true));
    unsigned char* px = image.GetBits();
    // The bytes are blue, green, red, alpha.
    px[0] = 100, px[1] = 0, px[2] = 0, px[3] = 128;

    CMemDC dc(3, 1);
    dc.FillSolidRect(0, 0, 1, 1, RGB(0, 200, 0));
    image.Draw(dc, 0, 0); // over opaque green
    image.Draw(dc, 1, 0); // over nothing
    // green 200 * (255 - 128) / 255 = 99.6
    const DWORD over = dc.GetPixel(0, 0);
    EXPECT_EQ(over >> 24, 255u);
    // Source-over adds the premultiplied source to what remains of the destination. Blue is 100 +
    // 0, and alpha is 128 + 255 * 127 / 255 = 255.
    EXPECT_EQ(over & 0xFF, 100u);
    EXPECT_NEAR(double((over >> 8) & 0xFF), 99.6, 1.0);
    // Nothing lies beneath this pixel, so the source arrives unchanged, still premultiplied.
    EXPECT_EQ(dc.GetPixel(1, 0), Argb(128, 0, 0, 100));
    EXPECT_EQ(dc.GetPixel(2, 0), 0u);
}

TEST(Drawing, DrawScalesTheSourceRectangle)
{
    CImage image;
    // Left half red, right half blue, 4 x 2.
    ASSERT_EQ(image.Load(testpng::MakeBgr(4, 2, [](int x, int) {
                  return x < 2 ? Bgra{0, 0, 255, 255} : Bgra{255, 0, 0, 255};
              })),
              S_OK);
    CMemDC dc(16, 8);
    // Each source pixel becomes 4 x 4, so the colours meet between columns 7 and 8. The probes at
    // 4 and 11 keep away from that seam, where scaling may mix them.
    ASSERT_TRUE(image.Draw(dc, 0, 0, 16, 8, 0, 0, 4, 2));
    EXPECT_EQ(dc.GetPixel(0, 0), Argb(255, 255, 0, 0));
    EXPECT_EQ(dc.GetPixel(4, 7), Argb(255, 255, 0, 0));
    EXPECT_EQ(dc.GetPixel(15, 7), Argb(255, 0, 0, 255));
    EXPECT_EQ(dc.GetPixel(11, 3), Argb(255, 0, 0, 255));

    // Only the blue half of the source, stretched over the whole buffer.
    CMemDC part(16, 8);
    ASSERT_TRUE(image.Draw(part, 0, 0, 16, 8, 2, 0, 2, 2));
    // Every column is checked because a scaler that sampled outside the source rectangle would
    // bring red in at the left edge.
    for (int x = 0; x < 16; ++x) ASSERT_EQ(part.GetPixel(x, 4), Argb(255, 0, 0, 255)) << x;

    // Empty or out-of-image rectangles draw nothing.
    CMemDC none(4, 4);
    EXPECT_FALSE(image.Draw(none, 0, 0, 0, 4, 0, 0, 4, 2));
    // The source would span columns 2 to 5 of an image only 4 wide.
    EXPECT_FALSE(image.Draw(none, 0, 0, 4, 4, 2, 0, 4, 2));
    EXPECT_EQ(none.GetPixel(0, 0), 0u);
}

TEST(Drawing, UndecodableBytesLeaveANullImage)
{
    CImage image;
    const std::vector<unsigned char> junk = {0x89, 'P', 'N', 'G', 1, 2, 3};
    EXPECT_EQ(image.Load(junk), E_FAIL);
    EXPECT_TRUE(image.IsNull());
    EXPECT_EQ(image.GetWidth(), 0);

    std::vector<unsigned char> truncated = testpng::Solid(16, 16, {1, 2, 3, 4});
    // Half of a valid file: a decode that breaks off part-way must leave no image at all.
    truncated.resize(truncated.size() / 2);
    EXPECT_EQ(image.Load(truncated), E_FAIL);
    EXPECT_TRUE(image.IsNull());
    EXPECT_EQ(image.Load({}), E_FAIL);

    // The same object can load again after failures.
    ASSERT_EQ(image.Load(testpng::Solid(2, 2, {1, 2, 3, 4})), S_OK);
    image.Destroy();
    EXPECT_TRUE(image.IsNull());
    EXPECT_EQ(image.GetBPP(), 0);
}

TEST(Drawing, ViewportOriginMovesEveryDrawing)
{
    CImage image;
    ASSERT_EQ(image.Load(testpng::Solid(2, 2, {9, 8, 7, 255})), S_OK);
    CMemDC dc(20, 20);
    // The setter returns the previous origin. From here logical (0, 0) is pixel (10, 5), and the
    // image drawn at (2, 2) lands on (12, 7).
    EXPECT_EQ(dc.SetViewportOrg(10, 5), (POINT {0, 0}));
    dc.FillSolidRect(0, 0, 1, 1, RGB(1, 2, 3));
    image.Draw(dc, 2, 2);
    EXPECT_EQ(dc.GetPixel(10, 5), Argb(255, 1, 2, 3));
    EXPECT_EQ(dc.GetPixel(0, 0), 0u);
    EXPECT_EQ(dc.GetPixel(12, 7), Argb(255, 7, 8, 9));
    EXPECT_EQ(dc.GetPixel(2, 2), 0u);

    // Copying out of it reads through its origin too: (0, 0) is the filled pixel.
    CMemDC copy(4, 4);
    copy.BitBlt(0, 0, 4, 4, &dc, 0, 0);
    EXPECT_EQ(copy.GetPixel(0, 0), Argb(255, 1, 2, 3));
    EXPECT_EQ(copy.GetPixel(2, 2), Argb(255, 7, 8, 9));
    EXPECT_EQ(dc.SetViewportOrg(0, 0), (POINT {10, 5}));
    dc.FillSolidRect(0, 0, 1, 1, RGB(4, 5, 6));
    EXPECT_EQ(dc.GetPixel(0, 0), Argb(255, 4, 5, 6));
}
