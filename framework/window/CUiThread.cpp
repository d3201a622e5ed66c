/*
 * Keeps the UI thread's shared state: the handle table, timers, windows waiting for paint, hot
 * keys and the quit request. ScheduleWork wakes the platform loop, and ProcessPending then
 * dispatches queued messages, paints dirty top-levels and finally handles a quit. Timer callbacks
 * run ProcessPending before their own work, so posted messages come first. Callbacks and lists
 * hold handles and resolve them through Lookup, because windows can vanish between scheduling and
 * use. The mutex covers the handle table alone; the other state has no lock here.
 */
#include "framework/window/CUiThread.h"

#include <algorithm>

#include "framework/window/CWnd.h"
#include "framework/core/MessageQueue.h"
#include "framework/Platform.h"

namespace orv {

CUiThread& CUiThread::Instance()
{
    static CUiThread thread;
    return thread;
}

HWND CUiThread::Register(CWnd* wnd)
{
    std::lock_guard<std::mutex> guard(m_tableLock);
    // The counter moves on by 4 and Unregister gives no number back, so a stale handle finds
    // nothing instead of a newer window.
    m_nextHandle += 4;
    HWND hwnd = reinterpret_cast<HWND>(m_nextHandle);
    m_table[hwnd] = wnd;
    return hwnd;
}

void CUiThread::Unregister(HWND hwnd)
{
    std::lock_guard<std::mutex> guard(m_tableLock);
    m_table.erase(hwnd);
}

CWnd* CUiThread::Lookup(HWND hwnd) const
{
    if (!hwnd) return nullptr;
    std::lock_guard<std::mutex> guard(m_tableLock);
    auto it = m_table.find(hwnd);
    return it == m_table.end() ? nullptr : it->second;
}

std::vector<CWnd*> CUiThread::Windows() const
{
    std::vector<std::pair<HWND, CWnd*>> entries;
    {
        // The lock covers the copy and is released before sorting.
        std::lock_guard<std::mutex> guard(m_tableLock);
        entries.assign(m_table.begin(), m_table.end());
    }
    // Creation order (handles grow), so that callers see a stable order.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<CWnd*> out;
    for (auto& e : entries) out.push_back(e.second);
    return out;
}

UINT_PTR CUiThread::SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs)
{
    if (!Lookup(hwnd)) return 0;
    // Setting an id that is already running replaces its timer; otherwise the old platform timer
    // would keep firing with no entry to stop it by.
    KillTimer(hwnd, id);
    // The system's floor for a timer period.
    unsigned period = std::max<UINT>(elapseMs, 10);
    unsigned platformId = Platform().StartTimer(period, [this, hwnd, id] {
        if (!Lookup(hwnd)) {
            KillTimer(hwnd, id);
            return;
        }
        // Timer messages come after the posted ones, as in a message loop.
        ProcessPending();
        // A message handled in ProcessPending may have killed this timer or destroyed its window,
        // and then no WM_TIMER may follow.
        if (m_timers.find({hwnd, id}) == m_timers.end()) return;
        MSG msg{hwnd, WM_TIMER, id, 0};
        DispatchWithPreTranslate(msg);
    });
    m_timers[{hwnd, id}] = platformId;
    // Zero reports failure, so a timer with id 0 returns 1.
    return id ? id : 1;
}

bool CUiThread::KillTimer(HWND hwnd, UINT_PTR id)
{
    auto it = m_timers.find({hwnd, id});
    if (it == m_timers.end()) return false;
    unsigned platformId = it->second;
    m_timers.erase(it);
    Platform().StopTimer(platformId);
    return true;
}

// Turns a repeating platform timer into a single shot by stopping it on its first tick. The entry
// is erased before fire runs, so cancelling the key from inside the callback does nothing. The key
// is the counter's value and not the platform's id; a delay of 0 becomes 1.
unsigned CUiThread::StartOneShot(unsigned ms, std::function<void()> fire)
{
    unsigned key = m_nextOneShot++;
    unsigned platformId = Platform().StartTimer(std::max(1u, ms), [this, key, fire = std::move(fire)] {
        auto it = m_oneShots.find(key);
        if (it == m_oneShots.end()) return;
        Platform().StopTimer(it->second);
        m_oneShots.erase(it);
        ProcessPending();
        fire();
    });
    m_oneShots[key] = platformId;
    return key;
}

void CUiThread::CancelOneShot(unsigned key)
{
    auto it = m_oneShots.find(key);
    if (it == m_oneShots.end()) return;
    Platform().StopTimer(it->second);
    m_oneShots.erase(it);
}

void CUiThread::MarkDirty(CWnd* topLevel)
{
    if (!topLevel || !topLevel->m_hWnd) return;
    // A top-level is listed once however often it is invalidated, so one batch paints it once.
    if (std::find(m_dirty.begin(), m_dirty.end(), topLevel->m_hWnd) == m_dirty.end())
        m_dirty.push_back(topLevel->m_hWnd);
    ScheduleWork();
}

