/*
 * Creates and destroys windows, and carries messages from SendMessage through WindowProc to the
 * handlers and on to default processing. Each object is tied to a handle in the UI thread's table;
 * a child also sits in its parent's list, while an ordinary top-level owns a native window and the
 * sink that window reports to. Handlers may destroy the window or delete the object, so code that
 * continues after a message keeps a copy of the handle and checks that it is still live before
 * touching members. The base handlers pack their arguments back into message form for
 * DefWindowProc, which also holds the push-button behaviour.
 */
#include "framework/window/CWnd.h"

#include <algorithm>
#include <functional>

#include "framework/draw/CBitmap.h"
#include "framework/window/CInputRouter.h"
#include "framework/window/CTopLevelSink.h"
#include "framework/window/CUiThread.h"
#include "framework/window/CWinApp.h"
#include "framework/window/CWndHelpers.h"
#include "framework/core/Text.h"

using orv::CInputRouter;
using orv::CUiThread;
using namespace orv::wnd_detail;

CWnd::CWnd() = default;

CWnd::~CWnd()
{
    // Set first so that DestroyInternal skips PostNcDestroy, which might delete the object a
    // second time. Virtual calls made from here no longer reach a derived class, so a class that
    // needs its own OnDestroy must destroy the window earlier.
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
    // WS_CHILD is forced on, so without a live parent this fails.
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID, pContext);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam)
{
    // The control id travels in the menu argument and is read back from there only for a child.
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.Width(),
                    rect.Height(), pParentWnd ? pParentWnd->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(std::uintptr_t(nID)), lpParam);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam)
{
    // One object holds one window at a time; the existing window is left untouched.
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
    // A class given as an atom is a number in a pointer's place, so it must be ruled out before
    // any characters are read.
    cs.lpszClass = lpszClassName && !IS_INTRESOURCE(lpszClassName) ? lpszClassName : L"";
    cs.lpszName = lpszWindowName ? lpszWindowName : L"";
    // The override may change any field, so the code below reads cs and not the arguments.
    if (!PreCreateWindow(cs)) return FALSE;

    CWnd* parent = nullptr;
    if (cs.hwndParent && cs.hwndParent != DesktopHandle()) {
        parent = Live(cs.hwndParent);
        // A stale parent handle fails the creation instead of giving a window without an owner.
        if (!parent) return FALSE;
    }
    bool child = (cs.style & WS_CHILD) != 0;
    if (child && !parent) return FALSE;

    m_strClass = cs.lpszClass;
    m_strText = cs.lpszName;
    // Visibility is held back until WM_CREATE has succeeded; the ShowWindow call at the end then
    // makes the change from hidden to shown.
    m_dwStyle = cs.style & ~WS_VISIBLE;
    m_dwExStyle = cs.dwExStyle;
    m_nID = child ? UINT(reinterpret_cast<std::uintptr_t>(cs.hMenu)) : 0;
    WNDCLASSW wc = orv::FindWindowClass(m_strClass);
    m_classStyle = wc.style;
    m_classCursor = wc.hCursor;
    m_isButton = orv::EqualsNoCase(m_strClass, L"Button");
    m_internalOnly = orv::EqualsNoCase(m_strClass, L"tooltips_class32");
    // Negative sizes collapse to zero: x = 10 with cx = -5 gives left = right = 10.
    m_rect = {cs.x, cs.y, cs.x + std::max(0, cs.cx), cs.y + std::max(0, cs.cy)};
    m_rectNormal = m_rect;
    m_minimized = m_maximized = m_restoreToMaximized = false;
    m_createFailed = false;

    if (child) {
        m_pParent = parent;
        // The list runs from bottom to top, so appending puts the new child above its siblings.
        parent->m_children.push_back(this);
    } else {
        // The owner is a top-level even when a child was passed as the parent.
        m_pOwner = parent ? parent->GetTopLevelParent() : nullptr;
    }
    // The handle must exist before the first message, because SendMessage does nothing without
    // one.
    m_hWnd = CUiThread::Instance().Register(this);

    if (!child && !m_internalOnly) {
        // The native window receives a plain pointer to the sink, so the sink is made first and
        // must outlive it.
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
            // WM_CREATE has not been sent yet, so the steps are undone directly, without destroy
            // messages. Only top-levels get here, so there is no parent's child list to clean.
            CUiThread::Instance().Unregister(m_hWnd);
            m_hWnd = nullptr;
            m_sink.reset();
            m_pOwner = nullptr;
            return FALSE;
        }
        if (m_dwExStyle & WS_EX_TOPMOST) m_native->SetKeepAbove(true);
    }

    // The copy stays usable if a handler deletes this object. Handles are never reused, so a stale
    // copy cannot match some newer window.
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
        // The flag above must be set before this call: DestroyInternal reads it to skip
        // PostNcDestroy, then clears it.
        DestroyWindow();
        return FALSE;
    }
    // Gives handlers a first position and size to lay out from. A 300 x 200 window gets WM_SIZE
    // with 300 in the low word and 200 in the high word.
    if (!m_sizedWhileCreating) {
        POINT origin{m_rect.left, m_rect.top};
        SendMessage(WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
        if (!Live(self)) return FALSE;
        SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(m_rect.Width(), m_rect.Height()));
        if (!Live(self)) return FALSE;
    }
    // Tests cs.style because the visible bit was stripped from m_dwStyle. A child is shown without
    // being activated.
    if (cs.style & WS_VISIBLE) ShowWindow(child ? SW_SHOWNA : SW_SHOW);
    return Live(self) != nullptr;
}

