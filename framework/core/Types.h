/*
 * Supplies the integer types, opaque handles, small geometry structs, packing helpers and numeric
 * constants that window code is written against, without a Windows header. Two 16-bit values
 * travel in one message parameter: the MAKE helpers pack them, and LOWORD, HIWORD and the GET
 * helpers take them apart. WPARAM, LPARAM and LRESULT are pointer-sized, so they can also carry an
 * address, while DWORD and LONG stay 32 bits wide on every platform. The constants keep their
 * Win32 values, so flags may be combined and compared as in Win32 code.
 */
#pragma once
// The small Win32-shaped vocabulary the client's code is written in.
// Only what the client uses, each with the meaning the client relies on.
#include <cstdint>
#include <string>

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using LONG = std::int32_t;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using HRESULT = std::int32_t;
using COLORREF = DWORD;

#ifndef TRUE
// BOOL is a plain int, so a true answer may be any non-zero value; test against FALSE or zero, not
// for equality with TRUE.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Wide text everywhere in the client, as the framework's string class.
using CString = std::wstring;

// Opaque window handle; the framework maps it to its CWnd.
struct HWND__;
using HWND = HWND__*;

// Opaque handle of a waitable object (event or thread), framework/core/Events.h.
struct HANDLE__;
using HANDLE = HANDLE__*;

// Other opaque handles of the framework (icons, cursors, the module, menus,
// device contexts, brushes). Each names an object the framework keeps.
struct HICON__;
using HICON = HICON__*;
// Each handle points to its own undefined struct, so the compiler refuses a cursor where a menu or
// an icon is expected, and nobody can look inside one.
struct HCURSOR__;
using HCURSOR = HCURSOR__*;
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
struct HMENU__;
using HMENU = HMENU__*;
struct HDC__;
using HDC = HDC__*;
struct HBRUSH__;
using HBRUSH = HBRUSH__*;

using LPCWSTR = const wchar_t*;
using LPVOID = void*;
// An integer resource id where a name is expected (cursor and icon ids).
inline LPCWSTR MAKEINTRESOURCEW(UINT id) { return reinterpret_cast<LPCWSTR>(std::uintptr_t(WORD(id))); }
// An id made by MAKEINTRESOURCEW fits in 16 bits, so every higher bit of the pointer is zero. Null
// passes this test too, as id 0. Check here before reading the pointer as a string.
inline bool IS_INTRESOURCE(LPCWSTR p) { return (reinterpret_cast<std::uintptr_t>(p) >> 16) == 0; }

struct POINT {
    LONG x = 0;
    LONG y = 0;
    bool operator==(const POINT&) const = default;
};

struct SIZE {
    LONG cx = 0;
    LONG cy = 0;
    bool operator==(const SIZE&) const = default;
};

// Half-open: right and bottom lie just outside. With left 10 and right 20 the width is 10, x = 10
// is inside and x = 20 is not, so two rectangles that share an edge never both contain a point.
struct RECT {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
    // Negative when the edges are swapped; IsEmpty tells that case as well as zero size.
    LONG Width() const { return right - left; }
    LONG Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    // Compares the four edges, so two empty rectangles at different places are not equal.
    bool operator==(const RECT&) const = default;
};

// The sizes the system asks a window for before it maximises it or lets the
// user size it (positions in screen coordinates).
struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

