#pragma once

// Small helpers shared by the files that make up CWnd (CWnd.cpp, CWndGeometry.cpp,
// CWndPaint.cpp, WindowFunctions.cpp); not part of the framework's interface.

#include <algorithm>
#include <cstdint>

#include "framework/window/CUiThread.h"
#include "framework/window/CWnd.h"

namespace orv::wnd_detail {

inline CWnd* Live(HWND hwnd) { return CUiThread::Instance().Lookup(hwnd); }

inline RECT Union(const RECT& a, const RECT& b)
{
    if (a.IsEmpty()) return b;
    if (b.IsEmpty()) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

inline RECT Offset(RECT r, int dx, int dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

inline HWND DesktopHandle()
{
    static HWND__* const desktop = reinterpret_cast<HWND>(std::uintptr_t(0x10));
    return desktop;
}

inline constexpr LONG kMaxTrack = 32767;

} // namespace orv::wnd_detail
