/*
 * Text is drawn in pure red on a transparent bitmap, and FindInk then reports how many pixels were
 * touched, the box around them and whether they are all red. The checks use bounds and tolerances
 * rather than exact pixels, because glyph shapes depend on the fonts installed. Format builds the
 * single-line string formats that most cases share.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "framework/draw/CMemDC.h"
#include "framework/draw/Graphics.h"

namespace {

struct Ink {
    int count = 0;
    // Starts inside out, so the first inked pixel sets all four edges. With no ink it stays that
    // way, so the box means something only when count is above 0.
    RECT box {1 << 20, 1 << 20, -1, -1};
    bool onlyRed = true; // every touched pixel is premultiplied pure red
};

Ink FindInk(const CMemDC& dc)
{
    Ink ink;
    const BitmapPixels px = dc.GetPixels();
    for (int y = 0; y < px.height; ++y)
        for (int x = 0; x < px.width; ++x) {
            const DWORD v = dc.GetPixel(x, y);
            // Zero alpha means that nothing was drawn here.
            if ((v >> 24) == 0) continue;
            ++ink.count;
            ink.box.left = std::min<LONG>(ink.box.left, x);
            ink.box.top = std::min<LONG>(ink.box.top, y);
            // One past the pixel, so right and bottom are exclusive like those of other
            // rectangles.
            ink.box.right = std::max<LONG>(ink.box.right, x + 1);
            ink.box.bottom = std::max<LONG>(ink.box.bottom, y + 1);
            // The low 16 bits are green and blue and must be 0. Premultiplied red equals its
            // alpha, so a half-covered edge pixel such as 0x80800000 still counts as pure red.
            if ((v & 0xFFFF) != 0 || ((v >> 16) & 0xFF) != (v >> 24)) ink.onlyRed = false;
        }
    return ink;
}

CStringFormat Format(StringAlignment align, StringAlignment line, StringTrimming trimming)
{
    CStringFormat format(StringFormatFlagsNoWrap);
    format.SetAlignment(align);
    format.SetLineAlignment(line);
    format.SetTrimming(trimming);
    return format;
}

} // namespace

TEST(Graphics, TextLandsInsideItsBoxInItsColour)
{
    CMemDC dc(240, 60);
    CTextFont font(L"sans-serif", 12, FontStyleRegular);
    ASSERT_FALSE(font.IsNull());
    CGraphics g(&dc);
    // A RectF is x, y, width, height: this one spans 20 to 140 across and 10 to 40 down, with its
    // vertical middle at 25.
    const RectF box {20, 10, 120, 30};
    ASSERT_TRUE(g.DrawString(L"Trang chủ Diễn Đàn Hỗ trợ", font, box,
                             Format(StringAlignmentNear, StringAlignmentCenter, StringTrimmingEllipsisCharacter),
                             RGB(255, 0, 0)));
    const Ink ink = FindInk(dc);
    EXPECT_GT(ink.count, 50);
    EXPECT_TRUE(ink.onlyRed);
    EXPECT_GE(ink.box.left, 20);
    EXPECT_GE(ink.box.top, 10);
    EXPECT_LE(ink.box.right, 140);
    EXPECT_LE(ink.box.bottom, 40);
    // Near alignment starts at the left edge; the centred line sits mid-box.
    EXPECT_LE(ink.box.left, 23);
    EXPECT_NEAR((ink.box.top + ink.box.bottom) / 2.0, 25.0, 4.0);
}

TEST(Graphics, AlignmentsPlaceTheTextInTheBox)
{
    struct Case {
        StringAlignment align, line;
    };
    // Spans 10 to 210 across and 10 to 70 down, so the centre is (110, 40). The margins below
    // allow for the gap between the ink and the edges of the text line.
    const RectF box {10, 10, 200, 60};
    CTextFont font(L"sans-serif", 14, FontStyleBold);
    std::vector<Ink> inks;
    for (Case c : {Case{StringAlignmentNear, StringAlignmentNear}, Case{StringAlignmentCenter, StringAlignmentCenter},
                   Case{StringAlignmentFar, StringAlignmentFar}}) {
        CMemDC dc(220, 80);
        CGraphics(&dc).DrawString(L"Nạp", font, box, Format(c.align, c.line, StringTrimmingWord), RGB(255, 0, 0));
        inks.push_back(FindInk(dc));
        // Stops the test if nothing was drawn, as the box would then hold only its starting
        // values.
        ASSERT_GT(inks.back().count, 0);
    }
    EXPECT_LT(inks[0].box.left, 16);
    EXPECT_NEAR((inks[1].box.left + inks[1].box.right) / 2.0, 110.0, 4.0);
    EXPECT_GT(inks[2].box.right, 204);
    EXPECT_LE(inks[2].box.right, 210);
    EXPECT_LT(inks[0].box.top, 16);
    EXPECT_NEAR((inks[1].box.top + inks[1].box.bottom) / 2.0, 40.0, 5.0);
    EXPECT_GT(inks[2].box.bottom, 62);
    EXPECT_LE(inks[2].box.bottom, 70);
}

TEST(Graphics, UnknownFamilyFallsBackToSansSerif)
{
    for (const wchar_t* family : {L"宋体", L"No Such Family 12345", L""}) {
        CTextFont font(family, 12, FontStyleRegular);
        ASSERT_FALSE(font.IsNull());
        // An unknown or empty name reports the generic family, not the one asked for, and text
        // still appears.
        EXPECT_EQ(font.GetFamily(), kGenericSansSerif);
        CMemDC dc(200, 40);
        CGraphics(&dc).DrawString(L"Làm mới", font, RectF {0, 0, 200, 40},
                                  Format(StringAlignmentNear, StringAlignmentCenter, StringTrimmingEllipsisCharacter),
                                  RGB(255, 0, 0));
        EXPECT_GT(FindInk(dc).count, 20);
    }
    EXPECT_TRUE(CTextFont::IsFamilyInstalled(L"SANS-SERIF"));
    CTextFont installed(L"DejaVu Sans", 12, 0);
    // The name is checked only where this font is installed. Both lookups use a different letter
    // case from the usual name, so matching must ignore case.
    if (CTextFont::IsFamilyInstalled(L"dejavu sans")) {
        EXPECT_EQ(installed.GetFamily(), L"DejaVu Sans");
    }
}

TEST(Graphics, SizeBelowOneDrawsNothing)
{
    // Such a size gives a null font, which drawing refuses and measuring reports as an empty size.
    for (float size : {0.0f, 0.5f, -3.0f}) {
        CTextFont font(L"sans-serif", size, 0);
        EXPECT_TRUE(font.IsNull());
        CMemDC dc(100, 30);
        EXPECT_FALSE(CGraphics(&dc).DrawString(L"Đóng", font, RectF {0, 0, 100, 30}, CStringFormat(), RGB(255, 0, 0)));
        EXPECT_EQ(FindInk(dc).count, 0);
        EXPECT_EQ(CGraphics::MeasureString(L"Đóng", font), (SIZE {0, 0}));
    }
    // A font is fine but the box is inside out.
    CTextFont font(L"sans-serif", 12, 0);
    CMemDC dc(100, 30);
    // With a width of -20 the right edge is 30, left of the start at 50.
    CGraphics(&dc).DrawString(L"Đóng", font, RectF {50, 0, -20, 30}, CStringFormat(), RGB(255, 0, 0));
    EXPECT_EQ(FindInk(dc).count, 0);
    // An unbounded box (width 0) still draws.
    CGraphics(&dc).DrawString(L"Đóng", font, RectF {5, 5, 0, 0}, CStringFormat(), RGB(255, 0, 0));
    EXPECT_GT(FindInk(dc).count, 10);
}

TEST(Graphics, LongTextIsTrimmedToTheBox)
{
    const std::wstring text = L"Toàn màn hình Toàn màn hình Toàn màn hình";
    CTextFont font(L"sans-serif", 12, 0);
    // Trimming set to none is included on purpose: even then no ink may pass the box's right edge
    // at 10 + 60 = 70.
    for (StringTrimming trimming : {StringTrimmingEllipsisCharacter, StringTrimmingWord, StringTrimmingNone}) {
        CMemDC dc(300, 30);
        CGraphics(&dc).DrawString(text, font, RectF {10, 0, 60, 30},
                                  Format(StringAlignmentNear, StringAlignmentCenter, trimming), RGB(255, 0, 0));
        const Ink ink = FindInk(dc);
        EXPECT_GT(ink.count, 10);
        EXPECT_LE(ink.box.right, 70) << trimming;
    }
    // A caption that fits is drawn the same with or without trimming.
    CMemDC a(200, 30), b(200, 30);
    CGraphics(&a).DrawString(L"Nạp", font, RectF {0, 0, 200, 30},
                             Format(StringAlignmentNear, StringAlignmentCenter, StringTrimmingWord), RGB(255, 0, 0));
    CGraphics(&b).DrawString(L"Nạp", font, RectF {0, 0, 200, 30},
                             Format(StringAlignmentNear, StringAlignmentCenter, StringTrimmingEllipsisCharacter),
                             RGB(255, 0, 0));
    const BitmapPixels pa = a.GetPixels(), pb = b.GetPixels();
    // An exact comparison works here because both captions use the same font and box, whatever
    // that font looks like.
    EXPECT_EQ(0, std::memcmp(pa.data, pb.data, std::size_t(pa.stride) * pa.height));
}

TEST(Graphics, MeasureStringGrowsWithTheText)
{
    CTextFont font(L"sans-serif", 12, 0);
    const SIZE one = CGraphics::MeasureString(L"Nạp", font);
    const SIZE two = CGraphics::MeasureString(L"Nạp Nạp", font);
    EXPECT_GT(one.cx, 10);
    EXPECT_GE(one.cy, 12);
    // Two words and a space should be about twice as wide; one and a half times leaves room for
    // differences in spacing.
    EXPECT_GT(two.cx, one.cx * 3 / 2);
    EXPECT_EQ(two.cy, one.cy);
    EXPECT_EQ(CGraphics::MeasureString(L"", font), (SIZE {0, 0}));

    // The text is far larger than this one-pixel bitmap, so the extent cannot be limited by the
    // bitmap's size.
    CMemDC dc(1, 1);
    const SIZE extent = dc.GetTextExtent(L"Trang chủ");
    EXPECT_GT(extent.cx, 20);
    EXPECT_EQ(dc.GetTextExtent(L""), (SIZE {0, 0}));
}
