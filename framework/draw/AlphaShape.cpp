#include "framework/draw/AlphaShape.h"

#include <cstring>

namespace orv {

namespace {

// Alpha's top bit of two BGRA pixels read as one little-endian word.
constexpr std::uint64_t kTopBits = 0x8000000080000000ull;

std::uint64_t TwoPixels(const std::uint8_t* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

std::vector<RECT> OpaqueRuns(const std::uint8_t* pixels, int width, int height, int stride, std::uint8_t threshold)
{
    std::vector<RECT> runs;
    if (!pixels || width <= 0 || height <= 0 || stride < width * 4) return runs;
    // At the usual threshold a pixel counts by its alpha's top bit: two at a
    // time through the long clear and opaque stretches of skin art.
    const bool topBit = threshold == 128;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = pixels + std::size_t(y) * std::size_t(stride);
        auto opaque = [&](int x) { return row[std::size_t(x) * 4 + 3] >= threshold; };
        int x = 0;
        while (x < width) {
            if (topBit)
                while (x + 2 <= width && (TwoPixels(row + std::size_t(x) * 4) & kTopBits) == 0) x += 2;
            while (x < width && !opaque(x)) ++x;
            if (x == width) break;
            int from = x;
            if (topBit)
                while (x + 2 <= width && (TwoPixels(row + std::size_t(x) * 4) & kTopBits) == kTopBits) x += 2;
            while (x < width && opaque(x)) ++x;
            runs.push_back({from, y, x, y + 1});
        }
    }
    return runs;
}

} // namespace orv
