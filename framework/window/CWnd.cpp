#include "framework/window/CWnd.h"

#include <algorithm>
#include <functional>

#include "framework/draw/CBitmap.h"
#include "framework/window/CInputRouter.h"
#include "framework/window/CTopLevelSink.h"
#include "framework/window/CUiThread.h"
#include "framework/window/CWinApp.h"
#include "framework/core/Text.h"

using orv::CInputRouter;
using orv::CUiThread;

namespace {

CWnd* Live(HWND hwnd) { return CUiThread::Instance().Lookup(hwnd); }

RECT Union(const RECT& a, const RECT& b)
{
    if (a.IsEmpty()) return b;
    if (b.IsEmpty()) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

RECT Offset(RECT r, int dx, int dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

HWND DesktopHandle()
{
    static HWND__* const desktop = reinterpret_cast<HWND>(std::uintptr_t(0x10));
    return desktop;
}

constexpr LONG kMaxTrack = 32767;

} // namespace

CWnd::CWnd() = default;

CWnd::~CWnd()
{
    m_inDestructor = true;
    if (m_hWnd) DestroyWindow();
}

CWnd* CWnd::FromHandle(HWND hWnd) { return Live(hWnd); }

// --- Creation -----------------------------------------------------------------

BOOL CWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }

void CWnd::PreSubclassWindow() {}

BOOL CWnd::Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, LPVOID pContext)
{
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID, pContext);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam)
{
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.Width(),
                    rect.Height(), pParentWnd ? pParentWnd->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(std::uintptr_t(nID)), lpParam);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam)
{
    if (m_hWnd) return FALSE;
    CREATESTRUCT cs;
    cs.lpCreateParams = lpParam;
    cs.hMenu = nIDorHMenu;
    cs.hwndParent = hWndParent;
    cs.x = x;
    cs.y = y;
    cs.cx = nWidth;
    cs.cy = nHeight;
    cs.style = dwStyle;
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName && !IS_INTRESOURCE(lpszClassName) ? lpszClassName : L"";
    cs.lpszName = lpszWindowName ? lpszWindowName : L"";
    if (!PreCreateWindow(cs)) return FALSE;

    CWnd* parent = nullptr;
    if (cs.hwndParent && cs.hwndParent != DesktopHandle()) {
        parent = Live(cs.hwndParent);
        if (!parent) return FALSE;
    }
    bool child = (cs.style & WS_CHILD) != 0;
    if (child && !parent) return FALSE;

    m_strClass = cs.lpszClass;
    m_strText = cs.lpszName;
    m_dwStyle = cs.style & ~WS_VISIBLE;
    m_dwExStyle = cs.dwExStyle;
    m_nID = child ? UINT(reinterpret_cast<std::uintptr_t>(cs.hMenu)) : 0;
    WNDCLASSW wc = orv::FindWindowClass(m_strClass);
    m_classStyle = wc.style;
    m_classCursor = wc.hCursor;
    m_isButton = orv::EqualsNoCase(m_strClass, L"Button");
    m_internalOnly = orv::EqualsNoCase(m_strClass, L"tooltips_class32");
    m_rect = {cs.x, cs.y, cs.x + std::max(0, cs.cx), cs.y + std::max(0, cs.cy)};
    m_rectNormal = m_rect;
    m_minimized = m_maximized = m_restoreToMaximized = false;
    m_createFailed = false;

    if (child) {
        m_pParent = parent;
        parent->m_children.push_back(this);
    } else {
        m_pOwner = parent ? parent->GetTopLevelParent() : nullptr;
    }
    m_hWnd = CUiThread::Instance().Register(this);

    if (!child && !m_internalOnly) {
        m_sink = std::make_unique<orv::CTopLevelSink>(this);
        orv::NativeWindowParams params;
        params.rect = m_rect;
        params.title = m_strText;
        params.layered = (m_dwExStyle & WS_EX_LAYERED) != 0;
        // Owned windows and tool windows stay out of the task bar unless they ask for it.
        params.taskbar = (m_dwExStyle & WS_EX_APPWINDOW) || (!m_pOwner && !(m_dwExStyle & WS_EX_TOOLWINDOW));
        params.owner = m_pOwner ? m_pOwner->m_native.get() : nullptr;
        m_native = orv::Platform().CreateNativeWindow(params, m_sink.get());
        if (!m_native) {
            CUiThread::Instance().Unregister(m_hWnd);
            m_hWnd = nullptr;
            m_sink.reset();
            m_pOwner = nullptr;
            return FALSE;
        }
        if (m_dwExStyle & WS_EX_TOPMOST) m_native->SetKeepAbove(true);
    }

    HWND self = m_hWnd;
    PreSubclassWindow();
    if (!Live(self)) return FALSE;
    m_creating = true;
    m_sizedWhileCreating = false;
    LRESULT created = SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs));
    if (!Live(self)) return FALSE;
    m_creating = false;
    if (created == -1) {
        // A failed creation never deletes the object: its creator still holds it.
        m_createFailed = true;
        DestroyWindow();
        return FALSE;
    }
    if (!m_sizedWhileCreating) {
        POINT origin{m_rect.left, m_rect.top};
        SendMessage(WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
        if (!Live(self)) return FALSE;
        SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(m_rect.Width(), m_rect.Height()));
        if (!Live(self)) return FALSE;
    }
    if (cs.style & WS_VISIBLE) ShowWindow(child ? SW_SHOWNA : SW_SHOW);
    return Live(self) != nullptr;
}

BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd || m_destroying) return FALSE;
    m_destroying = true;
    HWND self = m_hWnd;
    // Owned windows go first.
    for (CWnd* wnd : CUiThread::Instance().Windows())
        if (wnd->m_pOwner == this && wnd->m_hWnd) wnd->DestroyWindow();
    if (!IsChild() && (m_dwStyle & WS_VISIBLE)) {
        m_dwStyle &= ~WS_VISIBLE;
        if (m_native) m_native->Hide();
    }
    if (IsChild() && (m_dwStyle & WS_VISIBLE) && m_pParent) {
        RECT area = m_rect;
        m_pParent->InvalidateRect(&area, TRUE);
    }
    SendMessage(WM_DESTROY);
    (void)self;
    DestroyInternal();
    return TRUE;
}

