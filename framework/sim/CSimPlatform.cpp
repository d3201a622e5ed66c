/*
 * Plays the desktop for a program run without one, so that tests decide time, input and answers.
 * Timers run on a virtual clock, m_now, which moves only through AdvanceTime or RunLoop, with
 * pending messages handled between timer callbacks. Simulated pointer and key input is routed to
 * window delegates by way of the window stack, the active window and the button grab. Message
 * boxes, dialogs and instance claims are answered at once from stored state.
 */
#include "framework/sim/CSimPlatform.h"

#include <algorithm>
#include <chrono>

#include "framework/window/CInputRouter.h"
#include "framework/window/CUiThread.h"
#include "framework/window/CWnd.h"
#include "framework/shell/MessageBox.h"
#include "framework/core/MessageQueue.h"
#include "framework/sim/CSimNativeWindow.h"
#include "framework/sim/SimBrowserControl.h"

namespace orv {

std::unique_ptr<IPlatform> CreatePlatform() { return std::make_unique<sim::CSimPlatform>(); }

bool InitBackEnd(int&, char**&)
{
    Platform();
    return true;
}

} // namespace orv

namespace orv::sim {

namespace {

constexpr RECT kDefaultWorkArea{0, 0, 1920, 1040};
constexpr SIZE kDefaultScreen{1920, 1080};
// An event loop on the virtual clock gives up after this much virtual time
// without a quit, so a test never spins for ever on a periodic timer.
constexpr std::uint64_t kRunVirtualLimitMs = 60ull * 60ull * 1000ull;

} // namespace

CSimPlatform::CSimPlatform() : m_workArea(kDefaultWorkArea), m_screen(kDefaultScreen)
{
    SetBackEndReady(true);
    SetMessageBoxHandler([this](HWND owner, const CString& text, const CString& caption, UINT type) {
        return MessageBox(owner, text, caption, type);
    });
}

// The cast is unchecked, so this may be called only while the simulated platform is the one
// installed.
CSimPlatform& CSimPlatform::Get() { return static_cast<CSimPlatform&>(Platform()); }

std::unique_ptr<INativeWindow> CSimPlatform::CreateNativeWindow(const NativeWindowParams& params,
                                                                INativeWindowDelegate* delegate)
{
    return std::make_unique<CSimNativeWindow>(*this, params, delegate);
}

unsigned CSimPlatform::StartTimer(unsigned periodMs, std::function<void()> callback)
{
    unsigned id = m_nextTimer++;
    Timer t;
    // A period of 0 becomes 1: otherwise the timer would stay due at the same moment and
    // AdvanceTime would never finish.
    t.period = std::max(1u, periodMs);
    t.due = m_now + t.period;
    t.seq = m_nextSeq++;
    t.callback = std::move(callback);
    m_timers[id] = std::move(t);
    return id;
}

void CSimPlatform::StopTimer(unsigned id) { m_timers.erase(id); }

// May be called from another thread. Setting the flag under the lock means a wake just before
// RunLoop starts waiting is not lost.
void CSimPlatform::Wake()
{
    std::lock_guard<std::mutex> guard(m_wakeLock);
    m_woken = true;
    m_wakeSignal.notify_all();
}

void CSimPlatform::RunPending()
{
    // The bound stops a message that keeps posting another from hanging the test.
    for (int guard = 0; guard < 100000; ++guard)
        if (!CUiThread::Instance().ProcessPending()) break;
}

// Fires at most one timer due by limit: the earliest, and among equals the one with the lowest
// sequence number. With periods 10 and 20 started together, both are due at 20, and the 20 goes
// first because the other took a new number when it fired at 10.
bool CSimPlatform::FireNextDue(std::uint64_t limit)
{
    auto next = m_timers.end();
    for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
        if (it->second.due > limit) continue;
        if (next == m_timers.end() || it->second.due < next->second.due ||
            (it->second.due == next->second.due && it->second.seq < next->second.seq))
            next = it;
    }
    if (next == m_timers.end()) return false;
    m_now = std::max(m_now, next->second.due);
    // Rescheduled before the callback runs, because the callback may stop this timer and so
    // invalidate the iterator.
    next->second.due += next->second.period;
    next->second.seq = m_nextSeq++;
    auto callback = next->second.callback;  // the timer may be stopped inside
    callback();
    return true;
}

