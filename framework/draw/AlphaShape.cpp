#include "framework/draw/AlphaShape.h"

namespace orv {

std::vector<RECT> OpaqueRuns(const std::uint8_t* pixels, int width, int height, int stride, std::uint8_t threshold)
{
    std::vector<RECT> runs;
    if (!pixels || width <= 0 || height <= 0 || stride < width * 4) return runs;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* alpha = pixels + std::size_t(y) * std::size_t(stride) + 3;
        int x = 0;
        while (x < width) {
            while (x < width && alpha[std::size_t(x) * 4] < threshold) ++x;
            if (x == width) break;
            int from = x;
            while (x < width && alpha[std::size_t(x) * 4] >= threshold) ++x;
            runs.push_back({from, y, x, y + 1});
        }
    }
    return runs;
}

} // namespace orv