void CWnd::DestroyInternal()
{
    std::vector<CWnd*> children = m_children;
    for (CWnd* child : children) {
        if (!child->m_hWnd || child->m_destroying) continue;
        child->m_destroying = true;
        child->SendMessage(WM_DESTROY);
        child->DestroyInternal();
    }
    HWND self = m_hWnd;
    CUiThread::Instance().WindowGone(self);
    CInputRouter::Instance().WindowGone(self);
    if (m_nativeChild) {
        m_nativeChild->Place(nullptr, RECT{}, false);
        m_nativeChild.reset();
    }
    m_native.reset();
    m_sink.reset();
    if (m_pParent) {
        auto& siblings = m_pParent->m_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        m_pParent = nullptr;
    }
    m_pOwner = nullptr;
    m_children.clear();
    SendMessage(WM_NCDESTROY);
    CUiThread::Instance().Unregister(self);
    m_hWnd = nullptr;
    m_destroying = false;
    m_invalid = false;
    m_dwStyle &= ~WS_VISIBLE;
    bool notify = !m_inDestructor && !m_createFailed;
    m_createFailed = false;
    if (notify) PostNcDestroy();  // may delete this
}

void CWnd::PostNcDestroy() {}

// --- Messages -------------------------------------------------------------------

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!m_hWnd) return 0;
    return WindowProc(message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

BOOL CWnd::OnCmdMsg(UINT, int) { return FALSE; }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    auto point = [lParam] { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; };
    switch (message) {
    case WM_CREATE: return OnCreate(reinterpret_cast<LPCREATESTRUCT>(lParam));
    case WM_DESTROY: OnDestroy(); return 0;
    case WM_NCDESTROY: OnNcDestroy(); return 0;
    case WM_SIZE: OnSize(UINT(wParam), LOWORD(std::uintptr_t(lParam)), HIWORD(std::uintptr_t(lParam))); return 0;
    case WM_MOVE: OnMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;
    case WM_SHOWWINDOW: OnShowWindow(BOOL(wParam), UINT(lParam)); return 0;
    case WM_PAINT: OnPaint(); return 0;
    case WM_ERASEBKGND: return OnEraseBkgnd(reinterpret_cast<HDC>(wParam));
    case WM_LBUTTONDOWN: OnLButtonDown(UINT(wParam), point()); return 0;
    case WM_LBUTTONUP: OnLButtonUp(UINT(wParam), point()); return 0;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk(UINT(wParam), point()); return 0;
    case WM_RBUTTONDOWN: OnRButtonDown(UINT(wParam), point()); return 0;
    case WM_RBUTTONUP: OnRButtonUp(UINT(wParam), point()); return 0;
    case WM_MOUSEMOVE: OnMouseMove(UINT(wParam), point()); return 0;
    case WM_MOUSEHOVER: OnMouseHover(UINT(wParam), point()); return 0;
    case WM_MOUSELEAVE: OnMouseLeave(); return 0;
    case WM_SETCURSOR:
        return OnSetCursor(Live(reinterpret_cast<HWND>(wParam)), LOWORD(std::uintptr_t(lParam)),
                           HIWORD(std::uintptr_t(lParam)));
    case WM_TIMER: OnTimer(UINT_PTR(wParam)); return 0;
    case WM_COMMAND:
        if (OnCommand(wParam, lParam)) return 0;
        return DefWindowProc(message, wParam, lParam);
    case WM_SYSCOMMAND: OnSysCommand(UINT(wParam), lParam); return 0;
    case WM_GETMINMAXINFO: OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam)); return 0;
    case WM_CLOSE: OnClose(); return 0;
    case WM_KEYDOWN: OnKeyDown(UINT(wParam), LOWORD(std::uintptr_t(lParam)), HIWORD(std::uintptr_t(lParam))); return 0;
    case WM_KEYUP: OnKeyUp(UINT(wParam), LOWORD(std::uintptr_t(lParam)), HIWORD(std::uintptr_t(lParam))); return 0;
    case WM_SETFOCUS: OnSetFocus(Live(reinterpret_cast<HWND>(wParam))); return 0;
    case WM_KILLFOCUS: OnKillFocus(Live(reinterpret_cast<HWND>(wParam))); return 0;
    case WM_HOTKEY: OnHotKey(UINT(wParam), LOWORD(std::uintptr_t(lParam)), HIWORD(std::uintptr_t(lParam))); return 0;
    case WM_CAPTURECHANGED: OnCaptureChanged(Live(reinterpret_cast<HWND>(lParam))); return 0;
    case WM_NCHITTEST: return OnNcHitTest(point());
    default: return DefWindowProc(message, wParam, lParam);
    }
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_isButton) {
        bool handled = false;
        LRESULT result = ButtonProc(message, wParam, lParam, handled);
        if (handled) return result;
    }
    switch (message) {
    case WM_CLOSE:
        DestroyWindow();
        return 0;
    case WM_SYSCOMMAND: {
        CWnd* top = GetTopLevelParent();
        switch (wParam & 0xFFF0) {
        case SC_MOVE:
            // A maximised window stays where it is, as the desktop keeps it.
            if (top->m_native && !top->m_minimized && !top->m_maximized &&
                CInputRouter::Instance().BeginSystemLoop(top))
                top->m_native->BeginMoveLoop();
            return 0;
        case SC_SIZE: {
            int edge = int(wParam & 0x000F);
            // A maximised or minimised window keeps its size.
            if (edge < int(WMSZ_LEFT) || edge > int(WMSZ_BOTTOMRIGHT) || !top->m_native || top->m_maximized ||
                top->m_minimized)
                return 0;
            MINMAXINFO mmi = top->QueryMinMaxInfo();
            top->m_native->SetGeometryHints({{mmi.ptMinTrackSize.x, mmi.ptMinTrackSize.y},
                                             {mmi.ptMaxTrackSize.x, mmi.ptMaxTrackSize.y}});
            if (CInputRouter::Instance().BeginSystemLoop(top)) top->m_native->BeginResizeLoop(edge);
            return 0;
        }
        case SC_MINIMIZE: top->ShowWindow(SW_MINIMIZE); return 0;
        case SC_MAXIMIZE: top->ShowWindow(SW_MAXIMIZE); return 0;
        case SC_RESTORE: top->ShowWindow(SW_RESTORE); return 0;
        case SC_CLOSE: top->SendMessage(WM_CLOSE); return 0;
        default: return 0;
        }
    }
    case WM_SETCURSOR:
        if (IsChild() && m_pParent && m_pParent->SendMessage(WM_SETCURSOR, wParam, lParam)) return TRUE;
        if (LOWORD(std::uintptr_t(lParam)) == HTCLIENT && reinterpret_cast<HWND>(wParam) == m_hWnd) {
            if (m_classCursor) ::SetCursor(m_classCursor);
            return m_classCursor ? TRUE : FALSE;
        }
        return FALSE;
    case WM_NCHITTEST: return HTCLIENT;
    case WM_ERASEBKGND: return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(&ps);
        EndPaint(&ps);
        return 0;
    }
    case WM_SETTEXT: {
        auto text = reinterpret_cast<LPCWSTR>(lParam);
        m_strText = text ? text : L"";
        if (m_native) m_native->SetTitle(m_strText);
        return TRUE;
    }
    case WM_SETICON: {
        HICON icon = reinterpret_cast<HICON>(lParam);
        HICON& slot = wParam == ICON_BIG ? m_hIconBig : m_hIconSmall;
        HICON previous = slot;
        slot = icon;
        if (m_native) {
            HICON shown = m_hIconBig ? m_hIconBig : m_hIconSmall;
            m_native->SetIcon(orv::GetIconImages(shown));
        }
        return reinterpret_cast<LRESULT>(previous);
    }
    default: return 0;
    }
}

