/*
 * Routes native mouse and keyboard input of a top-level to one of its framework windows. OnMouse
 * finds the window under the pointer, settles the target from capture state, sends WM_SETCURSOR,
 * dispatches the message and then applies the cursor. Windows are remembered as handles and looked
 * up again after dispatches, because a handler may destroy them. Hover and leave requests live in
 * m_tracking and end when the pointer moves to another window. WindowGone must run for a destroyed
 * window so that no state or hover timer refers to it.
 */
#include "framework/window/CInputRouter.h"

#include <algorithm>
#include <cstdlib>

#include "framework/window/CUiThread.h"
#include "framework/window/CWnd.h"

namespace orv {

namespace {

CWnd* Live(HWND hwnd) { return CUiThread::Instance().Lookup(hwnd); }

// Half the side of the rectangle the pointer may wander in while hovering.
constexpr int kHoverSlop = 2;
constexpr DWORD kDefaultHoverMs = 400;

} // namespace

CInputRouter& CInputRouter::Instance()
{
    static CInputRouter router;
    return router;
}

// Walks down from the top-level, at each level taking the last child in the list that is visible,
// not internal and contains the point. The point is shifted into that child's coordinates before
// the next level: (15, 25) in a child placed at (10, 20) becomes (5, 5). Returns the deepest
// match, the top-level itself when no child matches, and null outside its client area.
CWnd* CInputRouter::HitTest(CWnd* topLevel, POINT client) const
{
    RECT rc;
    topLevel->GetClientRect(&rc);
    if (!rc.Contains(client)) return nullptr;
    CWnd* hit = topLevel;
    POINT pt = client;
    for (;;) {
        CWnd* next = nullptr;
        for (auto it = hit->m_children.rbegin(); it != hit->m_children.rend(); ++it) {
            CWnd* child = *it;
            if (!(child->m_dwStyle & WS_VISIBLE) || child->m_internalOnly) continue;
            if (child->m_rect.Contains(pt)) {
                next = child;
                break;
            }
        }
        if (!next) return hit;
        pt.x -= next->m_rect.left;
        pt.y -= next->m_rect.top;
        hit = next;
    }
}

// Records the new window and drops the old one's tracking before sending WM_MOUSELEAVE. A handler
// that calls TrackMouseEvent again for the old window therefore finds the pointer already gone and
// cannot revive the erased entry.
void CInputRouter::SetUnder(CWnd* wnd)
{
    HWND hwnd = wnd ? wnd->m_hWnd : nullptr;
    if (hwnd == m_under) return;
    HWND old = m_under;
    m_under = hwnd;
    auto it = m_tracking.find(old);
    if (it == m_tracking.end()) return;
    DWORD flags = it->second.flags;
    if (it->second.hoverTimer) CUiThread::Instance().CancelOneShot(it->second.hoverTimer);
    m_tracking.erase(it);
    if (flags & TME_LEAVE) {
        MSG msg{old, WM_MOUSELEAVE, 0, 0};
        DispatchWithPreTranslate(msg);
    }
}

void CInputRouter::OnMouse(CWnd* topLevel, UINT message, POINT client, UINT keyFlags)
{
    HWND topHwnd = topLevel->m_hWnd;
    POINT origin = topLevel->ClientOriginInTopLevel();
    RECT screenRect = topLevel->ScreenRect();
    m_screen = {screenRect.left + client.x - origin.x, screenRect.top + client.y - origin.y};

    SetUnder(HitTest(topLevel, client));
    // The leave message sent by SetUnder may have destroyed the top-level, so its saved handle is
    // checked before the pointer is used again.
    if (!Live(topHwnd)) return;

    if (message == WM_MOUSEMOVE) {
        auto it = m_tracking.find(m_under);
        if (it != m_tracking.end() && (it->second.flags & TME_HOVER)) {
            const POINT& a = it->second.anchor;
            // The hover wait restarts once the pointer is more than 2 units from its anchor on
            // either axis: with an anchor at x 100, moving to 102 keeps the timer running and 103
            // starts it anew.
            if (std::abs(m_screen.x - a.x) > kHoverSlop || std::abs(m_screen.y - a.y) > kHoverSlop)
                StartHover(m_under);
        }
    }

    // Explicit capture wins over the implicit one of a press, then comes the window under the
    // pointer, then the top-level. A handle that no longer resolves falls back to the top-level.
    HWND targetHwnd = m_capture ? m_capture : (m_implicit ? m_implicit : (m_under ? m_under : topHwnd));
    CWnd* target = Live(targetHwnd);
    if (!target) {
        target = topLevel;
        targetHwnd = topHwnd;
    }

    if (!m_capture && m_under) {
        if (CWnd* under = Live(m_under))
            under->SendMessage(WM_SETCURSOR, WPARAM(m_under), MAKELPARAM(HTCLIENT, int(message)));
        // The WM_SETCURSOR handler may have destroyed the target, which would leave the target
        // pointer dangling.
        if (!Live(targetHwnd)) return;
    }

    UINT msgId = message;
    if (message == WM_LBUTTONDBLCLK) {
        // A double click needs both presses on the same window of a class that asks for them.
        if (targetHwnd != m_lastPress || !(target->m_classStyle & CS_DBLCLKS)) msgId = WM_LBUTTONDOWN;
    }
    // Tests the incoming message, not msgId, so a double click turned into a plain press still
    // counts as the first press of the next one.
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) m_lastPress = targetHwnd;
    bool press = msgId == WM_LBUTTONDOWN || msgId == WM_LBUTTONDBLCLK || msgId == WM_RBUTTONDOWN;
    // Later moves and the release then go to the pressed window even when the pointer has left it.
    if (press && !m_capture) m_implicit = targetHwnd;

