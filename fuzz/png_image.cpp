// A skin image (a "PNG" resource of the build's skin) as the skin loads it:
// decoded, premultiplied, then drawn whole, scaled and as a nine-grid.
#include <cstddef>
#include <cstdint>

#include "framework/draw/CBitmap.h"
#include "framework/draw/CDC.h"
#include "fuzz/FuzzSupport.h"
#include "skin/CImageEx.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CImageEx image;
    if (!image.LoadFromStream({data, size})) {
        FUZZ_CHECK(image.IsNull());
        return 0;
    }
    const int w = image.GetWidth(), h = image.GetHeight();
    FUZZ_CHECK(w > 0 && h > 0 && w <= 16384 && h <= 16384);
    FUZZ_CHECK(image.GetBPP() == 32 || image.GetBPP() == 24);
    FUZZ_CHECK(image.HasAlphaChannel() == (image.GetBPP() == 32));
    if (image.GetBPP() == 32) {
        // Premultiplied: no colour is brighter than its pixel's alpha.
        const unsigned char* bits = image.GetBits();
        const int pitch = image.GetPitch();
        for (int y = 0; y < h && y < 64; ++y)
            for (int x = 0; x < w && x < 64; ++x) {
                const unsigned char* px = bits + std::size_t(y) * std::size_t(pitch) + std::size_t(x) * 4;
                FUZZ_CHECK(px[0] <= px[3] && px[1] <= px[3] && px[2] <= px[3]);
            }
    }

    CBitmap bitmap;
    bitmap.CreateBitmap(32, 24);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(&bitmap);
    image.Draw(dc, 0, 0);
    image.DrawInRect(dc, RECT {1, 1, 31, 23});
    image.nineGrid = 1;
    image.margins = {int(data[0] % 8), int(size % 5), int(data[size - 1] % 8), 1};
    image.DrawInRect(dc, RECT {0, 0, 30, 20});
    image.DrawInRect(dc, RECT {-5, -5, 3, 2});
    dc.SelectObject(nullptr);
    return 0;
}