LRESULT CWnd::ButtonProc(UINT message, WPARAM, LPARAM lParam, bool& handled)
{
    handled = true;
    HWND self = m_hWnd;
    auto notifyClicked = [this] {
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_COMMAND, MAKEWPARAM(int(m_nID), int(BN_CLICKED)), reinterpret_cast<LPARAM>(m_hWnd));
    };
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        m_buttonPressed = true;
        SetCapture();
        return 0;
    case WM_LBUTTONUP: {
        bool pressed = m_buttonPressed;
        m_buttonPressed = false;
        if (::GetCapture() == self) ::ReleaseCapture();
        if (!Live(self)) return 0;
        RECT rc;
        GetClientRect(&rc);
        if (pressed && rc.Contains({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)})) {
            m_buttonClickNotified = true;
            notifyClicked();
        }
        return 0;
    }
    case WM_CAPTURECHANGED:
        if (reinterpret_cast<HWND>(lParam) != self) m_buttonPressed = false;
        return 0;
    case BM_CLICK: {
        RECT rc;
        GetClientRect(&rc);
        LPARAM centre = MAKELPARAM(rc.Width() / 2, rc.Height() / 2);
        m_buttonClickNotified = false;
        SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, centre);
        if (!Live(self)) return 0;
        SendMessage(WM_LBUTTONUP, 0, centre);
        if (!Live(self)) return 0;
        // A programmatic click always reaches the owner, even for a button
        // without area or one whose release handler skipped the default.
        if (!m_buttonClickNotified) notifyClicked();
        m_buttonClickNotified = false;
        return 0;
    }
    default:
        handled = false;
        return 0;
    }
}

// --- Default handlers -----------------------------------------------------------------

int CWnd::OnCreate(LPCREATESTRUCT) { return 0; }
void CWnd::OnDestroy() { DefWindowProc(WM_DESTROY, 0, 0); }
void CWnd::OnNcDestroy()
{
    // The main window's end is the program's end.
    if (CWinApp* app = AfxGetApp()) {
        if (app->m_pMainWnd == this) {
            app->m_pMainWnd = nullptr;
            PostQuitMessage(0);
        }
    }
}
void CWnd::OnSize(UINT nType, int cx, int cy) { DefWindowProc(WM_SIZE, nType, MAKELPARAM(cx, cy)); }
void CWnd::OnMove(int x, int y) { DefWindowProc(WM_MOVE, 0, MAKELPARAM(x, y)); }
void CWnd::OnShowWindow(BOOL bShow, UINT nStatus) { DefWindowProc(WM_SHOWWINDOW, WPARAM(bShow), LPARAM(nStatus)); }
void CWnd::OnPaint() { DefWindowProc(WM_PAINT, 0, 0); }
BOOL CWnd::OnEraseBkgnd(HDC hdc) { return BOOL(DefWindowProc(WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0)); }
void CWnd::OnLButtonDown(UINT nFlags, POINT p) { DefWindowProc(WM_LBUTTONDOWN, nFlags, MAKELPARAM(p.x, p.y)); }
void CWnd::OnLButtonUp(UINT nFlags, POINT p) { DefWindowProc(WM_LBUTTONUP, nFlags, MAKELPARAM(p.x, p.y)); }
void CWnd::OnLButtonDblClk(UINT nFlags, POINT p) { DefWindowProc(WM_LBUTTONDBLCLK, nFlags, MAKELPARAM(p.x, p.y)); }
void CWnd::OnRButtonDown(UINT nFlags, POINT p) { DefWindowProc(WM_RBUTTONDOWN, nFlags, MAKELPARAM(p.x, p.y)); }
void CWnd::OnRButtonUp(UINT nFlags, POINT p) { DefWindowProc(WM_RBUTTONUP, nFlags, MAKELPARAM(p.x, p.y)); }
void CWnd::OnMouseMove(UINT nFlags, POINT p) { DefWindowProc(WM_MOUSEMOVE, nFlags, MAKELPARAM(p.x, p.y)); }
void CWnd::OnMouseHover(UINT nFlags, POINT p) { DefWindowProc(WM_MOUSEHOVER, nFlags, MAKELPARAM(p.x, p.y)); }
void CWnd::OnMouseLeave() { DefWindowProc(WM_MOUSELEAVE, 0, 0); }
BOOL CWnd::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    return BOOL(DefWindowProc(WM_SETCURSOR, reinterpret_cast<WPARAM>(pWnd ? pWnd->m_hWnd : nullptr),
                              MAKELPARAM(int(nHitTest), int(message))));
}
void CWnd::OnTimer(UINT_PTR nIDEvent) { DefWindowProc(WM_TIMER, nIDEvent, 0); }
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM) { return OnCmdMsg(LOWORD(wParam), HIWORD(wParam)); }
void CWnd::OnSysCommand(UINT nID, LPARAM lParam) { DefWindowProc(WM_SYSCOMMAND, nID, lParam); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO* lpMMI) { DefWindowProc(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(lpMMI)); }
void CWnd::OnClose() { DefWindowProc(WM_CLOSE, 0, 0); }
void CWnd::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    DefWindowProc(WM_KEYDOWN, nChar, MAKELPARAM(int(nRepCnt), int(nFlags)));
}
void CWnd::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    DefWindowProc(WM_KEYUP, nChar, MAKELPARAM(int(nRepCnt), int(nFlags)));
}
void CWnd::OnSetFocus(CWnd* pOldWnd)
{
    DefWindowProc(WM_SETFOCUS, reinterpret_cast<WPARAM>(pOldWnd ? pOldWnd->m_hWnd : nullptr), 0);
}
void CWnd::OnKillFocus(CWnd* pNewWnd)
{
    DefWindowProc(WM_KILLFOCUS, reinterpret_cast<WPARAM>(pNewWnd ? pNewWnd->m_hWnd : nullptr), 0);
}
void CWnd::OnHotKey(UINT nHotKeyId, UINT nKey1, UINT nKey2)
{
    DefWindowProc(WM_HOTKEY, nHotKeyId, MAKELPARAM(int(nKey1), int(nKey2)));
}
void CWnd::OnCaptureChanged(CWnd* pWnd)
{
    DefWindowProc(WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(pWnd ? pWnd->m_hWnd : nullptr));
}
LRESULT CWnd::OnNcHitTest(POINT point) { return DefWindowProc(WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y)); }