    POINT pt = m_screen;
    target->ScreenToClient(&pt);
    MSG msg{targetHwnd, msgId, WPARAM(keyFlags), MAKELPARAM(pt.x, pt.y)};
    if (press) {
        // Marks the span in which BeginSystemLoop can tell that it is called from a press handler,
        // with no loop begun for that press yet.
        m_dispatchingPress = true;
        m_loopInPress = false;
    }
    DispatchWithPreTranslate(msg);
    if (press) m_dispatchingPress = false;

    // A release of either button ends the implicit capture, whichever button began it.
    if (message == WM_LBUTTONUP || message == WM_RBUTTONUP) m_implicit = nullptr;
    if (CWnd* top = Live(topHwnd)) ApplyCursor(top);
}

void CInputRouter::OnLeave(CWnd* topLevel)
{
    HWND topHwnd = topLevel->m_hWnd;
    if (CWnd* under = Live(m_under)) {
        // When the pointer has already moved into another top-level, a late leave from this one
        // must not clear the newer state.
        if (under->GetTopLevelParent() == topLevel) SetUnder(nullptr);
    } else {
        m_under = nullptr;
    }
    // Iterates over a copy, so a listener may add or remove listeners while it is being called.
    auto listeners = m_leaveListeners;
    for (auto& l : listeners) l.second(topHwnd);
}

// Sends the key to the focus window if it lies in this top-level, otherwise to the top-level
// itself. With toNativeChild the key is offered to pre-translation alone, and false tells the
// caller that it was not consumed there.
bool CInputRouter::OnKey(CWnd* topLevel, UINT message, UINT vk, bool toNativeChild)
{
    CWnd* target = topLevel;
    if (CWnd* focus = Live(CUiThread::Instance().m_focus))
        if (focus->GetTopLevelParent() == topLevel) target = focus;
    HWND targetHwnd = target->m_hWnd;
    MSG msg{targetHwnd, message, WPARAM(vk), 1};
    if (WalkPreTranslate(msg)) return true;
    if (toNativeChild) return false;
    // Looked up again because pre-translation may have destroyed the target.
    if (CWnd* wnd = Live(targetHwnd)) wnd->SendMessage(message, WPARAM(vk), 1);
    return true;
}

void CInputRouter::OnCaptureLost(CWnd* topLevel)
{
    m_implicit = nullptr;
    if (!m_capture) return;
    CWnd* captured = Live(m_capture);
    // A capture held by a window of another top-level stays in place; one whose window is gone is
    // cleared.
    if (!captured || captured->GetTopLevelParent() == topLevel) ReleaseCapture();
}

HWND CInputRouter::SetCapture(HWND hwnd)
{
    HWND previous = m_capture;
    if (!Live(hwnd)) return previous;
    // Stored before the previous owner is told, so its WM_CAPTURECHANGED handler already sees the
    // new owner. Setting the same window again sends nothing.
    m_capture = hwnd;
    if (previous && previous != hwnd)
        if (CWnd* old = Live(previous)) old->SendMessage(WM_CAPTURECHANGED, 0, LPARAM(hwnd));
    return previous;
}

bool CInputRouter::ReleaseCapture()
{
    HWND old = m_capture;
    // Cleared before the message goes out, so a handler that calls ReleaseCapture again finds
    // nothing to release and the calls do not recurse.
    m_capture = nullptr;
    if (CWnd* wnd = Live(old)) wnd->SendMessage(WM_CAPTURECHANGED, 0, 0);
    return true;
}

