#include "skin/SkinAlignPoint.h"

#include <algorithm>
#include <cstdint>

#include "framework/core/Text.h"

namespace {

// The offsets come from the skin: a far-out one pins the element to the end
// of what a coordinate can hold instead of overflowing.
LONG Clamped(long long value)
{
    return LONG(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

} // namespace

void SkinAlignPoint(POINT& pos, const CString& align, const RECT& container, const RECT& element)
{
    const long long ew = (long long)element.right - element.left;
    const long long eh = (long long)element.bottom - element.top;
    const bool right = orv::EqualsNoCase(align, L"TopRight") || orv::EqualsNoCase(align, L"BottomRight");
    const bool bottom = orv::EqualsNoCase(align, L"BottomLeft") || orv::EqualsNoCase(align, L"BottomRight");
    if (right) pos.x = Clamped(container.right - ew - pos.x);
    if (bottom) pos.y = Clamped(container.bottom - eh - pos.y);
}