// --- Geometry -------------------------------------------------------------------------

RECT CWnd::ScreenRect() const
{
    if (!IsChild() || !m_pParent) return m_rect;
    RECT parent = m_pParent->ScreenRect();
    return Offset(m_rect, parent.left, parent.top);
}

POINT CWnd::ClientOriginInTopLevel() const
{
    POINT origin{0, 0};
    for (const CWnd* w = this; w->IsChild() && w->m_pParent; w = w->m_pParent) {
        origin.x += w->m_rect.left;
        origin.y += w->m_rect.top;
    }
    return origin;
}

void CWnd::GetClientRect(RECT* rect) const
{
    if (!rect) return;
    if (m_minimized) {
        *rect = {};
        return;
    }
    *rect = {0, 0, m_rect.Width(), m_rect.Height()};
}

void CWnd::GetWindowRect(RECT* rect) const
{
    if (rect) *rect = ScreenRect();
}

void CWnd::ClientToScreen(POINT* point) const
{
    if (!point) return;
    RECT r = ScreenRect();
    point->x += r.left;
    point->y += r.top;
}

void CWnd::ClientToScreen(RECT* rect) const
{
    if (!rect) return;
    RECT r = ScreenRect();
    *rect = Offset(*rect, r.left, r.top);
}

void CWnd::ScreenToClient(POINT* point) const
{
    if (!point) return;
    RECT r = ScreenRect();
    point->x -= r.left;
    point->y -= r.top;
}

void CWnd::ScreenToClient(RECT* rect) const
{
    if (!rect) return;
    RECT r = ScreenRect();
    *rect = Offset(*rect, -r.left, -r.top);
}

void CWnd::SetRectInternal(const RECT& requested, bool toNative, bool repaint)
{
    RECT rect = requested;
    if (rect.right < rect.left) rect.right = rect.left;
    if (rect.bottom < rect.top) rect.bottom = rect.top;
    RECT old = m_rect;
    if (rect == old) return;
    HWND self = m_hWnd;
    m_rect = rect;
    bool moved = old.left != rect.left || old.top != rect.top;
    bool sized = old.Width() != rect.Width() || old.Height() != rect.Height();
    if (IsChild()) {
        if (repaint && m_pParent && (m_dwStyle & WS_VISIBLE)) {
            RECT area = Union(old, rect);
            m_pParent->InvalidateRect(&area, TRUE);
        }
        UpdateNativeChildren();
    } else {
        if (!m_minimized && !m_maximized) m_rectNormal = rect;
        if (toNative && m_native) m_native->SetBounds(rect);
        if (sized && repaint) Invalidate(TRUE);
    }
    if (m_creating) m_sizedWhileCreating = true;
    if (moved) SendMessage(WM_MOVE, 0, MAKELPARAM(rect.left, rect.top));
    if (!Live(self)) return;
    if (sized) SendMessage(WM_SIZE, m_maximized ? SIZE_MAXIMIZED : SIZE_RESTORED, MAKELPARAM(rect.Width(), rect.Height()));
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint)
{
    SetWindowPos(nullptr, x, y, nWidth, nHeight, SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0 : SWP_NOREDRAW));
}

void CWnd::MoveWindow(const RECT& rect, BOOL bRepaint)
{
    MoveWindow(rect.left, rect.top, rect.Width(), rect.Height(), bRepaint);
}

