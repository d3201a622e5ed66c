#include "skin/SkinAlignPoint.h"

#include "framework/Text.h"

void SkinAlignPoint(POINT& pos, const CString& align, const RECT& container, const RECT& element)
{
    const LONG ew = element.right - element.left;
    const LONG eh = element.bottom - element.top;
    const bool right = orv::EqualsNoCase(align, L"TopRight") || orv::EqualsNoCase(align, L"BottomRight");
    const bool bottom = orv::EqualsNoCase(align, L"BottomLeft") || orv::EqualsNoCase(align, L"BottomRight");
    if (right) pos.x = container.right - ew - pos.x;
    if (bottom) pos.y = container.bottom - eh - pos.y;
}
