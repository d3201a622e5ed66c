#pragma once
// Places a skin element against the corner of its container that `align`
// names ("TopLeft", "TopRight", "BottomLeft", "BottomRight", any case; other
// words place it as "TopLeft"). On entry pos holds the element's left and top
// offsets from that corner, on return its top-left corner in the container's
// coordinates. Only the element's width and height are used.
#include "framework/core/Types.h"

void SkinAlignPoint(POINT& pos, const CString& align, const RECT& container, const RECT& element);
