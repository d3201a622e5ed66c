#include "framework/window/CTopLevelSink.h"

#include <functional>

#include "framework/window/CInputRouter.h"
#include "framework/window/CUiThread.h"
#include "framework/window/CWnd.h"

namespace orv {

void CTopLevelSink::OnNativeMouse(UINT message, POINT client, UINT keyFlags)
{
    CInputRouter::Instance().OnMouse(m_wnd, message, client, keyFlags);
}

void CTopLevelSink::OnNativeMouseLeave() { CInputRouter::Instance().OnLeave(m_wnd); }

bool CTopLevelSink::OnNativeKey(UINT message, UINT vk, bool toNativeChild)
{
    return CInputRouter::Instance().OnKey(m_wnd, message, vk, toNativeChild);
}

void CTopLevelSink::OnNativeBoundsChanged(const RECT& screen)
{
    // Bounds reported while minimized are ignored, so m_rect keeps the last normal position.
    if (m_wnd->m_minimized) return;
    if (screen == m_wnd->m_rect) return;
    m_wnd->SetRectInternal(screen, false, true);
}

void CTopLevelSink::OnNativeStateChanged(bool minimized, bool maximized)
{
    if (minimized && !m_wnd->m_minimized) {
        m_wnd->MinimizeInternal(false);
    } else if (!minimized && m_wnd->m_minimized) {
        m_wnd->RestoreInternal(false);
    } else if (!minimized && !maximized && m_wnd->m_maximized) {
        // The desktop took the maximised state away (a drag, a key); the
        // next bounds report brings the size.
        m_wnd->m_maximized = false;
    }
}

void CTopLevelSink::OnNativeCloseRequest()
{
    m_wnd->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
}

void CTopLevelSink::OnNativeFocusChanged(bool focused)
{
    auto& ui = CUiThread::Instance();
    HWND self = m_wnd->m_hWnd;
    if (focused) {
        ui.m_foreground = self;
        CWnd* focus = CWnd::FromHandle(ui.m_focus);
        if (!focus || focus->GetTopLevelParent() != m_wnd) FocusTarget()->SetFocusInternal(false);
    } else {
        if (ui.m_foreground == self) ui.m_foreground = nullptr;
        CWnd* focus = CWnd::FromHandle(ui.m_focus);
        if (focus && focus->GetTopLevelParent() == m_wnd) {
            if (focus != m_wnd) m_lastFocus = focus->m_hWnd;
            ui.m_focus = nullptr;
            focus->SendMessage(WM_KILLFOCUS, 0, 0);
        }
    }
}

CWnd* CTopLevelSink::FocusTarget()
{
    // What had the focus inside when the window was last left, if it is still
    // there (a control the player moved the focus to keeps it); else the
    // window's shown view, so that a page takes typing without a click, as a
    // browser's does; else the window itself.
    if (CWnd* last = CWnd::FromHandle(m_lastFocus))
        if (last->GetTopLevelParent() == m_wnd && last->IsWindowVisible()) return last;
    m_lastFocus = nullptr;
    std::function<CWnd*(CWnd*)> findView = [&](CWnd* w) -> CWnd* {
        if (!(w->m_dwStyle & WS_VISIBLE)) return nullptr;
        if (w != m_wnd && w->m_nativeChild) return w;
        for (CWnd* child : w->m_children)
            if (CWnd* view = findView(child)) return view;
        return nullptr;
    };
    CWnd* view = findView(m_wnd);
    return view ? view : m_wnd;
}

void CTopLevelSink::OnNativeCaptureLost() { CInputRouter::Instance().OnCaptureLost(m_wnd); }

void CTopLevelSink::OnNativeScaleChanged()
{
    // Skinned windows compose at the scale they find at paint time.
    m_wnd->Invalidate(FALSE);
}

} // namespace orv