bool CInputRouter::TrackMouseEvent(TRACKMOUSEEVENT* tme)
{
    if (!tme || !Live(tme->hwndTrack)) return false;
    HWND hwnd = tme->hwndTrack;
    DWORD wanted = tme->dwFlags & (TME_HOVER | TME_LEAVE);
    if (tme->dwFlags & TME_CANCEL) {
        auto it = m_tracking.find(hwnd);
        if (it == m_tracking.end()) return true;
        // Removes the named requests and keeps the others: cancelling hover on an entry that also
        // has leave stops the timer but still reports the leave.
        it->second.flags &= ~wanted;
        if (!(it->second.flags & TME_HOVER) && it->second.hoverTimer) {
            CUiThread::Instance().CancelOneShot(it->second.hoverTimer);
            it->second.hoverTimer = 0;
        }
        if (!it->second.flags) m_tracking.erase(it);
        return true;
    }
    if (m_under != hwnd) {
        // Not over the window: the leave has already happened.
        if (wanted & TME_LEAVE) ::PostMessage(hwnd, WM_MOUSELEAVE, 0, 0);
        return true;
    }
    Tracking& t = m_tracking[hwnd];
    t.flags |= wanted;
    if (wanted & TME_HOVER) {
        t.hoverMs = tme->dwHoverTime == HOVER_DEFAULT ? kDefaultHoverMs : tme->dwHoverTime;
        StartHover(hwnd);
    }
    return true;
}

void CInputRouter::StartHover(HWND hwnd)
{
    auto it = m_tracking.find(hwnd);
    if (it == m_tracking.end()) return;
    if (it->second.hoverTimer) CUiThread::Instance().CancelOneShot(it->second.hoverTimer);
    it->second.anchor = m_screen;
    it->second.hoverTimer =
        CUiThread::Instance().StartOneShot(std::max<DWORD>(1, it->second.hoverMs), [this, hwnd] { FireHover(hwnd); });
}

void CInputRouter::FireHover(HWND hwnd)
{
    auto it = m_tracking.find(hwnd);
    if (it == m_tracking.end() || !(it->second.flags & TME_HOVER)) return;
    // The entry is brought up to date before dispatch, so the hover handler can ask for another
    // hover. An entry that also wants the leave message stays in the map.
    it->second.hoverTimer = 0;
    it->second.flags &= ~TME_HOVER;  // hover is reported once per request
    if (!it->second.flags) m_tracking.erase(it);
    CWnd* wnd = Live(hwnd);
    if (!wnd || m_under != hwnd) return;
    POINT pt = m_screen;
    wnd->ScreenToClient(&pt);
    MSG msg{hwnd, WM_MOUSEHOVER, 0, MAKELPARAM(pt.x, pt.y)};
    DispatchWithPreTranslate(msg);
}

HCURSOR CInputRouter::SetCursor(HCURSOR cursor)
{
    HCURSOR previous = m_cursor;
    m_cursor = cursor;
    return previous;
}

void CInputRouter::ApplyCursor(CWnd* topLevel)
{
    if (!topLevel->m_native) return;
    HCURSOR cursor = m_cursor ? m_cursor : CursorOf(CursorShape::Arrow);
    // m_applied holds the cursor last given to each top-level, which spares the native call when
    // nothing changed.
    auto it = m_applied.find(topLevel->m_hWnd);
    if (it != m_applied.end() && it->second == cursor) return;
    m_applied[topLevel->m_hWnd] = cursor;
    topLevel->m_native->SetCursor(CursorShapeOf(cursor));
}

bool CInputRouter::BeginSystemLoop(CWnd*)
{
    // The first request during a press sets m_loopInPress and later ones are refused. Outside a
    // press dispatch the answer is true.
    if (m_dispatchingPress && m_loopInPress) return false;
    if (m_dispatchingPress) m_loopInPress = true;
    // The press that began the loop still counts as the first of a double click.
    m_implicit = nullptr;
    return true;
}

void CInputRouter::WindowGone(HWND hwnd)
{
    auto it = m_tracking.find(hwnd);
    if (it != m_tracking.end()) {
        if (it->second.hoverTimer) CUiThread::Instance().CancelOneShot(it->second.hoverTimer);
        m_tracking.erase(it);
    }
    if (m_under == hwnd) m_under = nullptr;
    if (m_capture == hwnd) m_capture = nullptr;
    if (m_implicit == hwnd) m_implicit = nullptr;
    if (m_lastPress == hwnd) m_lastPress = nullptr;
    m_applied.erase(hwnd);
}

int CInputRouter::AddLeaveListener(std::function<void(HWND)> listener)
{
    int key = m_nextListener++;
    m_leaveListeners[key] = std::move(listener);
    return key;
}

void CInputRouter::RemoveLeaveListener(int key) { m_leaveListeners.erase(key); }

void CInputRouter::Reset()
{
    // Leave listeners and the key counter are kept, so keys handed out earlier remain valid.
    for (auto& t : m_tracking)
        if (t.second.hoverTimer) CUiThread::Instance().CancelOneShot(t.second.hoverTimer);
    m_tracking.clear();
    m_under = m_capture = m_implicit = m_lastPress = nullptr;
    m_dispatchingPress = m_loopInPress = false;
    m_screen = {};
    m_cursor = nullptr;
    m_applied.clear();
}

} // namespace orv
