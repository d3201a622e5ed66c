#pragma once
// The application icon: resources "ICON16", "ICON32", ... "ICON256" that share
// one id (the PNG of each size). LoadIcon gathers the sizes present; a handle
// lives as long as the program (DestroyIcon does nothing).
#include <vector>

#include "framework/Platform.h"
#include "framework/core/Types.h"

// nullptr when no size of that icon exists.
HICON LoadIcon(HINSTANCE hInstance, LPCWSTR name);
inline HICON LoadIconW(HINSTANCE hInstance, LPCWSTR name) { return LoadIcon(hInstance, name); }
inline BOOL DestroyIcon(HICON) { return TRUE; }

namespace orv {
HICON LoadIconResource(UINT id);
// The images of an icon, smallest first; empty for a null handle.
std::vector<IconImage> GetIconImages(HICON icon);
} // namespace orv