void CUiThread::PaintWindow(CWnd* topLevel)
{
    if (!topLevel || !topLevel->m_hWnd) return;
    HWND hwnd = topLevel->m_hWnd;
    // Taken off the list before painting, so an invalidation made by a paint handler can queue the
    // window again.
    m_dirty.erase(std::remove(m_dirty.begin(), m_dirty.end(), hwnd), m_dirty.end());
    if (!topLevel->IsWindowVisible() || topLevel->IsIconic()) return;  // painted when shown again
    if (topLevel->m_invalid) topLevel->SendMessage(WM_PAINT);
    // Children that invalidated themselves get their own WM_PAINT.
    std::function<void(HWND)> paintChildren = [&](HWND parent) {
        CWnd* wnd = Lookup(parent);
        if (!wnd) return;
        // Child handles are copied and looked up one by one, because a WM_PAINT handler may create
        // or destroy children and so change the list being walked.
        std::vector<HWND> children;
        for (CWnd* child : wnd->m_children) children.push_back(child->m_hWnd);
        for (HWND h : children) {
            CWnd* child = Lookup(h);
            if (!child) continue;
            if (child->m_invalid && child->IsWindowVisible()) child->SendMessage(WM_PAINT);
            paintChildren(h);
        }
    };
    paintChildren(hwnd);
}

bool CUiThread::ProcessPending()
{
    // Cleared first, so work requested by the handlers below triggers a new wake instead of being
    // taken as already scheduled.
    m_workScheduled = false;
    auto& queue = CMessageQueue::Instance();
    // Only what is queued now: a handler that posts again waits for the next
    // batch, so paints and timers are not starved.
    std::size_t budget = queue.Size();
    MSG msg;
    while (budget-- > 0 && queue.TryPop(msg)) DispatchWithPreTranslate(msg);

    std::vector<HWND> dirty;
    // Swapping leaves m_dirty empty, so windows invalidated during painting wait for the next
    // batch and cannot prolong this loop.
    dirty.swap(m_dirty);
    for (HWND h : dirty)
        if (CWnd* wnd = Lookup(h)) PaintWindow(wnd);

    bool more = !queue.Empty() || !m_dirty.empty();
    // Quitting waits for an empty queue, so messages posted before or after PostQuit are still
    // dispatched. Until then the return value tells the caller that work remains.
    if (m_quitRequested && queue.Empty()) {
        m_quitRequested = false;
        Platform().QuitLoop();
    }
    return more;
}

void CUiThread::ScheduleWork()
{
    // Many requests before the next batch share one wake.
    if (m_workScheduled) return;
    m_workScheduled = true;
    Platform().Wake();
}

void CUiThread::PostQuit(int code)
{
    m_quitRequested = true;
    m_quitCode = code;
    ScheduleWork();
}

bool CUiThread::RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk)
{
    // Hot key ids are shared by all windows here: a second registration of an id fails until the
    // first is removed, even from another window.
    if (!Lookup(hwnd) || m_hotKeys.count(id)) return false;
    bool ok = Platform().RegisterHotKey(id, modifiers, vk, [this, id, modifiers, vk] {
        auto it = m_hotKeys.find(id);
        if (it == m_hotKeys.end()) return;
        ::PostMessage(it->second, WM_HOTKEY, WPARAM(id), MAKELPARAM(int(modifiers), int(vk)));
    });
    if (ok) m_hotKeys[id] = hwnd;
    return ok;
}

bool CUiThread::UnregisterHotKey(HWND hwnd, int id)
{
    auto it = m_hotKeys.find(id);
    // A window can remove only the hot keys it registered itself.
    if (it == m_hotKeys.end() || it->second != hwnd) return false;
    m_hotKeys.erase(it);
    Platform().UnregisterHotKey(id);
    return true;
}

// Drops what is stored under the handle: timers, a pending paint, hot keys, focus and foreground.
// One-shots carry no handle and are not touched, so whoever started one cancels it, as the input
// router does for its hover timer.
void CUiThread::WindowGone(HWND hwnd)
{
    for (auto it = m_timers.begin(); it != m_timers.end();) {
        if (it->first.first == hwnd) {
            Platform().StopTimer(it->second);
            // erase returns the next entry, which keeps the loop valid while it removes elements.
            it = m_timers.erase(it);
        } else {
            ++it;
        }
    }
    m_dirty.erase(std::remove(m_dirty.begin(), m_dirty.end(), hwnd), m_dirty.end());
    for (auto it = m_hotKeys.begin(); it != m_hotKeys.end();) {
        if (it->second == hwnd) {
            Platform().UnregisterHotKey(it->first);
            it = m_hotKeys.erase(it);
        } else {
            ++it;
        }
    }
    if (m_focus == hwnd) m_focus = nullptr;
    if (m_foreground == hwnd) m_foreground = nullptr;
}

void CUiThread::Reset()
{
    // Platform timers and hot keys are released before their maps are cleared, since the maps hold
    // the ids needed for that. Registered windows and the handle and one-shot counters stay as
    // they are.
    for (auto& t : m_timers) Platform().StopTimer(t.second);
    m_timers.clear();
    for (auto& t : m_oneShots) Platform().StopTimer(t.second);
    m_oneShots.clear();
    for (auto& h : m_hotKeys) Platform().UnregisterHotKey(h.first);
    m_hotKeys.clear();
    m_dirty.clear();
    m_quitRequested = false;
    m_quitCode = 0;
    m_workScheduled = false;
    m_focus = nullptr;
    m_foreground = nullptr;
    CMessageQueue::Instance().Clear();
}

} // namespace orv