BOOL CWnd::SetWindowPos(HWND hWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags)
{
    if (!m_hWnd) return FALSE;
    HWND self = m_hWnd;
    RECT r = m_rect;
    if (!(nFlags & SWP_NOMOVE)) r = Offset(r, x - r.left, y - r.top);
    if (!(nFlags & SWP_NOSIZE)) {
        r.right = r.left + std::max(0, cx);
        r.bottom = r.top + std::max(0, cy);
    }
    if (!m_minimized) SetRectInternal(r, true, !(nFlags & SWP_NOREDRAW));
    else if (!IsChild()) m_rectNormal = r;
    if (!Live(self)) return TRUE;

    if (!(nFlags & SWP_NOZORDER)) {
        if (IsChild() && m_pParent) {
            auto& siblings = m_pParent->m_children;
            auto it = std::find(siblings.begin(), siblings.end(), this);
            if (it != siblings.end() && (hWndInsertAfter == HWND_TOP || hWndInsertAfter == HWND_TOPMOST ||
                                         hWndInsertAfter == HWND_BOTTOM || Live(hWndInsertAfter))) {
                siblings.erase(it);
                if (hWndInsertAfter == HWND_BOTTOM) {
                    siblings.insert(siblings.begin(), this);
                } else if (hWndInsertAfter == HWND_TOP || hWndInsertAfter == HWND_TOPMOST) {
                    siblings.push_back(this);
                } else {
                    // Just below the given sibling.
                    auto at = std::find(siblings.begin(), siblings.end(), Live(hWndInsertAfter));
                    siblings.insert(at, this);
                }
                if (m_dwStyle & WS_VISIBLE) {
                    RECT area = m_rect;
                    m_pParent->InvalidateRect(&area, TRUE);
                }
            }
        } else if (m_native) {
            if (hWndInsertAfter == HWND_TOPMOST) {
                m_dwExStyle |= WS_EX_TOPMOST;
                m_native->SetKeepAbove(true);
            } else if (hWndInsertAfter == HWND_NOTOPMOST) {
                m_dwExStyle &= ~WS_EX_TOPMOST;
                m_native->SetKeepAbove(false);
            } else if (hWndInsertAfter == HWND_TOP) {
                if (m_dwStyle & WS_VISIBLE) m_native->Raise();
            }
        }
    }
    if (nFlags & SWP_SHOWWINDOW) ShowWindow((nFlags & SWP_NOACTIVATE) || IsChild() ? SW_SHOWNA : SW_SHOW);
    else if (nFlags & SWP_HIDEWINDOW) ShowWindow(SW_HIDE);
    return TRUE;
}

void CWnd::CenterWindow(CWnd* pAlternateOwner)
{
    if (!m_hWnd) return;
    RECT self = ScreenRect();
    int w = self.Width(), h = self.Height();
    RECT area;
    if (IsChild() && m_pParent) {
        m_pParent->GetClientRect(&area);
        m_pParent->ClientToScreen(&area);
    } else {
        CWnd* owner = pAlternateOwner ? pAlternateOwner : m_pOwner;
        RECT work = orv::GetWorkArea(m_hWnd);
        if (owner && owner->m_hWnd && owner->IsWindowVisible() && !owner->IsIconic())
            area = owner->ScreenRect();
        else
            area = work;
        RECT centred{area.left + (area.Width() - w) / 2, area.top + (area.Height() - h) / 2, 0, 0};
        // Keep the window on the work area where it fits.
        if (centred.left + w > work.right) centred.left = work.right - w;
        if (centred.left < work.left) centred.left = work.left;
        if (centred.top + h > work.bottom) centred.top = work.bottom - h;
        if (centred.top < work.top) centred.top = work.top;
        SetWindowPos(nullptr, centred.left, centred.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    POINT at{area.left + (area.Width() - w) / 2, area.top + (area.Height() - h) / 2};
    m_pParent->ScreenToClient(&at);
    SetWindowPos(nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// --- Show state -------------------------------------------------------------------------

MINMAXINFO CWnd::QueryMinMaxInfo()
{
    RECT work = orv::GetWorkArea(m_hWnd);
    MINMAXINFO mmi;
    mmi.ptMaxSize = {work.Width(), work.Height()};
    mmi.ptMaxPosition = {work.left, work.top};
    mmi.ptMinTrackSize = {1, 1};
    mmi.ptMaxTrackSize = {kMaxTrack, kMaxTrack};
    SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    return mmi;
}

void CWnd::MaximizeInternal(bool toNative)
{
    if (m_maximized && !m_minimized) return;
    HWND self = m_hWnd;
    MINMAXINFO mmi = QueryMinMaxInfo();
    if (!Live(self)) return;
    if (!m_maximized && !m_minimized) m_rectNormal = m_rect;
    RECT rect{mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxPosition.x + std::max<LONG>(0, mmi.ptMaxSize.x),
              mmi.ptMaxPosition.y + std::max<LONG>(0, mmi.ptMaxSize.y)};
    bool wasMinimized = m_minimized;
    m_minimized = false;
    m_maximized = true;
    RECT old = wasMinimized ? RECT{} : m_rect;
    m_rect = rect;
    if (toNative && m_native) m_native->Maximize(rect);
    if (old.left != rect.left || old.top != rect.top || wasMinimized)
        SendMessage(WM_MOVE, 0, MAKELPARAM(rect.left, rect.top));
    if (!Live(self)) return;
    SendMessage(WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(rect.Width(), rect.Height()));
    if (Live(self)) Invalidate(TRUE);
}

void CWnd::MinimizeInternal(bool toNative)
{
    if (m_minimized) return;
    m_restoreToMaximized = m_maximized;
    m_minimized = true;
    m_maximized = false;
    if (toNative && m_native) m_native->Minimize();
    if (CUiThread::Instance().m_focus && Live(CUiThread::Instance().m_focus) &&
        Live(CUiThread::Instance().m_focus)->GetTopLevelParent() == this)
        CInputRouter::Instance().OnCaptureLost(this);
    SendMessage(WM_SIZE, SIZE_MINIMIZED, 0);
}

void CWnd::RestoreInternal(bool toNative)
{
    HWND self = m_hWnd;
    if (m_minimized) {
        if (m_restoreToMaximized) {
            MaximizeInternal(toNative);
            return;
        }
        m_minimized = false;
        m_rect = m_rectNormal;
        if (toNative && m_native) m_native->Restore(m_rect);
        SendMessage(WM_MOVE, 0, MAKELPARAM(m_rect.left, m_rect.top));
        if (!Live(self)) return;
        SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(m_rect.Width(), m_rect.Height()));
        if (Live(self)) Invalidate(TRUE);
        return;
    }
    if (!m_maximized) return;
    m_maximized = false;
    RECT old = m_rect;
    m_rect = m_rectNormal;
    if (toNative && m_native) m_native->Restore(m_rect);
    if (old.left != m_rect.left || old.top != m_rect.top) SendMessage(WM_MOVE, 0, MAKELPARAM(m_rect.left, m_rect.top));
    if (!Live(self)) return;
    SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(m_rect.Width(), m_rect.Height()));
    if (Live(self)) Invalidate(TRUE);
}

BOOL CWnd::ShowWindow(int nCmdShow)
{
    if (!m_hWnd) return FALSE;
    HWND self = m_hWnd;
    BOOL wasVisible = (m_dwStyle & WS_VISIBLE) != 0;
    bool show = nCmdShow != SW_HIDE;

    if (IsChild()) {
        if (bool(wasVisible) == show) return wasVisible;
        SendMessage(WM_SHOWWINDOW, show, 0);
        if (!Live(self)) return wasVisible;
        if (show) m_dwStyle |= WS_VISIBLE;
        else m_dwStyle &= ~WS_VISIBLE;
        if (m_pParent) {
            RECT area = m_rect;
            m_pParent->InvalidateRect(&area, TRUE);
        }
        if (!show) {
            // Input that was going to a hidden subtree stops.
            HWND capture = ::GetCapture();
            for (CWnd* w = Live(capture); w; w = w->m_pParent)
                if (w == this) {
                    ::ReleaseCapture();
                    break;
                }
        }
        UpdateNativeChildren();
        return wasVisible;
    }

    if (!show) {
        if (!wasVisible) return FALSE;
        SendMessage(WM_SHOWWINDOW, FALSE, 0);
        if (!Live(self)) return TRUE;
        m_dwStyle &= ~WS_VISIBLE;
        if (m_native) m_native->Hide();
        CInputRouter::Instance().OnCaptureLost(this);
        return TRUE;
    }

    switch (nCmdShow) {
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED: MinimizeInternal(true); break;
    case SW_SHOWMAXIMIZED: MaximizeInternal(true); break;
    case SW_RESTORE:
    case SW_SHOWNORMAL: RestoreInternal(true); break;
    default: break;
    }
    if (!Live(self)) return wasVisible;
    if (!wasVisible) {
        SendMessage(WM_SHOWWINDOW, TRUE, 0);
        if (!Live(self)) return FALSE;
        m_dwStyle |= WS_VISIBLE;
        bool activate = nCmdShow != SW_SHOWNA && nCmdShow != SW_MINIMIZE && nCmdShow != SW_SHOWMINIMIZED;
        if (m_native) m_native->Show(activate);
        if (activate) CUiThread::Instance().m_foreground = self;
        Invalidate(TRUE);
    }
    return wasVisible;
}

BOOL CWnd::IsWindowVisible() const
{
    if (!m_hWnd) return FALSE;
    for (const CWnd* w = this; w; w = w->IsChild() ? w->m_pParent : nullptr)
        if (!(w->m_dwStyle & WS_VISIBLE)) return FALSE;
    return TRUE;
}

BOOL CWnd::IsIconic() const { return m_minimized; }
BOOL CWnd::IsZoomed() const { return m_maximized; }

// --- Text, styles, family ------------------------------------------------------------------

void CWnd::SetWindowText(LPCWSTR text) { SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : L"")); }

