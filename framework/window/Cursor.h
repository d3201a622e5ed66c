#pragma once
// System cursors. LoadCursor(nullptr, IDC_...) gives a handle of one of the
// shared system cursors; SetCursor makes it the cursor of the window under
// the pointer (applied to the native window after the current input event
// has been handled, so a WM_SETCURSOR / WM_MOUSEMOVE pair does not flicker).
#include "framework/Platform.h"
#include "framework/core/Types.h"

inline const LPCWSTR IDC_ARROW = MAKEINTRESOURCEW(32512);
inline const LPCWSTR IDC_IBEAM = MAKEINTRESOURCEW(32513);
inline const LPCWSTR IDC_WAIT = MAKEINTRESOURCEW(32514);
inline const LPCWSTR IDC_SIZENWSE = MAKEINTRESOURCEW(32642);
inline const LPCWSTR IDC_SIZENESW = MAKEINTRESOURCEW(32643);
inline const LPCWSTR IDC_SIZEWE = MAKEINTRESOURCEW(32644);
inline const LPCWSTR IDC_SIZENS = MAKEINTRESOURCEW(32645);
inline const LPCWSTR IDC_HAND = MAKEINTRESOURCEW(32649);

// nullptr for an id that is not a system cursor (or a non-null module).
HCURSOR LoadCursor(HINSTANCE hInstance, LPCWSTR name);
inline HCURSOR LoadCursorW(HINSTANCE hInstance, LPCWSTR name) { return LoadCursor(hInstance, name); }
// Returns the previous cursor.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();

namespace orv {
CursorShape CursorShapeOf(HCURSOR cursor);
HCURSOR CursorOf(CursorShape shape);
} // namespace orv
