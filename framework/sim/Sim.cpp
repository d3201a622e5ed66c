#include "framework/sim/Sim.h"

#include <algorithm>

#include "framework/window/CInputRouter.h"
#include "framework/window/CUiThread.h"
#include "framework/core/MessageQueue.h"
#include "framework/sim/CSimNativeWindow.h"
#include "framework/sim/CSimPlatform.h"

namespace orv::sim {

namespace {

CSimPlatform& P() { return CSimPlatform::Get(); }

// Accepts a child as well, since it climbs to the top-level parent first. The cast relies on
// native windows having been made by the headless platform.
CSimNativeWindow* NativeOf(HWND hwnd)
{
    CWnd* wnd = CWnd::FromHandle(hwnd);
    if (!wnd) return nullptr;
    return static_cast<CSimNativeWindow*>(wnd->GetTopLevelParent()->GetNativeWindow());
}

POINT ToScreen(HWND hwnd, int x, int y)
{
    POINT pt{x, y};
    ::ClientToScreen(hwnd, &pt);
    return pt;
}

} // namespace

void Reset()
{
    P();
    // Windows left by a test go, owners first (they take their owned ones along).
    for (int pass = 0; pass < 8; ++pass) {
        // The list is taken anew on each pass, because destroying windows can change it. The loop
        // ends once it is empty, and the limit of eight keeps windows that reappear from hanging
        // the reset.
        auto windows = CUiThread::Instance().Windows();
        if (windows.empty()) break;
        for (CWnd* w : windows) {
            HWND h = w->m_hWnd;
            if (CWnd::FromHandle(h) && !(w->GetStyle() & WS_CHILD)) ::DestroyWindow(h);
        }
        for (CWnd* w : CUiThread::Instance().Windows()) ::DestroyWindow(w->m_hWnd);
    }
    // Input, thread and queue state are cleared after the windows are gone, so whatever their
    // destruction posted is dropped too and doesn't reach the next test.
    CInputRouter::Instance().Reset();
    CUiThread::Instance().Reset();
    CMessageQueue::Instance().Clear();
    P().Reset();
}

std::uint64_t Now() { return P().NowMs(); }
void RunPending() { P().RunPending(); }
void AdvanceTime(unsigned ms) { P().AdvanceTime(ms); }
void SetIdleLimit(unsigned realMs) { P().m_idleLimitMs = realMs; }

void SetNetworkAvailable(bool available)
{
    P().SetNetwork(available);
    RunPending();
}

void SetWorkArea(const RECT& work) { P().m_workArea = work; }
void SetScreenSize(int width, int height) { P().m_screen = {width, height}; }

// A scale below 1 is raised to 1, so 0 or a negative value means unscaled.
void SetScreenScale(int scale) { P().m_scale = std::max(1, scale); }

void SetWindowScale(HWND topLevel, int scale)
{
    CSimNativeWindow* w = NativeOf(topLevel);
    if (!w) return;
    scale = std::max(1, scale);
    // An unchanged scale returns early: the delegate hears nothing and pending work is not run.
    // The test follows the clamp, so asking for 0 on a window at scale 1 counts as unchanged.
    if (w->m_state.scale == scale) return;
    w->m_state.scale = scale;
    w->Delegate()->OnNativeScaleChanged();
    RunPending();
}

void MouseMoveScreen(POINT screen)
{
    P().PointerTo(screen);
    RunPending();
}

void LButtonDownScreen(POINT screen)
{
    P().Button(WM_LBUTTONDOWN, screen);
    RunPending();
}

void LButtonUpScreen(POINT screen)
{
    P().Button(WM_LBUTTONUP, screen);
    RunPending();
}

void MouseMove(HWND hwnd, int x, int y) { MouseMoveScreen(ToScreen(hwnd, x, y)); }
void LButtonDown(HWND hwnd, int x, int y) { LButtonDownScreen(ToScreen(hwnd, x, y)); }
void LButtonUp(HWND hwnd, int x, int y) { LButtonUpScreen(ToScreen(hwnd, x, y)); }

void Click(HWND hwnd, int x, int y)
{
    // The screen point is worked out once. If a handler moves the window during the click, the
    // remaining events still land on the same spot of the screen, as with a real pointer at rest.
    POINT pt = ToScreen(hwnd, x, y);
    MouseMoveScreen(pt);
    LButtonDownScreen(pt);
    LButtonUpScreen(pt);
}

void DoubleClick(HWND hwnd, int x, int y)
{
    POINT pt = ToScreen(hwnd, x, y);
    // The window sees down, up, double-click, up: the second press arrives as WM_LBUTTONDBLCLK
    // instead of another WM_LBUTTONDOWN.
    Click(hwnd, x, y);
    P().Button(WM_LBUTTONDBLCLK, pt);
    RunPending();
    LButtonUpScreen(pt);
}

void RButtonDown(HWND hwnd, int x, int y)
{
    P().Button(WM_RBUTTONDOWN, ToScreen(hwnd, x, y));
    RunPending();
}

void RButtonUp(HWND hwnd, int x, int y)
{
    P().Button(WM_RBUTTONUP, ToScreen(hwnd, x, y));
    RunPending();
}

void MouseLeaveAll()
{
    P().LeaveAll();
    RunPending();
}

void KeyDown(UINT vk, HWND hwnd)
{
    // A handle that no longer resolves also gives a null target, the same as passing no window.
    P().Key(WM_KEYDOWN, vk, hwnd ? NativeOf(hwnd) : nullptr);
    RunPending();
}

void KeyUp(UINT vk, HWND hwnd)
{
    P().Key(WM_KEYUP, vk, hwnd ? NativeOf(hwnd) : nullptr);
    RunPending();
}

POINT CursorPos() { return P().m_pointer; }

void SystemSetBounds(HWND topLevel, const RECT& screen)
{
    CSimNativeWindow* w = NativeOf(topLevel);
    if (!w) return;
    RECT r = screen;
    const GeometryHints& h = w->m_state.hints;
    // The upper limit is raised to at least the lower one, as std::clamp needs ordered bounds.
    // With limits 300 to 800, a width of 1000 becomes 800; with minimum 300 and maximum 0, the
    // result is 300. The left and top edges stay put and the right and bottom ones follow.
    LONG width = std::clamp<LONG>(r.Width(), h.minTrack.cx, std::max(h.minTrack.cx, h.maxTrack.cx));
    LONG height = std::clamp<LONG>(r.Height(), h.minTrack.cy, std::max(h.minTrack.cy, h.maxTrack.cy));
    r.right = r.left + width;
    r.bottom = r.top + height;
    w->m_state.rect = r;
    w->Delegate()->OnNativeBoundsChanged(r);
    RunPending();
}

void SystemMinimize(HWND topLevel)
{
    CSimNativeWindow* w = NativeOf(topLevel);
    if (!w) return;
    w->m_state.minimized = true;
    if (P().Active() == w) P().Activate(nullptr);
    w->Delegate()->OnNativeStateChanged(true, w->m_state.maximized);
    RunPending();
}

void SystemRestore(HWND topLevel)
{
    CSimNativeWindow* w = NativeOf(topLevel);
    if (!w) return;
    w->m_state.minimized = false;
    // Brought back from the task bar, it is the active window again (a
    // desktop activates it as it maps it, before the program hears of it).
    if (w->Shown()) {
        P().ToTop(w);
        P().Activate(w);
    }
    w->Delegate()->OnNativeStateChanged(false, w->m_state.maximized);
    RunPending();
}

void SystemActivate(HWND topLevel)
{
    CSimNativeWindow* w = NativeOf(topLevel);
    if (!w || !w->Shown()) return;
    P().ToTop(w);
    P().Activate(w);
    RunPending();
}

void SystemClose(HWND topLevel)
{
    CSimNativeWindow* w = NativeOf(topLevel);
    if (!w) return;
    w->Delegate()->OnNativeCloseRequest();
    RunPending();
}

bool PressHotKey(int id)
{
    auto it = P().m_hotKeys.find(id);
    if (it == P().m_hotKeys.end()) return false;
    // Called through a copy, because the handler may unregister or replace its own hot key and so
    // destroy the stored function while it runs.
    auto pressed = it->second;
    pressed();
    RunPending();
    return true;
}

WindowState GetWindowState(HWND topLevel)
{
    CWnd* wnd = CWnd::FromHandle(topLevel);
    CSimNativeWindow* w = NativeOf(topLevel);
    if (!wnd || !w) return {};
    WindowState state = w->m_state;
    CWnd* owner = wnd->GetTopLevelParent()->GetOwner();
    // The native state is copied and the owner filled in from the framework window, which knows it
    // as a handle. For a child, this is the owner of its top-level.
    state.owner = owner ? owner->m_hWnd : nullptr;
    return state;
}

std::uint32_t GetPresentedPixel(HWND topLevel, int x, int y)
{
    CSimNativeWindow* w = NativeOf(topLevel);
    return w ? w->Pixel(x, y) : 0;
}

HWND TopLevelAt(POINT screen)
{
    CSimNativeWindow* w = P().TopAt(screen);
    if (!w) return nullptr;
    // The platform knows native windows only, so the handle is found by searching the framework's
    // window list for the one that holds this native window.
    for (CWnd* wnd : CUiThread::Instance().Windows())
        if (wnd->GetNativeWindow() == w) return wnd->m_hWnd;
    return nullptr;
}

HWND ActiveWindow()
{
    CSimNativeWindow* w = P().Active();
    if (!w) return nullptr;
    for (CWnd* wnd : CUiThread::Instance().Windows())
        if (wnd->GetNativeWindow() == w) return wnd->m_hWnd;
    return nullptr;
}

void ScriptMessageBoxAnswers(std::vector<int> answers)
{
    // Replaces answers still left from an earlier script; it doesn't add to them.
    P().m_answers.assign(answers.begin(), answers.end());
}

std::vector<MessageBoxRecord> MessageBoxes() { return P().m_boxes; }
std::vector<DialogTemplate> Dialogs() { return P().m_dialogs; }

void CRecordingNativeChild::Place(INativeWindow* topLevel, const RECT& rect, bool visible)
{
    m_topLevel = topLevel;
    m_rect = rect;
    m_visible = visible;
    m_places++;
}

void SetSessionBus(bool running) { P().m_sessionBus = running; }

void HoldInstanceElsewhere(const std::wstring& program, const std::wstring& player)
{
    // An entry without a handler is what marks a client as held by another process. Assigning a
    // fresh one also clears the starts handed over so far.
    P().m_instances[{program, player}] = {};
}

std::vector<std::wstring> HandedStarts(const std::wstring& program, const std::wstring& player)
{
    auto it = P().m_instances.find({program, player});
    return it == P().m_instances.end() ? std::vector<std::wstring>() : it->second.handed;
}

bool StartAgain(const std::wstring& program, const std::wstring& player, const std::wstring& address)
{
    auto it = P().m_instances.find({program, player});
    // Fails for an unclaimed client and for one held elsewhere, as neither has a handler here.
    if (it == P().m_instances.end() || !it->second.onLaterStart) return false;
    // Copied first, since the handler may release the instance and with it the stored function.
    auto handler = it->second.onLaterStart;
    handler(address);
    return true;
}

std::vector<std::pair<std::wstring, std::wstring>> HeldInstances()
{
    std::vector<std::pair<std::wstring, std::wstring>> held;
    for (const auto& [key, instance] : P().m_instances)
        if (instance.onLaterStart) held.push_back(key);
    return held;
}

std::vector<std::wstring> WebEngineWarmUps() { return P().m_webEngineWarmUps; }

} // namespace orv::sim
