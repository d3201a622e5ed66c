#pragma once
// Turns a top-level's native mouse and keyboard input into messages for the
// window under the pointer: hit testing of child windows (visible ones, the
// last created on top), explicit capture (SetCapture) and the implicit one of
// a press, hover and leave tracking (TrackMouseEvent), WM_SETCURSOR, double
// clicks (CS_DBLCLKS), and the keyboard focus. Framework-internal.
#include <functional>
#include <map>

#include "framework/core/Types.h"

class CWnd;
struct TRACKMOUSEEVENT;

namespace orv {

class CInputRouter {
public:
    static CInputRouter& Instance();

    void OnMouse(CWnd* topLevel, UINT message, POINT client, UINT keyFlags);
    void OnLeave(CWnd* topLevel);
    bool OnKey(CWnd* topLevel, UINT message, UINT vk, bool toNativeChild);
    void OnCaptureLost(CWnd* topLevel);

    HWND SetCapture(HWND hwnd);
    bool ReleaseCapture();
    HWND GetCapture() const { return m_capture; }
    bool TrackMouseEvent(TRACKMOUSEEVENT* tme);

    HCURSOR SetCursor(HCURSOR cursor);
    HCURSOR GetCursor() const { return m_cursor; }

    POINT CursorPos() const { return m_screen; }
    void SetCursorPos(POINT screen) { m_screen = screen; }
    HWND WindowUnderPointer() const { return m_under; }

    // The system takes the pointer (move / size loop): no implicit capture.
    // False when a loop already began for the press being handled: the
    // desktop's loop runs until the release, so a second request of the
    // same press would come after it, with the button up, and do nothing.
    bool BeginSystemLoop(CWnd* topLevel);
    void WindowGone(HWND hwnd);

    // Told when the pointer leaves a top-level (tooltips close then).
    int AddLeaveListener(std::function<void(HWND topLevel)> listener);
    void RemoveLeaveListener(int key);

    void Reset();

private:
    CInputRouter() = default;
    CWnd* HitTest(CWnd* topLevel, POINT client) const;
    void SetUnder(CWnd* wnd);
    void ApplyCursor(CWnd* topLevel);
    void StartHover(HWND hwnd);
    void FireHover(HWND hwnd);

    struct Tracking {
        DWORD flags = 0;
        DWORD hoverMs = 400;
        unsigned hoverTimer = 0;
        POINT anchor;
    };
    std::map<HWND, Tracking> m_tracking;
    HWND m_under { nullptr };
    HWND m_capture { nullptr };
    HWND m_implicit { nullptr };
    POINT m_screen;
    HWND m_lastPress { nullptr };   // target of the last left press
    bool m_dispatchingPress { false };
    bool m_loopInPress { false };
    HCURSOR m_cursor { nullptr };
    std::map<HWND, HCURSOR> m_applied;
    std::map<int, std::function<void(HWND)>> m_leaveListeners;
    int m_nextListener { 1 };
};

} // namespace orv
