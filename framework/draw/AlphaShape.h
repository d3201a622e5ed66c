#pragma once
// The outline of a picture with per-pixel alpha, for a desktop that cannot
// blend it (no compositor): the window is cut to the pixels at least half
// opaque, which is where an anti-aliased edge reads as the art's own border.
#include <cstdint>
#include <vector>

#include "framework/core/Types.h"

namespace orv {

constexpr std::uint8_t kShapeAlphaThreshold = 128;

// Runs of pixels whose alpha is at least the threshold, row by row, left to
// right, each one row high. pixels: premultiplied BGRA (alpha in byte 3).
std::vector<RECT> OpaqueRuns(const std::uint8_t* pixels, int width, int height, int stride,
                             std::uint8_t threshold = kShapeAlphaThreshold);

// Brings `runs`, the OpaqueRuns of an earlier state of the same picture, up
// to date when only rows [fromRow, toRow) changed, reading only those rows.
// False when the outline stayed what it was.
bool UpdateOpaqueRuns(std::vector<RECT>& runs, const std::uint8_t* pixels, int width, int height, int stride,
                      int fromRow, int toRow, std::uint8_t threshold = kShapeAlphaThreshold);

} // namespace orv
