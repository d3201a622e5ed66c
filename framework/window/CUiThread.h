#pragma once
// The user-interface thread's shared state: the handle table, timers, the
// windows waiting for WM_PAINT, focus, hot keys and the quit request.
// Framework-internal; the client's code uses CWnd and the functions of CWnd.h.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "framework/core/Types.h"

class CWnd;
struct MSG;

namespace orv {

class CUiThread {
public:
    static CUiThread& Instance();

    // Handles are never reused, so a stale one stays invalid.
    HWND Register(CWnd* wnd);
    void Unregister(HWND hwnd);
    CWnd* Lookup(HWND hwnd) const;   // any thread
    std::vector<CWnd*> Windows() const;

    UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs);
    bool KillTimer(HWND hwnd, UINT_PTR id);
    // One-shot framework timer (hover, tooltip delays); returns a cancel key.
    unsigned StartOneShot(unsigned ms, std::function<void()> fire);
    void CancelOneShot(unsigned key);

    // A top-level has something to paint: WM_PAINT when the loop is idle.
    void MarkDirty(CWnd* topLevel);
    void PaintWindow(CWnd* topLevel);

    // One batch of pending work: the posted messages present now, then the
    // paints. True when more is waiting.
    bool ProcessPending();
    void ScheduleWork();

    void PostQuit(int code);
    int QuitCode() const { return m_quitCode; }
    bool QuitRequested() const { return m_quitRequested; }
    void ClearQuit() { m_quitRequested = false; }

    HWND m_focus { nullptr };
    HWND m_foreground { nullptr };

    bool RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk);
    bool UnregisterHotKey(HWND hwnd, int id);

    // The window is going: drop its timers, paints, focus, hot keys.
    void WindowGone(HWND hwnd);
    // Tests: forget everything (windows must be destroyed first).
    void Reset();

private:
    CUiThread() = default;

    mutable std::mutex m_tableLock;
    std::unordered_map<HWND, CWnd*> m_table;
    std::uintptr_t m_nextHandle { 0x1000 };

    std::map<std::pair<HWND, UINT_PTR>, unsigned> m_timers;  // -> platform timer
    std::map<unsigned, unsigned> m_oneShots;                 // key -> platform timer
    unsigned m_nextOneShot { 1 };
    std::vector<HWND> m_dirty;
    std::map<int, HWND> m_hotKeys;
    bool m_quitRequested { false };
    int m_quitCode { 0 };
    bool m_workScheduled { false };
};

// PreTranslateMessage of the message's window, then of its parents (owners),
// then of the application; true when one of them consumed the message.
bool WalkPreTranslate(MSG& msg);

} // namespace orv