// Messages are handled before the first timer and after each one, so effects appear in the order
// of real time. Advancing by 100 with a fresh timer of period 30 fires it at 30, 60 and 90, and
// leaves it due at 120.
void CSimPlatform::AdvanceTime(unsigned ms)
{
    std::uint64_t target = m_now + ms;
    RunPending();
    while (FireNextDue(target)) RunPending();
    m_now = target;
    RunPending();
}

void CSimPlatform::RunLoop()
{
    m_quit = false;
    std::uint64_t start = m_now;
    while (!m_quit) {
        {
            // Cleared before the work, not after it: a wake that arrives during the work then
            // still ends the wait below.
            std::lock_guard<std::mutex> guard(m_wakeLock);
            m_woken = false;
        }
        ProcessPendingWork();
        if (m_quit) break;
        if (!CMessageQueue::Instance().Empty()) continue;
        if (!m_timers.empty() && m_now - start < kRunVirtualLimitMs) {
            // With no messages left, the clock jumps straight to the earliest due time. One timer
            // fires, then the loop goes round to handle what it posted.
            std::uint64_t due = UINT64_MAX;
            for (auto& t : m_timers) due = std::min(due, t.second.due);
            FireNextDue(due);
            continue;
        }
        // Nothing will happen on this thread: wait for a post from another one.
        std::unique_lock<std::mutex> lock(m_wakeLock);
        // This wait is in real time, unlike the timers. If no wake comes within m_idleLimitMs, the
        // loop ends without a quit.
        if (!m_wakeSignal.wait_for(lock, std::chrono::milliseconds(m_idleLimitMs), [this] { return m_woken; }))
            break;
    }
    m_quit = false;
}

// No window appears: the template is kept for the test to inspect and the dialog counts as
// accepted.
int CSimPlatform::RunDialog(const DialogTemplate& dialog, INativeWindow*)
{
    m_dialogs.push_back(dialog);
    return IDOK;
}

// The key combination is ignored, and a second registration under the same id replaces the first
// callback.
bool CSimPlatform::RegisterHotKey(int id, UINT, UINT, std::function<void()> pressed)
{
    m_hotKeys[id] = std::move(pressed);
    return true;
}

void CSimPlatform::UnregisterHotKey(int id) { m_hotKeys.erase(id); }

void CSimPlatform::Add(CSimNativeWindow* w) { m_stack.push_back(w); }

// Forgets the window everywhere input could still reach it. Its delegate gets no focus or leave
// notice.
void CSimPlatform::Remove(CSimNativeWindow* w)
{
    m_stack.erase(std::remove(m_stack.begin(), m_stack.end(), w), m_stack.end());
    if (m_active == w) m_active = nullptr;
    if (m_underPointer == w) m_underPointer = nullptr;
    if (m_grab == w) m_grab = nullptr;
}

std::unique_ptr<CBrowserControl> CSimPlatform::CreateBrowserControl(IBrowserEvents& events, const BrowserOptions& options)
{
    return std::make_unique<CSimBrowserControl>(events, options);
}

// The end of m_stack is the top. With A, B, D and D owned by A, raising A gives B, A, D. Only
// directly owned windows move along, keeping their order among themselves.
void CSimPlatform::ToTop(CSimNativeWindow* w)
{
    // Owned windows stay above their owner.
    std::vector<CSimNativeWindow*> owned;
    for (CSimNativeWindow* other : m_stack)
        if (other->Owner() == w) owned.push_back(other);
    m_stack.erase(std::remove_if(m_stack.begin(), m_stack.end(),
                                 [&](CSimNativeWindow* x) {
                                     return x == w || std::find(owned.begin(), owned.end(), x) != owned.end();
                                 }),
                  m_stack.end());
    m_stack.push_back(w);
    m_stack.insert(m_stack.end(), owned.begin(), owned.end());
}