BOOL CWnd::DestroyWindow()
{
    // The second test stops re-entry: a DestroyWindow call from inside this window's WM_DESTROY
    // handler returns FALSE.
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
        // A child's rectangle is already in its parent's client coordinates, so it can be passed
        // on unconverted to repaint the area the child covered.
        RECT area = m_rect;
        m_pParent->InvalidateRect(&area, TRUE);
    }
    // Sent while handle, parent and children are all still in place, so a handler can use them.
    SendMessage(WM_DESTROY);
    (void)self;
    DestroyInternal();
    return TRUE;
}

// Finishes the destruction once this window has had its WM_DESTROY. For a parent P with a child C
// the order is WM_DESTROY to P, WM_DESTROY to C, WM_NCDESTROY to C, WM_NCDESTROY to P.
void CWnd::DestroyInternal()
{
    // Works on a copy because each child removes itself from m_children as it goes.
    std::vector<CWnd*> children = m_children;
    for (CWnd* child : children) {
        if (!child->m_hWnd || child->m_destroying) continue;
        child->m_destroying = true;
        child->SendMessage(WM_DESTROY);
        child->DestroyInternal();
    }
    HWND self = m_hWnd;
    // Drops the timers, pending paints, focus and hot keys held under this handle, so none of them
    // outlives the window.
    CUiThread::Instance().WindowGone(self);
    CInputRouter::Instance().WindowGone(self);
    // Children are finished before their parent, so a native widget is released while the
    // top-level's native window still exists.
    if (m_nativeChild) {
        m_nativeChild->Place(nullptr, RECT{}, false);
        m_nativeChild.reset();
    }
    // The native window goes before the sink it holds a pointer to.
    m_native.reset();
    m_sink.reset();
    if (m_pParent) {
        auto& siblings = m_pParent->m_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        m_pParent = nullptr;
    }
    m_pOwner = nullptr;
    m_children.clear();
    // The handle is cleared only after this message, since SendMessage ignores a window without
    // one. Parent, owner and children are already unlinked when the handler runs.
    SendMessage(WM_NCDESTROY);
    CUiThread::Instance().Unregister(self);
    m_hWnd = nullptr;
    m_destroying = false;
    m_invalid = false;
    m_dwStyle &= ~WS_VISIBLE;
    // Decided before the flag is reset, and kept in a local so that PostNcDestroy can be the very
    // last step.
    bool notify = !m_inDestructor && !m_createFailed;
    m_createFailed = false;
    if (notify) PostNcDestroy();  // may delete this
}

void CWnd::PostNcDestroy() {}

