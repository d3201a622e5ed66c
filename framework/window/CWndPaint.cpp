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

// --- Painting -----------------------------------------------------------------------------------

void CWnd::Invalidate(BOOL bErase) { InvalidateRect(nullptr, bErase); }

void CWnd::InvalidateRect(const RECT* rect, BOOL bErase)
{
    if (!m_hWnd) return;
    RECT client{0, 0, m_rect.Width(), m_rect.Height()};
    RECT area = rect ? *rect : client;
    m_invalid = true;
    // A single bounding rectangle is kept, so 0..10 and 90..100 together invalidate 0..100.
    m_invalidRect = Union(m_invalidRect, area);
    // Once requested, erasing stays pending; a later call with bErase FALSE does not cancel it.
    if (bErase) m_eraseRequested = true;
    CWnd* top = GetTopLevelParent();
    if (top != this) {
        // The top-level composes its children: it paints again too.
        POINT origin = ClientOriginInTopLevel();
        top->m_invalid = true;
        top->m_invalidRect = Union(top->m_invalidRect, Offset(area, origin.x, origin.y));
        if (bErase) top->m_eraseRequested = true;
    }
    // The top-level is queued, even when only a child changed.
    CUiThread::Instance().MarkDirty(top);
}

// Clears the whole pending area whatever rectangle is given, and leaves the top-level's own marks
// in place.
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
    // Paints at once if either is marked, starting from the top-level even when only this child is
    // invalid.
    if (top->m_invalid || m_invalid) CUiThread::Instance().PaintWindow(top);
}

HDC CWnd::BeginPaint(PAINTSTRUCT* ps)
{
    PAINTSTRUCT local;
    if (!ps) ps = &local;
    RECT client{0, 0, m_rect.Width(), m_rect.Height()};
    ps->hdc = nullptr;
    // With nothing pending, the whole client area counts as the area to paint.
    ps->rcPaint = m_invalidRect.IsEmpty() ? client : m_invalidRect;
    ps->fErase = FALSE;
    // Copied and cleared before WM_ERASEBKGND goes out, so an invalidation made by that handler is
    // kept for the next paint.
    bool erase = m_eraseRequested;
    m_invalid = false;
    m_invalidRect = {};
    m_eraseRequested = false;
    // A nonzero answer means the handler erased the background; fErase stays TRUE when the caller
    // still has to.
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

void CWnd::PresentBitmap(const CBitmap& bitmap, const RECT& area)
{
    if (!m_hWnd || bitmap.IsNull()) return;
    CWnd* top = GetTopLevelParent();
    const POINT origin = ClientOriginInTopLevel();
    // The area is in this window's coordinates: 5..15 in a child whose origin is at 30 is
    // presented at 35..45.
    if (top->m_native) top->m_native->PresentSurfaceArea(bitmap.GetSurface(), Offset(area, origin.x, origin.y));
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
    // A view hidden since it had the keys lost them in the toolkit: ask again.
    if (m_nativeChild) m_nativeChild->TakeFocus();
    ui.m_focus = self;
    // The focus may still name this window while the desktop has already
    // been asked to activate another top-level: it comes back here.
    if (toNative) {
        CWnd* top = GetTopLevelParent();
        if (top->m_native && ui.m_foreground != top->m_hWnd) {
            top->m_native->Focus();
            ui.m_foreground = top->m_hWnd;
        }
    }
    if (old == self) return;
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
    // Raises the whole top-level without changing the foreground window. A hidden one is not
    // raised, yet the call still returns TRUE.
    if (top->m_native && (top->m_dwStyle & WS_VISIBLE)) top->m_native->Raise();
    return TRUE;
}

BOOL CWnd::SetForegroundWindow()
{
    if (!m_hWnd) return FALSE;
    CWnd* top = GetTopLevelParent();
    if (!top->m_native) return FALSE;
    // A hidden top-level is recorded as foreground without being given native focus.
    if (top->m_dwStyle & WS_VISIBLE) top->m_native->Focus();
    CUiThread::Instance().m_foreground = top->m_hWnd;
    return TRUE;
}

// --- Native children ------------------------------------------------------------------------------

void CWnd::SetNativeChild(std::unique_ptr<orv::INativeChild> child)
{
    // The old native child is detached from its host before the assignment below destroys it.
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
            // Hidden, the widget gave up the toolkit's focus; shown again with ours, it takes it back.
            if (visible && CUiThread::Instance().m_focus == w->m_hWnd) w->m_nativeChild->TakeFocus();
        }
        for (CWnd* child : w->m_children) place(child);
    };
    place(this);
}

