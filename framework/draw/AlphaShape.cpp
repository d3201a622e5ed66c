#include "framework/draw/AlphaShape.h"

#include <algorithm>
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

bool UpdateOpaqueRuns(std::vector<RECT>& runs, const std::uint8_t* pixels, int width, int height, int stride,
                      int fromRow, int toRow, std::uint8_t threshold)
{
    const int from = std::clamp(fromRow, 0, std::max(0, height));
    const int to = std::clamp(toRow, from, std::max(0, height));
    std::vector<RECT> rows;
    if (pixels && to > from) rows = OpaqueRuns(pixels + std::size_t(from) * std::size_t(stride), width, to - from, stride, threshold);
    for (RECT& r : rows) {
        r.top += from;
        r.bottom += from;
    }
    // The runs are in row order: those of the changed rows are one stretch.
    auto rowAbove = [](const RECT& r, int y) { return r.top < y; };
    auto first = std::lower_bound(runs.begin(), runs.end(), from, rowAbove);
    auto last = std::lower_bound(first, runs.end(), to, rowAbove);
    if (std::equal(first, last, rows.begin(), rows.end())) return false;
    const auto at = runs.erase(first, last);
    runs.insert(at, rows.begin(), rows.end());
    return true;
}

} // namespace orv
