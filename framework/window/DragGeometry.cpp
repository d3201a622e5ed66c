#include "framework/window/DragGeometry.h"

#include <algorithm>

namespace orv {

namespace {

struct Span {
    LONG low, high;
};

// One axis of a move: the span shifts, and stays within [lo, hi) where it fits
// (a span wider than that keeps its low end on it).
Span Moved(Span s, LONG by, LONG lo, LONG hi, bool limited)
{
    LONG size = s.high - s.low;
    LONG low = s.low + by;
    if (limited) low = std::max(std::min(low, hi - size), lo);
    return {low, low + size};
}

// One axis of a resize from the low end: the high end stays; the size keeps
// within [minSize, maxSize], the minimum winning over the work area.
LONG LowEdge(Span s, LONG by, LONG minSize, LONG maxSize, LONG lo, bool limited)
{
    LONG low = s.low + by;
    low = std::max(low, s.high - maxSize);
    if (limited) low = std::max(low, lo);
    return std::min(low, s.high - minSize);
}

LONG HighEdge(Span s, LONG by, LONG minSize, LONG maxSize, LONG hi, bool limited)
{
    LONG high = s.high + by;
    high = std::min(high, s.low + maxSize);
    if (limited) high = std::min(high, hi);
    return std::max(high, s.low + minSize);
}

} // namespace

RECT DragRect(const RECT& start, int edge, POINT travel, SIZE minTrack, SIZE maxTrack, const RECT& work)
{
    const bool limited = !work.IsEmpty();
    const Span h{start.left, start.right}, v{start.top, start.bottom};
    if (edge == 0) {
        Span x = Moved(h, travel.x, work.left, work.right, limited);
        Span y = Moved(v, travel.y, work.top, work.bottom, limited);
        return {x.low, y.low, x.high, y.high};
    }
    const LONG minW = std::max<LONG>(1, minTrack.cx), minH = std::max<LONG>(1, minTrack.cy);
    const LONG maxW = std::max(minW, maxTrack.cx), maxH = std::max(minH, maxTrack.cy);
    const bool left = edge == int(WMSZ_LEFT) || edge == int(WMSZ_TOPLEFT) || edge == int(WMSZ_BOTTOMLEFT);
    const bool right = edge == int(WMSZ_RIGHT) || edge == int(WMSZ_TOPRIGHT) || edge == int(WMSZ_BOTTOMRIGHT);
    const bool top = edge == int(WMSZ_TOP) || edge == int(WMSZ_TOPLEFT) || edge == int(WMSZ_TOPRIGHT);
    const bool bottom = edge == int(WMSZ_BOTTOM) || edge == int(WMSZ_BOTTOMLEFT) || edge == int(WMSZ_BOTTOMRIGHT);
    RECT r = start;
    if (left) r.left = LowEdge(h, travel.x, minW, maxW, work.left, limited);
    if (right) r.right = HighEdge(h, travel.x, minW, maxW, work.right, limited);
    if (top) r.top = LowEdge(v, travel.y, minH, maxH, work.top, limited);
    if (bottom) r.bottom = HighEdge(v, travel.y, minH, maxH, work.bottom, limited);
    return r;
}

} // namespace orv
