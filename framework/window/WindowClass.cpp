/*
 * Keeps a process-wide table of window classes, keyed by lower-cased name and guarded by one
 * mutex. Registration stores a copy of the attributes, and lookups copy them out again, so callers
 * hold no reference into the table. FindWindowClass goes through GetClassInfoW and falls back to
 * default attributes, so it yields a usable class for an unknown or empty name too.
 */
#include "framework/window/WindowClass.h"

#include <map>
#include <mutex>

#include "framework/window/Cursor.h"
#include "framework/core/Text.h"

namespace {

struct Registry {
    std::mutex lock;
    std::map<CString, WNDCLASSW> classes;  // by lower-cased name
    int next = 0;
};

Registry& GetRegistry()
{
    static Registry registry;
    return registry;
}

WNDCLASSW Builtin(const CString& name)
{
    WNDCLASSW wc;
    wc.style = CS_DBLCLKS;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    return wc;
}

} // namespace

CString AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon)
{
    auto& r = GetRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    for (auto& entry : r.classes) {
        const WNDCLASSW& wc = entry.second;
        // The prefix test keeps a class registered under a caller's own name from being returned
        // here, even if its attributes match.
        if (wc.style == nClassStyle && wc.hCursor == hCursor && wc.hbrBackground == hbrBackground &&
            wc.hIcon == hIcon && wc.lpszClassName.rfind(L"Afx:", 0) == 0)
            return wc.lpszClassName;
    }
    WNDCLASSW wc;
    wc.style = nClassStyle;
    wc.hCursor = hCursor;
    wc.hbrBackground = hbrBackground;
    wc.hIcon = hIcon;
    // The counter makes the name unique: a first call with style 8 gives "Afx:0:8", and a next one
    // with style 3 gives "Afx:1:3".
    wc.lpszClassName = L"Afx:" + std::to_wstring(r.next++) + L":" + std::to_wstring(nClassStyle);
    r.classes[orv::LowerAscii(wc.lpszClassName)] = wc;
    return wc.lpszClassName;
}

BOOL RegisterClassW(const WNDCLASSW* wndClass)
{
    if (!wndClass || wndClass->lpszClassName.empty()) return FALSE;
    auto& r = GetRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto key = orv::LowerAscii(wndClass->lpszClassName);
    if (r.classes.count(key)) return FALSE;
    r.classes[key] = *wndClass;
    return TRUE;
}

BOOL AfxRegisterClass(WNDCLASSW* wndClass)
{
    if (!wndClass || wndClass->lpszClassName.empty()) return FALSE;
    // Registering a name twice with the same attributes is fine, as in the framework.
    WNDCLASSW existing;
    // GetClassInfoW and RegisterClassW each take the registry's mutex, which is not recursive, so
    // it must not be held here.
    if (GetClassInfoW(nullptr, wndClass->lpszClassName.c_str(), &existing)) return TRUE;
    return RegisterClassW(wndClass);
}

BOOL GetClassInfoW(HINSTANCE, LPCWSTR className, WNDCLASSW* wndClass)
{
    if (!className || IS_INTRESOURCE(className) || !wndClass) return FALSE;
    auto& r = GetRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.classes.find(orv::LowerAscii(className));
    // The table is searched first, so a registered "Button" takes precedence over the built-in
    // one.
    if (it == r.classes.end()) {
        if (!orv::EqualsNoCase(className, L"Button")) return FALSE;
        *wndClass = Builtin(L"Button");
        return TRUE;
    }
    *wndClass = it->second;
    return TRUE;
}

// The added one keeps index 0 from becoming a null brush; COLOR_BTNFACE, 15, gives the handle
// value 16.
HBRUSH GetSysColorBrush(int index) { return reinterpret_cast<HBRUSH>(std::uintptr_t(index + 1)); }

namespace orv {

WNDCLASSW FindWindowClass(const CString& name)
{
    WNDCLASSW wc;
    if (!name.empty() && GetClassInfoW(nullptr, name.c_str(), &wc)) return wc;
    return Builtin(name);
}

} // namespace orv