// --- Messages -------------------------------------------------------------------

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Before creation and after destruction a send has no effect and answers 0.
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
    // Coordinates are read as signed 16-bit values: a low word of 0xFFFF means x = -1, not 65535.
    // Captured mouse input can lie left of or above the window.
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
        // Handles in message parameters become objects through Live, so a handler gets nullptr for
        // a window that has gone.
        return OnSetCursor(Live(reinterpret_cast<HWND>(wParam)), LOWORD(std::uintptr_t(lParam)),
                           HIWORD(std::uintptr_t(lParam)));
    case WM_TIMER: OnTimer(UINT_PTR(wParam)); return 0;
    case WM_COMMAND:
        // Only a command that OnCommand declines goes on to default processing.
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
    // A button sees the message first; what ButtonProc leaves unhandled falls through to the
    // common defaults.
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
        // System commands act on the top-level, so a child that serves as a caption or border can
        // issue them itself.
        CWnd* top = GetTopLevelParent();
        // The low four bits carry a detail and are masked off to find the command: 0xF012 gives
        // 0xF010, SC_MOVE, with 2 (HTCAPTION) left over.
        switch (wParam & 0xFFF0) {
        case SC_MOVE:
            // A maximised window stays where it is, as the desktop keeps it.
            if (top->m_native && !top->m_minimized && !top->m_maximized &&
                CInputRouter::Instance().BeginSystemLoop(top))
                top->m_native->BeginMoveLoop();
            return 0;
        case SC_SIZE: {
            // 0xF008 gives edge 8, the bottom right corner. A plain SC_SIZE gives 0, which is
            // outside the range and starts nothing.
            int edge = int(wParam & 0x000F);
            // A maximised or minimised window keeps its size.
            if (edge < int(WMSZ_LEFT) || edge > int(WMSZ_BOTTOMRIGHT) || !top->m_native || top->m_maximized ||
                top->m_minimized)
                return 0;
            // The size limits are asked for afresh and handed over before the loop starts, because
            // the loop itself runs in the system.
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
        // The parent gets the original wParam, which names the child. Its own default therefore
        // fails the handle test below and answers FALSE, so the child's class cursor is used
        // unless a handler further up sets one.
        if (IsChild() && m_pParent && m_pParent->SendMessage(WM_SETCURSOR, wParam, lParam)) return TRUE;
        if (LOWORD(std::uintptr_t(lParam)) == HTCLIENT && reinterpret_cast<HWND>(wParam) == m_hWnd) {
            if (m_classCursor) ::SetCursor(m_classCursor);
            return m_classCursor ? TRUE : FALSE;
        }
        return FALSE;
    case WM_NCHITTEST: return HTCLIENT;
    case WM_ERASEBKGND: return 0;
    case WM_PAINT: {
        // The empty pair is what marks the window as painted; without it the window would stay
        // invalid.
        PAINTSTRUCT ps;
        BeginPaint(&ps);
        EndPaint(&ps);
        return 0;
    }
    case WM_SETTEXT: {
        auto text = reinterpret_cast<LPCWSTR>(lParam);
        m_strText = text ? text : L"";
        // A child has no native window, so only the stored text changes.
        if (m_native) m_native->SetTitle(m_strText);
        return TRUE;
    }
    case WM_SETICON: {
        HICON icon = reinterpret_cast<HICON>(lParam);
        // Any wParam other than ICON_BIG selects the small slot. The native window shows the big
        // icon whenever there is one, so setting a small icon then changes only the stored value.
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

// Push-button behaviour. It reports a message as handled unless the switch reaches its default
// case, and clicks go to the parent as WM_COMMAND with the control id in the low word and
// BN_CLICKED in the high word.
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
        // A double-click's second press counts as a press too, so two quick clicks give two
        // notifications.
        m_buttonPressed = true;
        SetCapture();
        return 0;
    case WM_LBUTTONUP: {
        // Read before the capture is released, because the resulting WM_CAPTURECHANGED clears the
        // same flag.
        bool pressed = m_buttonPressed;
        m_buttonPressed = false;
        if (::GetCapture() == self) ::ReleaseCapture();
        if (!Live(self)) return 0;
        RECT rc;
        GetClientRect(&rc);
        // Dragging off the button before letting go cancels the click, as does a release whose
        // press began elsewhere.
        if (pressed && rc.Contains({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)})) {
            // Set before notifying, since the parent's handler may destroy this button.
            m_buttonClickNotified = true;
            notifyClicked();
        }
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Losing the mouse to another window abandons the press; capture that stays with this
        // button keeps it.
        if (reinterpret_cast<HWND>(lParam) != self) m_buttonPressed = false;
        return 0;
    case BM_CLICK: {
        RECT rc;
        GetClientRect(&rc);
        LPARAM centre = MAKELPARAM(rc.Width() / 2, rc.Height() / 2);
        // Cleared first so that, after the simulated release, it shows whether the parent has
        // already been told; this prevents a second notification for one click. An 80 x 24 button
        // is pressed at (40, 12).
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
// Like the handlers below, it calls DefWindowProc directly and not WindowProc, which would
// dispatch straight back to the handler without end.
void CWnd::OnDestroy() { DefWindowProc(WM_DESTROY, 0, 0); }
void CWnd::OnNcDestroy()
{
    // The main window's end is the program's end.
    if (CWinApp* app = AfxGetApp()) {
        // An override must call the base handler, or closing the main window will not end the
        // event loop. The pointer is cleared first, so AfxGetMainWnd stops returning the dying
        // window.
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
// The low word is the command id and the high word the notification code; the control's handle in
// lParam is not passed on.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM) { return OnCmdMsg(LOWORD(wParam), HIWORD(wParam)); }
void CWnd::OnSysCommand(UINT nID, LPARAM lParam) { DefWindowProc(WM_SYSCOMMAND, nID, lParam); }
// The structure is passed by address, so limits already filled in stay as they are unless an
// override changes them.
void CWnd::OnGetMinMaxInfo(MINMAXINFO* lpMMI) { DefWindowProc(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(lpMMI)); }
// The default destroys the window, so an override that does not call it keeps the window open.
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
    // The window gaining the capture goes into lParam, where ButtonProc compares it with its own
    // handle.
    DefWindowProc(WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(pWnd ? pWnd->m_hWnd : nullptr));
}
LRESULT CWnd::OnNcHitTest(POINT point) { return DefWindowProc(WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y)); }