void CSimPlatform::Activate(CSimNativeWindow* w)
{
    if (m_active == w) return;
    CSimNativeWindow* old = m_active;
    // Set before the callbacks, so a delegate that asks for the active window already gets the new
    // one. The old window hears first.
    m_active = w;
    if (old) old->Delegate()->OnNativeFocusChanged(false);
    if (w) w->Delegate()->OnNativeFocusChanged(true);
}

CSimNativeWindow* CSimPlatform::TopAt(POINT screen) const
{
    for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it)
        if ((*it)->Shown() && (*it)->m_state.rect.Contains(screen)) return *it;
    return nullptr;
}

void CSimPlatform::PointerTo(POINT screen)
{
    m_pointer = screen;
    // While a button is held, the pressed window gets the moves even outside its bounds, so
    // coordinates can be negative: with its left edge at 100, a pointer at 90 gives x = -10.
    // m_grabLeft limits the leave notice to one per exit.
    if (m_grab) {
        bool inside = m_grab->m_state.rect.Contains(screen);
        if (!inside && !m_grabLeft) {
            m_grabLeft = true;
            m_grab->Delegate()->OnNativeMouseLeave();
        } else if (inside) {
            m_grabLeft = false;
        }
        const RECT& r = m_grab->m_state.rect;
        m_grab->Delegate()->OnNativeMouse(WM_MOUSEMOVE, {screen.x - r.left, screen.y - r.top}, MK_LBUTTON);
        return;
    }
    CSimNativeWindow* top = TopAt(screen);
    if (top != m_underPointer) {
        if (m_underPointer) m_underPointer->Delegate()->OnNativeMouseLeave();
        m_underPointer = top;
    }
    if (top) {
        const RECT& r = top->m_state.rect;
        top->Delegate()->OnNativeMouse(WM_MOUSEMOVE, {screen.x - r.left, screen.y - r.top}, 0);
    }
}

void CSimPlatform::Button(UINT message, POINT screen)
{
    // A button event implies the pointer is there, so a move comes first if the position differs
    // or another window has since come under it.
    if (m_pointer != screen || (!m_grab && TopAt(screen) != m_underPointer)) PointerTo(screen);
    bool release = message == WM_LBUTTONUP || message == WM_RBUTTONUP;
    // This release ended a system move or resize loop, so the window is not told of it.
    if (release && m_swallowRelease) {
        m_swallowRelease = false;
        m_grab = nullptr;
        // The loop is over; the pointer is wherever it is now.
        PointerTo(screen);
        return;
    }
    CSimNativeWindow* target = m_grab ? m_grab : TopAt(screen);
    if (!target) return;
    if (!release) {
        m_grab = target;
        m_grabLeft = false;
        // Raised and activated before the press is delivered, so the delegate handles the click
        // with focus already changed.
        if (m_active != target) {
            ToTop(target);
            Activate(target);
        }
    }
    const RECT& r = target->m_state.rect;
    UINT flags = release ? 0 : (message == WM_RBUTTONDOWN ? MK_RBUTTON : MK_LBUTTON);
    target->Delegate()->OnNativeMouse(message, {screen.x - r.left, screen.y - r.top}, flags);
    if (release) {
        m_grab = nullptr;
        // The window had its leave notice during the drag. Clearing m_underPointer avoids a second
        // one and lets the window now under the pointer get its move.
        if (m_grabLeft) {
            m_grabLeft = false;
            m_underPointer = nullptr;
            PointerTo(screen);
        }
    }
}

// Without a target the key goes to the active window, and with neither it is dropped.
void CSimPlatform::Key(UINT message, UINT vk, CSimNativeWindow* target)
{
    if (!target) target = m_active;
    if (target) target->Delegate()->OnNativeKey(message, vk, false);
}

