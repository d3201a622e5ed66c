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

// --- Geometry -------------------------------------------------------------------------

RECT CWnd::ScreenRect() const
{
    // A child at left 10 inside a child at left 20 inside a top-level at left 100 comes out at
    // 130.
    if (!IsChild() || !m_pParent) return m_rect;
    RECT parent = m_pParent->ScreenRect();
    return Offset(m_rect, parent.left, parent.top);
}

// Sums the same chain as ScreenRect but stops short of the top-level, whose own position is left
// out. For children at 10 and 20 under a top-level at 100 the result is 30.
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
    // Minimizing leaves m_rect as it was, so the empty client area has to be reported here.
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
    // The client area starts at the window's top-left corner with no frame in between, so
    // ScreenRect serves as the client origin in all four conversions.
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

// Stores a new rectangle, updates the screen side, then sends WM_MOVE and WM_SIZE for whichever
// part changed. With toNative false the native window's bounds are left alone.
void CWnd::SetRectInternal(const RECT& requested, bool toNative, bool repaint)
{
    RECT rect = requested;
    // An inverted rectangle collapses to zero size: left 50 with right 30 becomes 50 to 50.
    if (rect.right < rect.left) rect.right = rect.left;
    if (rect.bottom < rect.top) rect.bottom = rect.top;
    RECT old = m_rect;
    // An unchanged rectangle sends no messages and repaints nothing.
    if (rect == old) return;
    HWND self = m_hWnd;
    m_rect = rect;
    bool moved = old.left != rect.left || old.top != rect.top;
    bool sized = old.Width() != rect.Width() || old.Height() != rect.Height();
    if (IsChild()) {
        if (repaint && m_pParent && (m_dwStyle & WS_VISIBLE)) {
            // The parent has to repaint both the uncovered and the newly covered part. A move from
            // 0..10 to 30..40 invalidates 0..40, in the parent's coordinates.
            RECT area = Union(old, rect);
            m_pParent->InvalidateRect(&area, TRUE);
        }
        // Native children are placed relative to the top-level, so those in this subtree must
        // follow even when no repaint was asked for.
        UpdateNativeChildren();
    } else {
        // m_rectNormal is what RestoreInternal goes back to, so a maximized or minimized rectangle
        // must not overwrite it.
        if (!m_minimized && !m_maximized) m_rectNormal = rect;
        if (toNative && m_native) m_native->SetBounds(rect);
        if (sized && repaint) Invalidate(TRUE);
    }
    if (m_creating) m_sizedWhileCreating = true;
    if (moved) SendMessage(WM_MOVE, 0, MAKELPARAM(rect.left, rect.top));
    // The WM_MOVE handler may have destroyed the window; the line below still reads m_maximized.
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
    // Shifting by the difference moves both edges and keeps the size: 10..30 moved to x 50 becomes
    // 50..70.
    if (!(nFlags & SWP_NOMOVE)) r = Offset(r, x - r.left, y - r.top);
    if (!(nFlags & SWP_NOSIZE)) {
        // Negative sizes count as zero.
        r.right = r.left + std::max(0, cx);
        r.bottom = r.top + std::max(0, cy);
    }
    // A minimized top-level gets no move or size message here; the rectangle is only kept for a
    // later restore.
    if (!m_minimized) SetRectInternal(r, true, !(nFlags & SWP_NOREDRAW));
    else if (!IsChild()) m_rectNormal = r;
    if (!Live(self)) return TRUE;

    if (!(nFlags & SWP_NOZORDER)) {
        if (IsChild() && m_pParent) {
            // The list runs from bottom to top: the front is the lowest sibling, the back the
            // highest.
            auto& siblings = m_pParent->m_children;
            auto it = std::find(siblings.begin(), siblings.end(), this);
            // The target is checked before the erase, so an unknown handle leaves the order
            // untouched instead of dropping this window from the list.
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
                    // Searched only after the erase, which invalidates earlier iterators. Moving A
                    // below C in [A, B, C] gives [B, A, C].
                    siblings.insert(at, this);
                }
                if (m_dwStyle & WS_VISIBLE) {
                    RECT area = m_rect;
                    m_pParent->InvalidateRect(&area, TRUE);
                }
            }
        } else if (m_native) {
            // The style bit and the native keep-above state are changed together so that they
            // agree.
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
    // Showing comes last, once position and order are set. A child, or a call with SWP_NOACTIVATE,
    // is shown without activation, and a show flag wins over a hide flag.
    if (nFlags & SWP_SHOWWINDOW) ShowWindow((nFlags & SWP_NOACTIVATE) || IsChild() ? SW_SHOWNA : SW_SHOW);
    else if (nFlags & SWP_HIDEWINDOW) ShowWindow(SW_HIDE);
    return TRUE;
}

