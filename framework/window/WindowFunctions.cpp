/*
 * Offers window operations as free functions over handles. Those that act on a window mostly
 * resolve the handle with Live and forward to the CWnd found, giving zero, FALSE or null when
 * there is none. Timers, hot keys and quitting go to the UI thread object, capture and mouse
 * tracking to the input router, and pointer position and work area to the platform.
 * DispatchWithPreTranslate carries a message through the PreTranslateMessage chain and then, if
 * nobody consumed it, to its window.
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
    // CWnd's MoveWindow result is not used here, so TRUE means only that the handle named a live
    // window.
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
    // A live window without a parent and a dead handle both end in null, so the result alone does
    // not tell them apart.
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
    // Read before the switch changes anything, because the caller gets the previous value; an
    // unsupported index gives 0 and changes nothing.
    LONG old = GetWindowLong(hWnd, nIndex);
    switch (nIndex) {
    // Removing all bits and then adding the new ones replaces the whole style instead of merging
    // into it.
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
    // Taken before the focus moves, and returned even when hWnd is not live and the focus stays
    // put.
    HWND old = CUiThread::Instance().m_focus;
    if (wnd) wnd->SetFocus();
    return old;
}

// The stored handle can outlive its window, so it is reported only while it still resolves.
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
    // The work area is the one query answered; another action, or a null buffer, fails without
    // writing anything.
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
        // The native window belongs to the top-level parent, so a child asks there; without one,
        // the primary work area is used.
        CWnd* top = wnd->GetTopLevelParent();
        if (top->GetNativeWindow()) return top->GetNativeWindow()->GetWorkArea();
    }
    return Platform().GetPrimaryWorkArea();
}

// Offers the message to the target window, then to its parents in turn, and last to the
// application. The first to return true consumes it and ends the walk.
bool WalkPreTranslate(MSG& msg)
{
    HWND h = msg.hwnd;
    int depth = 0;
    while (CWnd* wnd = Live(h)) {
        if (wnd->PreTranslateMessage(&msg)) return true;
        // The handler just called may have destroyed this window, so the handle is resolved again
        // before wnd is used. If it is gone, the climb ends and the application is asked next.
        CWnd* next = Live(h) ? wnd->GetParent() : nullptr;
        h = next ? next->m_hWnd : nullptr;
        // Bounds the climb should the parent chain loop: the count reaches 257 after the 257th
        // window, and the walk moves on to the application.
        if (++depth > 256) break;
    }
    if (CWinApp* app = AfxGetApp())
        if (app->PreTranslateMessage(&msg)) return true;
    return false;
}

// TRUE means the message was consumed or delivered. FALSE means there was no live window to
// receive it, and then *result is left untouched.
BOOL DispatchWithPreTranslate(MSG& msg, LRESULT* result)
{
    if (!Live(msg.hwnd)) return FALSE;
    if (WalkPreTranslate(msg)) {
        if (result) *result = 0;
        return TRUE;
    }
    // Looked up afresh because the handlers in the walk may have destroyed the window, and they
    // were given the message itself, not a copy.
    CWnd* wnd = Live(msg.hwnd);
    if (!wnd) return FALSE;
    LRESULT r = wnd->SendMessage(msg.message, msg.wParam, msg.lParam);
    if (result) *result = r;
    return TRUE;
}

int GetQuitCode() { return CUiThread::Instance().QuitCode(); }

} // namespace orv