void CWnd::GetWindowText(CString& text) const { text = m_strText; }

CString CWnd::GetWindowText() const { return m_strText; }

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT)
{
    // Visibility goes through ShowWindow, the kind of window never changes.
    DWORD fixed = WS_VISIBLE | WS_CHILD;
    DWORD next = ((m_dwStyle & ~dwRemove) | dwAdd);
    next = (next & ~fixed) | (m_dwStyle & fixed);
    if (next == m_dwStyle) return FALSE;
    m_dwStyle = next;
    return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT)
{
    DWORD old = m_dwExStyle;
    DWORD next = (old & ~dwRemove) | dwAdd;
    if (next == old) return FALSE;
    m_dwExStyle = next;
    if (m_native) {
        if ((old ^ next) & WS_EX_LAYERED) m_native->SetLayered((next & WS_EX_LAYERED) != 0);
        if ((old ^ next) & WS_EX_TOPMOST) m_native->SetKeepAbove((next & WS_EX_TOPMOST) != 0);
    }
    return TRUE;
}

int CWnd::SetDlgCtrlID(int nID)
{
    int old = int(m_nID);
    if (IsChild()) m_nID = UINT(nID);
    return old;
}

CWnd* CWnd::GetDlgItem(int nID) const
{
    for (CWnd* child : m_children)
        if (int(child->m_nID) == nID) return child;
    return nullptr;
}

CWnd* CWnd::GetParent() const { return m_pParent ? m_pParent : m_pOwner; }

CWnd* CWnd::GetOwner() const { return m_pOwner ? m_pOwner : m_pParent; }

CWnd* CWnd::GetTopLevelParent() const
{
    const CWnd* w = this;
    while (w->IsChild() && w->m_pParent) w = w->m_pParent;
    return const_cast<CWnd*>(w);
}

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon)
{
    return reinterpret_cast<HICON>(
        SendMessage(WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(hIcon)));
}

HICON CWnd::GetIcon(BOOL bBigIcon) const { return bBigIcon ? m_hIconBig : m_hIconSmall; }

// --- Painting -----------------------------------------------------------------------------------

void CWnd::Invalidate(BOOL bErase) { InvalidateRect(nullptr, bErase); }

void CWnd::InvalidateRect(const RECT* rect, BOOL bErase)
{
    if (!m_hWnd) return;
    RECT client{0, 0, m_rect.Width(), m_rect.Height()};
    RECT area = rect ? *rect : client;
    m_invalid = true;
    m_invalidRect = Union(m_invalidRect, area);
    if (bErase) m_eraseRequested = true;
    CWnd* top = GetTopLevelParent();
    if (top != this) {
        // The top-level composes its children: it paints again too.
        POINT origin = ClientOriginInTopLevel();
        top->m_invalid = true;
        top->m_invalidRect = Union(top->m_invalidRect, Offset(area, origin.x, origin.y));
        if (bErase) top->m_eraseRequested = true;
    }
    CUiThread::Instance().MarkDirty(top);
}

void CWnd::ValidateRect(const RECT*)
{
    m_invalid = false;
    m_invalidRect = {};
    m_eraseRequested = false;
}

void CWnd::UpdateWindow()
{
    if (!m_hWnd) return;
    CWnd* top = GetTopLevelParent();
    if (top->m_invalid || m_invalid) CUiThread::Instance().PaintWindow(top);
}