// Red sits in the lowest byte: RGB(0x12, 0x34, 0x56) is 0x00563412. That is the reverse of the
// 0xAARRGGBB words CBitmap::GetPixel returns, so the two must not be mixed without swapping red
// and blue.
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b)
{
    return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return BYTE(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return BYTE((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return BYTE((c >> 16) & 0xFF); }

constexpr WORD LOWORD(std::uintptr_t v) { return WORD(v & 0xFFFF); }
constexpr WORD HIWORD(std::uintptr_t v) { return WORD((v >> 16) & 0xFFFF); }
// Each half is cut to 16 bits before packing, so a negative low part cannot spill into the high
// one: MAKELPARAM(-5, 10) is 0x000AFFFB. Going through DWORD leaves the upper half of a 64-bit
// LPARAM zero.
constexpr LPARAM MAKELPARAM(int lo, int hi) { return LPARAM(DWORD(WORD(lo)) | (DWORD(WORD(hi)) << 16)); }
constexpr WPARAM MAKEWPARAM(int lo, int hi) { return WPARAM(DWORD(WORD(lo)) | (DWORD(WORD(hi)) << 16)); }
// Signed coordinates out of a mouse message's lParam.
constexpr int GET_X_LPARAM(LPARAM lp) { return int(std::int16_t(LOWORD(std::uintptr_t(lp)))); }
// The cast to a signed 16-bit value brings the sign back: a high word of 0xFFFB reads as -5, where
// HIWORD alone would give 65531. Coordinates left of or above the origin need this.
constexpr int GET_Y_LPARAM(LPARAM lp) { return int(std::int16_t(HIWORD(std::uintptr_t(lp)))); }

// HRESULT answers.
constexpr HRESULT S_OK = 0;
// A success code, although its name says false: SUCCEEDED looks only at the sign. Compare with
// S_OK where the two answers must be told apart.
constexpr HRESULT S_FALSE = 1;
// The failure codes have the top bit set, so the cast to a signed 32-bit HRESULT makes them
// negative, which is what FAILED tests.
constexpr HRESULT E_NOTIMPL = HRESULT(0x80004001u);
constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002u);
constexpr HRESULT E_POINTER = HRESULT(0x80004003u);
constexpr HRESULT E_ABORT = HRESULT(0x80004004u);
constexpr HRESULT E_FAIL = HRESULT(0x80004005u);
constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057u);
// Negative like the errors, so FAILED is true for it; a caller that treats it as a request for
// default handling has to compare for it first.
constexpr HRESULT INET_E_DEFAULT_ACTION = HRESULT(0x800C0011u);
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// Window messages.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
constexpr UINT WM_SETICON = 0x0080;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_NCHITTEST = 0x0084;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
// In Win32 this takes the place of the second button-down of a double click, and only for window
// classes with CS_DBLCLKS.
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MOVING = 0x0216;
constexpr UINT WM_CAPTURECHANGED = 0x0215;
constexpr UINT WM_MOUSEHOVER = 0x02A1;
constexpr UINT WM_MOUSELEAVE = 0x02A3;
constexpr UINT WM_HOTKEY = 0x0312;
// Numbers from here up are private to a window class in Win32, so the same value can mean
// different things to different windows.
constexpr UINT WM_USER = 0x0400;

constexpr UINT BM_CLICK = 0x00F5;
// The notification code in the high word of WM_COMMAND's wParam. Being zero, it leaves
// MAKEWPARAM(id, BN_CLICKED) equal to the id itself.
constexpr UINT BN_CLICKED = 0;
// WM_USER + 7, meaningful only when sent to a tooltip window.
constexpr UINT TTM_RELAYEVENT = 0x0407;

// WM_SETICON.
constexpr WPARAM ICON_SMALL = 0;
constexpr WPARAM ICON_BIG = 1;

// Mouse key state in wParam of mouse messages.
constexpr UINT MK_LBUTTON = 0x0001;
constexpr UINT MK_RBUTTON = 0x0002;

// TrackMouseEvent.
constexpr DWORD TME_HOVER = 0x00000001u;
constexpr DWORD TME_LEAVE = 0x00000002u;
// Combined with the request to withdraw, as in TME_CANCEL | TME_LEAVE.
constexpr DWORD TME_CANCEL = 0x80000000u;
constexpr DWORD HOVER_DEFAULT = 0xFFFFFFFFu;

// Button styles, tooltip styles.
constexpr DWORD BS_PUSHBUTTON = 0x00000000u;
// A button type is a number in the low bits, not a flag: mask those bits and compare.
// BS_PUSHBUTTON is zero and can never be found with a bit test.
constexpr DWORD BS_OWNERDRAW = 0x0000000Bu;
constexpr DWORD TTS_ALWAYSTIP = 0x01u;
constexpr DWORD TTS_NOPREFIX = 0x02u;

// Window class styles.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;

// SystemParametersInfo.
constexpr UINT SPI_GETWORKAREA = 0x0030;

// GetWindowLong indexes.
constexpr int GWL_STYLE = -16;
// Negative indexes name the window's built-in values in Win32, which keeps them apart from offsets
// into a class's extra bytes.
constexpr int GWL_EXSTYLE = -20;
constexpr int GWL_ID = -12;

// The framework's command ids.
constexpr UINT ID_APP_ABOUT = 57664;
constexpr UINT ID_APP_EXIT = 57665;
constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;

// WM_SIZE types.
constexpr WPARAM SIZE_RESTORED = 0;
// Not the ShowWindow numbering: minimized is 1 here but SW_SHOWMINIMIZED is 2.
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

// WM_SYSCOMMAND.
constexpr WPARAM SC_SIZE = 0xF000;
// In Win32 the low four bits of a system command carry extra detail: SC_MOVE + HTCAPTION is
// 0xF012. Mask with 0xFFF0 before comparing with these values.
constexpr WPARAM SC_MOVE = 0xF010;
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_RESTORE = 0xF120;
constexpr WPARAM HTCAPTION = 2;
// Edge of SC_SIZE + edge (the resize loop).
constexpr WPARAM WMSZ_LEFT = 1;
// Every edge is its hit-test code less 9, for example HTRIGHT 11 to 2 and HTBOTTOMRIGHT 17 to 8.
// Code that converts by subtraction depends on both lists keeping this order.
constexpr WPARAM WMSZ_RIGHT = 2;
constexpr WPARAM WMSZ_TOP = 3;
constexpr WPARAM WMSZ_TOPLEFT = 4;
constexpr WPARAM WMSZ_TOPRIGHT = 5;
constexpr WPARAM WMSZ_BOTTOM = 6;
constexpr WPARAM WMSZ_BOTTOMLEFT = 7;
constexpr WPARAM WMSZ_BOTTOMRIGHT = 8;

// Hit-test codes of the sizing zones.
constexpr int HTNOWHERE = 0;
constexpr int HTCLIENT = 1;
constexpr int HTLEFT = 10;
constexpr int HTRIGHT = 11;
constexpr int HTTOP = 12;
constexpr int HTTOPLEFT = 13;
constexpr int HTTOPRIGHT = 14;
constexpr int HTBOTTOM = 15;
constexpr int HTBOTTOMLEFT = 16;
constexpr int HTBOTTOMRIGHT = 17;

// ShowWindow commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
// The same value as SW_SHOWMAXIMIZED, so one switch cannot have a case for both.
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;

// SetWindowPos flags and insert-after values.
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
inline const HWND HWND_TOP = nullptr;
// A marker value, not a real window, so it must not be dereferenced or looked up. These are const
// rather than constexpr because a reinterpret_cast is not allowed in a constant expression.
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(std::intptr_t(-2));
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(std::intptr_t(-1));
inline const HWND HWND_BOTTOM = reinterpret_cast<HWND>(std::intptr_t(1));

// Window styles.
constexpr DWORD WS_POPUP = 0x80000000u;
constexpr DWORD WS_CHILD = 0x40000000u;
constexpr DWORD WS_VISIBLE = 0x10000000u;
constexpr DWORD WS_DISABLED = 0x08000000u;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000u;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000u;
constexpr DWORD WS_BORDER = 0x00800000u;
constexpr DWORD WS_SYSMENU = 0x00080000u;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000u;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000u;
// A combination, not a single bit: it includes WS_BORDER, WS_SYSMENU and both box styles, so test
// for it by comparing all the bits.
constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000u;
constexpr DWORD FWS_ADDTOTITLE = 0x00008000u;
// Extended styles are a separate word, and their bits overlap the plain ones: WS_EX_LAYERED equals
// WS_SYSMENU.
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080u;
constexpr DWORD WS_EX_TOPMOST = 0x00000008u;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200u;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000u;
constexpr DWORD WS_EX_LAYERED = 0x00080000u;

// Message boxes.
constexpr UINT MB_OK = 0x00000000u;
constexpr UINT MB_OKCANCEL = 0x00000001u;
constexpr UINT MB_ICONQUESTION = 0x00000020u;
constexpr UINT MB_ICONERROR = 0x00000010u;
// Both bits of the question and error icons, so mask out 0xF0 and compare instead of testing
// single bits.
constexpr UINT MB_ICONWARNING = 0x00000030u;
constexpr UINT MB_ICONINFORMATION = 0x00000040u;
constexpr UINT MB_DEFBUTTON2 = 0x00000100u;
constexpr UINT MB_SYSTEMMODAL = 0x00001000u;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// Virtual keys the client handles.
constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
// The Alt key.
constexpr UINT VK_MENU = 0x12;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_DELETE = 0x2E;
constexpr UINT VK_F1 = 0x70;
constexpr UINT VK_F5 = 0x74;
constexpr UINT VK_F12 = 0x7B;

// RegisterHotKey modifiers.
constexpr UINT MOD_ALT = 0x0001;
constexpr UINT MOD_CONTROL = 0x0002;
constexpr UINT MOD_SHIFT = 0x0004;

// Waits.
constexpr DWORD INFINITE = 0xFFFFFFFFu;
// In a wait on several handles the index of the signalled one is added to this, so the answer can
// be above zero.
constexpr DWORD WAIT_OBJECT_0 = 0x00000000u;
constexpr DWORD WAIT_ABANDONED_0 = 0x00000080u;
constexpr DWORD WAIT_TIMEOUT = 0x00000102u;
// The same bits as INFINITE: one is a result, the other a timeout argument.
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

// Counts the terminating null in Win32, leaving 259 characters for the path.
constexpr int MAX_PATH = 260;