// Centres a child in its parent's client area, and a top-level over its owner if that is visible
// and not minimized, otherwise on the work area.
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
        // Half the spare space goes on each side: a width of 200 in 100..500 starts at 200. The
        // zero right and bottom are unused because SWP_NOSIZE is passed.
        RECT centred{area.left + (area.Width() - w) / 2, area.top + (area.Height() - h) / 2, 0, 0};
        // Keep the window on the work area where it fits.
        if (centred.left + w > work.right) centred.left = work.right - w;
        // Checked after the right edge so that a window too wide to fit keeps its left edge in
        // view: width 1000 on a work area of 0..800 goes to -200, then to 0.
        if (centred.left < work.left) centred.left = work.left;
        if (centred.top + h > work.bottom) centred.top = work.bottom - h;
        if (centred.top < work.top) centred.top = work.top;
        SetWindowPos(nullptr, centred.left, centred.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    POINT at{area.left + (area.Width() - w) / 2, area.top + (area.Height() - h) / 2};
    // The centre was worked out in screen coordinates, but a child's position is stored relative
    // to its parent.
    m_pParent->ScreenToClient(&at);
    SetWindowPos(nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// --- Show state -------------------------------------------------------------------------

MINMAXINFO CWnd::QueryMinMaxInfo()
{
    // The work area supplies the defaults, which the window's handler may overwrite through the
    // pointer sent below.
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
    // The query sent a message, so the window may already be gone.
    if (!Live(self)) return;
    // Saved only when coming from the normal state; from minimized, m_rectNormal already holds the
    // rectangle to return to.
    if (!m_maximized && !m_minimized) m_rectNormal = m_rect;
    RECT rect{mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxPosition.x + std::max<LONG>(0, mmi.ptMaxSize.x),
              mmi.ptMaxPosition.y + std::max<LONG>(0, mmi.ptMaxSize.y)};
    bool wasMinimized = m_minimized;
    // Flags and rectangle are set before any message, so handlers that ask IsZoomed or
    // GetClientRect see the new state.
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
    // Remembered so that restoring a window minimized while maximized brings it back maximized.
    m_restoreToMaximized = m_maximized;
    m_minimized = true;
    m_maximized = false;
    if (toNative && m_native) m_native->Minimize();
    if (CUiThread::Instance().m_focus && Live(CUiThread::Instance().m_focus) &&
        Live(CUiThread::Instance().m_focus)->GetTopLevelParent() == this)
        CInputRouter::Instance().OnCaptureLost(this);
    // Nothing is touched after this message, so no Live check is needed.
    SendMessage(WM_SIZE, SIZE_MINIMIZED, 0);
}

// Goes back one step at a time: a window minimized while maximized first becomes maximized, and a
// second call makes it normal.
void CWnd::RestoreInternal(bool toNative)
{
    HWND self = m_hWnd;
    if (m_minimized) {
        if (m_restoreToMaximized) {
            // MaximizeInternal clears m_minimized itself and needs it still set, because that is
            // how it knows to send WM_MOVE in every case.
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
        // Shown again, it must ask the desktop for the focus anew.
        if (CUiThread::Instance().m_foreground == self) CUiThread::Instance().m_foreground = nullptr;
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
    // One hidden ancestor is enough to hide a child. The walk ends at the top-level, so a hidden
    // owner does not count.
    for (const CWnd* w = this; w; w = w->IsChild() ? w->m_pParent : nullptr)
        if (!(w->m_dwStyle & WS_VISIBLE)) return FALSE;
    return TRUE;
}

BOOL CWnd::IsIconic() const { return m_minimized; }
BOOL CWnd::IsZoomed() const { return m_maximized; }

// --- Text, styles, family ------------------------------------------------------------------

void CWnd::SetWindowText(LPCWSTR text) { SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : L"")); }

// Reads the stored text directly, while SetWindowText goes through WM_SETTEXT.
void CWnd::GetWindowText(CString& text) const { text = m_strText; }

CString CWnd::GetWindowText() const { return m_strText; }

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT)
{
    // Visibility goes through ShowWindow, the kind of window never changes.
    DWORD fixed = WS_VISIBLE | WS_CHILD;
    // A bit in both arguments ends up set, because adding comes after removing.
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
        // The exclusive or leaves just the bits that flipped, so the native window hears only of
        // real changes.
        if ((old ^ next) & WS_EX_LAYERED) m_native->SetLayered((next & WS_EX_LAYERED) != 0);
        if ((old ^ next) & WS_EX_TOPMOST) m_native->SetKeepAbove((next & WS_EX_TOPMOST) != 0);
    }
    return TRUE;
}

// A top-level keeps its ID; the old one is returned either way.
int CWnd::SetDlgCtrlID(int nID)
{
    int old = int(m_nID);
    if (IsChild()) m_nID = UINT(nID);
    return old;
}

// Searches direct children only, lowest in the stacking order first, so that one wins when IDs
// repeat.
CWnd* CWnd::GetDlgItem(int nID) const
{
    for (CWnd* child : m_children)
        if (int(child->m_nID) == nID) return child;
    return nullptr;
}

// A window without a parent reports its owner here; GetOwner prefers them the other way round.
CWnd* CWnd::GetParent() const { return m_pParent ? m_pParent : m_pOwner; }

CWnd* CWnd::GetOwner() const { return m_pOwner ? m_pOwner : m_pParent; }

// Owner links are not followed, so an owned top-level window returns itself.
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