void CSimPlatform::LeaveAll()
{
    if (m_underPointer) m_underPointer->Delegate()->OnNativeMouseLeave();
    m_underPointer = nullptr;
    // A position off the screen makes the next button event send a move first, even at the old
    // spot.
    m_pointer = {-1, -1};
}

void CSimPlatform::SystemLoopStarted(CSimNativeWindow* w)
{
    // The desktop takes the pointer until the button is released.
    if (m_grab == w) m_swallowRelease = true;
}

int CSimPlatform::MessageBox(HWND owner, const CString& text, const CString& caption, UINT type)
{
    int answer;
    // Queued answers are used up in order, one per box, whatever the type of box.
    if (!m_answers.empty()) {
        answer = m_answers.front();
        m_answers.pop_front();
    } else if ((type & 0xF) == MB_OK) {
        answer = IDOK;
    } else {
        answer = (type & MB_DEFBUTTON2) ? IDCANCEL : IDOK;
    }
    m_boxes.push_back({owner, text, caption, type, answer});
    return answer;
}

// The first claim of a program and player pair keeps its handler; later claims pass their address
// to it, or leave it in handed if the handler is empty. Without a session bus nothing is recorded
// and each caller is Alone.
InstanceRole CSimPlatform::ClaimInstance(const std::wstring& program, const std::wstring& player,
                                         const std::wstring& address,
                                         std::function<void(const std::wstring& address)> onLaterStart)
{
    if (!m_sessionBus) return InstanceRole::Alone;
    const auto key = std::make_pair(program, player);
    auto it = m_instances.find(key);
    if (it == m_instances.end()) {
        m_instances[key].onLaterStart = std::move(onLaterStart);
        m_claimed.push_back(key);
        return InstanceRole::First;
    }
    if (it->second.onLaterStart) {
        // Called through a copy, since the handler may release the instance and destroy the stored
        // one.
        auto handler = it->second.onLaterStart;
        handler(address);
    } else {
        it->second.handed.push_back(address);
    }
    return InstanceRole::Later;
}

void CSimPlatform::ReleaseInstance()
{
    for (const auto& key : m_claimed) m_instances.erase(key);
    m_claimed.clear();
}

// Returns to the starting state between tests. The window stack is left alone, as windows leave it
// in their destructors, and timer ids keep counting so an old id cannot stop a new timer.
void CSimPlatform::Reset()
{
    m_timers.clear();
    m_now = 0;
    m_workArea = kDefaultWorkArea;
    m_screen = kDefaultScreen;
    m_scale = 1;
    m_pointer = {};
    m_answers.clear();
    m_boxes.clear();
    m_dialogs.clear();
    m_hotKeys.clear();
    m_quit = false;
    m_active = m_underPointer = m_grab = nullptr;
    m_grabLeft = m_swallowRelease = false;
    m_idleLimitMs = 2000;
    m_webEngineWarmUps.clear();
    m_appId.clear();
    m_instances.clear();
    m_claimed.clear();
    m_sessionBus = true;
    m_network = true;
    m_networkWatchers.clear();
    // Installed again in case a test had put its own handler in place.
    SetMessageBoxHandler([this](HWND owner, const CString& t, const CString& c, UINT type) {
        return MessageBox(owner, t, c, type);
    });
}

// The watcher is not told the present state, only of later SetNetwork calls.
unsigned CSimPlatform::WatchNetwork(std::function<void(bool available)> changed)
{
    const unsigned id = m_nextNetworkWatcher++;
    m_networkWatchers[id] = std::move(changed);
    return id;
}

void CSimPlatform::SetNetwork(bool available)
{
    m_network = available;
    // A copy: a watcher may unwatch, or a watcher's window go, meanwhile.
    const auto watchers = m_networkWatchers;
    // The check skips watchers removed by an earlier callback; one added meanwhile waits for the
    // next call.
    for (const auto& [id, changed] : watchers)
        if (m_networkWatchers.count(id)) changed(available);
}

} // namespace orv::sim