HDC CWnd::BeginPaint(PAINTSTRUCT* ps)
{
    PAINTSTRUCT local;
    if (!ps) ps = &local;
    RECT client{0, 0, m_rect.Width(), m_rect.Height()};
    ps->hdc = nullptr;
    ps->rcPaint = m_invalidRect.IsEmpty() ? client : m_invalidRect;
    ps->fErase = FALSE;
    bool erase = m_eraseRequested;
    m_invalid = false;
    m_invalidRect = {};
    m_eraseRequested = false;
    if (erase) ps->fErase = SendMessage(WM_ERASEBKGND, 0, 0) ? FALSE : TRUE;
    return nullptr;
}

void CWnd::EndPaint(const PAINTSTRUCT*) {}

void CWnd::PresentPixels(const orv::PixelView& pixels)
{
    if (!m_hWnd) return;
    CWnd* top = GetTopLevelParent();
    if (top->m_native) top->m_native->PresentPixels(pixels);
}

void CWnd::PresentBitmap(const CBitmap& bitmap)
{
    if (!m_hWnd || bitmap.IsNull()) return;
    CWnd* top = GetTopLevelParent();
    if (top->m_native) top->m_native->PresentSurface(bitmap.GetSurface());
}

// --- Timers, input, activation -------------------------------------------------------------------

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, void*)
{
    return CUiThread::Instance().SetTimer(m_hWnd, nIDEvent, nElapse);
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent) { return CUiThread::Instance().KillTimer(m_hWnd, nIDEvent); }

CWnd* CWnd::SetCapture() { return Live(CInputRouter::Instance().SetCapture(m_hWnd)); }

void CWnd::SetFocusInternal(bool toNative)
{
    auto& ui = CUiThread::Instance();
    HWND self = m_hWnd;
    HWND old = ui.m_focus;
    if (old == self) return;
    ui.m_focus = self;
    if (toNative) {
        CWnd* top = GetTopLevelParent();
        if (top->m_native && ui.m_foreground != top->m_hWnd) {
            top->m_native->Focus();
            ui.m_foreground = top->m_hWnd;
        }
    }
    if (CWnd* oldWnd = Live(old)) oldWnd->SendMessage(WM_KILLFOCUS, reinterpret_cast<WPARAM>(self), 0);
    if (CWnd* wnd = Live(self)) wnd->SendMessage(WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
}

CWnd* CWnd::SetFocus()
{
    CWnd* old = Live(CUiThread::Instance().m_focus);
    if (m_hWnd) SetFocusInternal(true);
    return old;
}

BOOL CWnd::BringWindowToTop()
{
    if (!m_hWnd) return FALSE;
    CWnd* top = GetTopLevelParent();
    if (top->m_native && (top->m_dwStyle & WS_VISIBLE)) top->m_native->Raise();
    return TRUE;
}

BOOL CWnd::SetForegroundWindow()
{
    if (!m_hWnd) return FALSE;
    CWnd* top = GetTopLevelParent();
    if (!top->m_native) return FALSE;
    if (top->m_dwStyle & WS_VISIBLE) top->m_native->Focus();
    CUiThread::Instance().m_foreground = top->m_hWnd;
    return TRUE;
}

// --- Native children ------------------------------------------------------------------------------

void CWnd::SetNativeChild(std::unique_ptr<orv::INativeChild> child)
{
    if (m_nativeChild) m_nativeChild->Place(nullptr, RECT{}, false);
    m_nativeChild = std::move(child);
    UpdateNativeChildren();
}

void CWnd::UpdateNativeChildren()
{
    if (!m_hWnd) return;
    CWnd* top = GetTopLevelParent();
    std::function<void(CWnd*)> place = [&](CWnd* w) {
        if (w->m_nativeChild) {
            bool visible = true;
            for (CWnd* v = w; v && v != top; v = v->m_pParent)
                if (!(v->m_dwStyle & WS_VISIBLE)) visible = false;
            POINT origin = w->ClientOriginInTopLevel();
            RECT rect{origin.x, origin.y, origin.x + w->m_rect.Width(), origin.y + w->m_rect.Height()};
            w->m_nativeChild->Place(top->m_native.get(), rect, visible);
        }
        for (CWnd* child : w->m_children) place(child);
    };
    place(this);
}

// --- Functions over handles ---------------------------------------------------------------------------

LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* wnd = Live(hWnd);
    return wnd ? wnd->SendMessage(message, wParam, lParam) : 0;
}

BOOL IsWindow(HWND hWnd) { return Live(hWnd) != nullptr; }

BOOL IsWindowVisible(HWND hWnd)
{
    CWnd* wnd = Live(hWnd);
    return wnd && wnd->IsWindowVisible();
}

BOOL ShowWindow(HWND hWnd, int nCmdShow)
{
    CWnd* wnd = Live(hWnd);
    return wnd ? wnd->ShowWindow(nCmdShow) : FALSE;
}

BOOL DestroyWindow(HWND hWnd)
{
    CWnd* wnd = Live(hWnd);
    return wnd ? wnd->DestroyWindow() : FALSE;
}

BOOL MoveWindow(HWND hWnd, int x, int y, int nWidth, int nHeight, BOOL bRepaint)
{
    CWnd* wnd = Live(hWnd);
    if (!wnd) return FALSE;
    wnd->MoveWindow(x, y, nWidth, nHeight, bRepaint);
    return TRUE;
}

BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int x, int y, int cx, int cy, UINT uFlags)
{
    CWnd* wnd = Live(hWnd);
    return wnd ? wnd->SetWindowPos(hWndInsertAfter, x, y, cx, cy, uFlags) : FALSE;
}

BOOL GetWindowRect(HWND hWnd, RECT* rect)
{
    CWnd* wnd = Live(hWnd);
    if (!wnd || !rect) return FALSE;
    wnd->GetWindowRect(rect);
    return TRUE;
}

BOOL GetClientRect(HWND hWnd, RECT* rect)
{
    CWnd* wnd = Live(hWnd);
    if (!wnd || !rect) return FALSE;
    wnd->GetClientRect(rect);
    return TRUE;
}

