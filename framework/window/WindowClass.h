#pragma once
// Window classes: a name with class styles and a cursor. What a class means
// here: CS_DBLCLKS lets its windows receive WM_LBUTTONDBLCLK (others get a
// second WM_LBUTTONDOWN); the cursor is what DefWindowProc sets on
// WM_SETCURSOR. The class "Button" is built in: its windows behave as push
// buttons (see CWnd.h). Unregistered names behave as a class with
// CS_DBLCLKS and the arrow cursor.
#include "framework/core/Types.h"

constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_BTNFACE = 15;

struct WNDCLASSW {
    UINT style = 0;
    HINSTANCE hInstance = nullptr;
    HICON hIcon = nullptr;
    HCURSOR hCursor = nullptr;
    HBRUSH hbrBackground = nullptr;
    CString lpszClassName;
};

// Registers (once) a class with these attributes and returns its name.
CString AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = nullptr, HBRUSH hbrBackground = nullptr,
                            HICON hIcon = nullptr);
BOOL AfxRegisterClass(WNDCLASSW* wndClass);
BOOL RegisterClassW(const WNDCLASSW* wndClass);
BOOL GetClassInfoW(HINSTANCE hInstance, LPCWSTR className, WNDCLASSW* wndClass);
HBRUSH GetSysColorBrush(int index);

namespace orv {
// The class of that name, or the default one.
WNDCLASSW FindWindowClass(const CString& name);
} // namespace orv