BOOL ClientToScreen(HWND hWnd, POINT* point)
{
    CWnd* wnd = Live(hWnd);
    if (!wnd || !point) return FALSE;
    wnd->ClientToScreen(point);
    return TRUE;
}

BOOL ScreenToClient(HWND hWnd, POINT* point)
{
    CWnd* wnd = Live(hWnd);
    if (!wnd || !point) return FALSE;
    wnd->ScreenToClient(point);
    return TRUE;
}

BOOL InvalidateRect(HWND hWnd, const RECT* rect, BOOL bErase)
{
    CWnd* wnd = Live(hWnd);
    if (!wnd) return FALSE;
    wnd->InvalidateRect(rect, bErase);
    return TRUE;
}

HWND GetParent(HWND hWnd)
{
    CWnd* wnd = Live(hWnd);
    CWnd* parent = wnd ? wnd->GetParent() : nullptr;
    return parent ? parent->m_hWnd : nullptr;
}

int GetDlgCtrlID(HWND hWnd)
{
    CWnd* wnd = Live(hWnd);
    return wnd ? wnd->GetDlgCtrlID() : 0;
}

LONG GetWindowLong(HWND hWnd, int nIndex)
{
    CWnd* wnd = Live(hWnd);
    if (!wnd) return 0;
    switch (nIndex) {
    case GWL_STYLE: return LONG(wnd->GetStyle());
    case GWL_EXSTYLE: return LONG(wnd->GetExStyle());
    case GWL_ID: return LONG(wnd->GetDlgCtrlID());
    default: return 0;
    }
}

LONG SetWindowLong(HWND hWnd, int nIndex, LONG value)
{
    CWnd* wnd = Live(hWnd);
    if (!wnd) return 0;
    LONG old = GetWindowLong(hWnd, nIndex);
    switch (nIndex) {
    case GWL_STYLE: wnd->ModifyStyle(~DWORD(0), DWORD(value)); break;
    case GWL_EXSTYLE: wnd->ModifyStyleEx(~DWORD(0), DWORD(value)); break;
    case GWL_ID: wnd->SetDlgCtrlID(int(value)); break;
    default: break;
    }
    return old;
}

UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, void*)
{
    return CUiThread::Instance().SetTimer(hWnd, nIDEvent, uElapse);
}

BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent) { return CUiThread::Instance().KillTimer(hWnd, uIDEvent); }

HWND SetCapture(HWND hWnd) { return CInputRouter::Instance().SetCapture(hWnd); }
BOOL ReleaseCapture() { return CInputRouter::Instance().ReleaseCapture(); }
HWND GetCapture() { return CInputRouter::Instance().GetCapture(); }

HWND SetFocus(HWND hWnd)
{
    CWnd* wnd = Live(hWnd);
    HWND old = CUiThread::Instance().m_focus;
    if (wnd) wnd->SetFocus();
    return old;
}

HWND GetFocus() { return Live(CUiThread::Instance().m_focus) ? CUiThread::Instance().m_focus : nullptr; }

BOOL SetForegroundWindow(HWND hWnd)
{
    CWnd* wnd = Live(hWnd);
    return wnd ? wnd->SetForegroundWindow() : FALSE;
}

HWND GetForegroundWindow()
{
    HWND h = CUiThread::Instance().m_foreground;
    return Live(h) ? h : nullptr;
}

BOOL BringWindowToTop(HWND hWnd)
{
    CWnd* wnd = Live(hWnd);
    return wnd ? wnd->BringWindowToTop() : FALSE;
}

HWND GetDesktopWindow() { return DesktopHandle(); }

BOOL TrackMouseEvent(TRACKMOUSEEVENT* tme) { return CInputRouter::Instance().TrackMouseEvent(tme); }

BOOL GetCursorPos(POINT* point)
{
    if (!point) return FALSE;
    *point = orv::Platform().GetCursorPos();
    return TRUE;
}

BOOL SystemParametersInfo(UINT uiAction, UINT, void* pvParam, UINT)
{
    if (uiAction != SPI_GETWORKAREA || !pvParam) return FALSE;
    *static_cast<RECT*>(pvParam) = orv::Platform().GetPrimaryWorkArea();
    return TRUE;
}

void PostQuitMessage(int nExitCode) { CUiThread::Instance().PostQuit(nExitCode); }

BOOL RegisterHotKey(HWND hWnd, int id, UINT fsModifiers, UINT vk)
{
    return CUiThread::Instance().RegisterHotKey(hWnd, id, fsModifiers, vk);
}

BOOL UnregisterHotKey(HWND hWnd, int id) { return CUiThread::Instance().UnregisterHotKey(hWnd, id); }

UINT GetDoubleClickTime() { return orv::Platform().DoubleClickTimeMs(); }

namespace orv {

RECT GetWorkArea(HWND hWnd)
{
    CWnd* wnd = Live(hWnd);
    if (wnd) {
        CWnd* top = wnd->GetTopLevelParent();
        if (top->GetNativeWindow()) return top->GetNativeWindow()->GetWorkArea();
    }
    return Platform().GetPrimaryWorkArea();
}

bool WalkPreTranslate(MSG& msg)
{
    HWND h = msg.hwnd;
    int depth = 0;
    while (CWnd* wnd = Live(h)) {
        if (wnd->PreTranslateMessage(&msg)) return true;
        CWnd* next = Live(h) ? wnd->GetParent() : nullptr;
        h = next ? next->m_hWnd : nullptr;
        if (++depth > 256) break;
    }
    if (CWinApp* app = AfxGetApp())
        if (app->PreTranslateMessage(&msg)) return true;
    return false;
}

BOOL DispatchWithPreTranslate(MSG& msg, LRESULT* result)
{
    if (!Live(msg.hwnd)) return FALSE;
    if (WalkPreTranslate(msg)) {
        if (result) *result = 0;
        return TRUE;
    }
    CWnd* wnd = Live(msg.hwnd);
    if (!wnd) return FALSE;
    LRESULT r = wnd->SendMessage(msg.message, msg.wParam, msg.lParam);
    if (result) *result = r;
    return TRUE;
}

int GetQuitCode() { return CUiThread::Instance().QuitCode(); }

} // namespace orv
