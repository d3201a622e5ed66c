/*
 * Keeps events and thread handles in one table under one mutex; a handle is the entry's id cast to
 * a pointer. Setting an event or ending a thread changes the entry under the lock and then wakes
 * all waiters, and each waiter looks up its handles again and decides for itself whether its wait
 * is over. Closing a handle erases the entry and wakes them too, so that a wait on it fails.
 * SetEvent, ResetEvent and CloseHandle refuse thread entries, which CloseThreadHandle removes.
 */
#include "framework/core/Events.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace {

struct WaitableObject {
    bool signalled = false;
    // When false, the wait that succeeds clears signalled again, so one SetEvent lets at most one
    // wait through.
    bool manualReset = true;
    bool isThread = false;
    DWORD exitCode = STILL_ACTIVE;
};

// One lock and one condition variable for every waitable object: waits are
// few and short-lived here, and a single lock makes multi-object waits simple.
// Handles are ids that are never reused, so a closed handle can never name
// a newer object by accident.
struct Table {
    std::mutex lock;
    std::condition_variable changed;
    std::unordered_map<std::uintptr_t, WaitableObject> objects;
    // Starts at 1 because id 0 would be the null handle.
    std::uintptr_t nextId = 1;
};

Table& Objects()
{
    static Table table;
    return table;
}

std::uintptr_t IdOf(HANDLE h) { return reinterpret_cast<std::uintptr_t>(h); }

HANDLE NewHandle(const WaitableObject& object)
{
    Table& t = Objects();
    std::lock_guard<std::mutex> guard(t.lock);
    const std::uintptr_t id = t.nextId++;
    t.objects.emplace(id, object);
    return reinterpret_cast<HANDLE>(id);
}

// Call with t.lock held, and drop the pointer before releasing it: another thread may then erase
// the entry.
WaitableObject* Find(Table& t, HANDLE h)
{
    auto it = t.objects.find(IdOf(h));
    return it == t.objects.end() ? nullptr : &it->second;
}

} // namespace

HANDLE CreateEventW(void* security, BOOL manualReset, BOOL initialState, const wchar_t* name)
{
    if (security || name) return nullptr;
    WaitableObject event;
    event.manualReset = manualReset != FALSE;
    event.signalled = initialState != FALSE;
    return NewHandle(event);
}

BOOL SetEvent(HANDLE hEvent)
{
    Table& t = Objects();
    {
        std::lock_guard<std::mutex> guard(t.lock);
        WaitableObject* o = Find(t, hEvent);
        if (!o || o->isThread) return FALSE;
        o->signalled = true;
    }
    // Wakes all, because waiters for different objects share this condition variable and a single
    // wake could go to one that waits for something else.
    t.changed.notify_all();
    return TRUE;
}

BOOL ResetEvent(HANDLE hEvent)
{
    Table& t = Objects();
    std::lock_guard<std::mutex> guard(t.lock);
    WaitableObject* o = Find(t, hEvent);
    if (!o || o->isThread) return FALSE;
    o->signalled = false;
    return TRUE;
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms)
{
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) return WAIT_FAILED;
    Table& t = Objects();
    // Fixed once, so that wakes meant for other objects do not lengthen the wait: with ms 1000 and
    // such a wake after 300, the next sleep lasts at most the remaining 700. An INFINITE wait does
    // not use it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::unique_lock<std::mutex> lock(t.lock);
    for (;;) {
        // Looked up afresh in each round, since the lock is released during the sleep and an entry
        // may be erased meanwhile.
        WaitableObject* found[MAXIMUM_WAIT_OBJECTS] = {};
        for (DWORD i = 0; i < count; ++i) {
            found[i] = Find(t, handles[i]);
            if (!found[i]) return WAIT_FAILED; // closed while we waited counts too
        }
        if (waitAll) {
            bool all = true;
            for (DWORD i = 0; i < count && all; ++i) all = found[i]->signalled;
            if (all) {
                // Auto-reset events are cleared only once all objects are signalled together;
                // until then a partly satisfied wait takes none of them.
                for (DWORD i = 0; i < count; ++i)
                    if (!found[i]->manualReset) found[i]->signalled = false;
                return WAIT_OBJECT_0;
            }
        } else {
            for (DWORD i = 0; i < count; ++i) {
                if (found[i]->signalled) {
                    if (!found[i]->manualReset) found[i]->signalled = false;
                    // Only the returned object is consumed. If indexes 1 and 2 of three are
                    // signalled, the result is WAIT_OBJECT_0 + 1 and index 2 stays signalled for a
                    // later wait.
                    return WAIT_OBJECT_0 + i;
                }
            }
        }
        if (ms == INFINITE) {
            // A wake proves nothing about these handles, so the loop tests them again.
            t.changed.wait(lock);
        } else {
            // Timed out only after the objects were looked at once more.
            if (std::chrono::steady_clock::now() >= deadline) return WAIT_TIMEOUT;
            t.changed.wait_until(lock, deadline);
        }
    }
}

DWORD WaitForSingleObject(HANDLE handle, DWORD ms)
{
    return WaitForMultipleObjects(1, &handle, FALSE, ms);
}

BOOL CloseHandle(HANDLE handle)
{
    Table& t = Objects();
    {
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = t.objects.find(IdOf(handle));
        if (it == t.objects.end() || it->second.isThread) return FALSE;
        t.objects.erase(it);
    }
    t.changed.notify_all(); // a waiter on it now fails instead of sleeping on
    return TRUE;
}

namespace orv {

HANDLE CreateThreadHandle()
{
    // Keeps the default manualReset, so an ended thread's handle satisfies any number of waits.
    WaitableObject thread;
    thread.isThread = true;
    return NewHandle(thread);
}

void SignalThreadEnded(HANDLE hThread, DWORD exitCode)
{
    Table& t = Objects();
    {
        std::lock_guard<std::mutex> guard(t.lock);
        WaitableObject* o = Find(t, hThread);
        if (!o) return; // the thread object was released while the thread ran
        // Signal and exit code change under the same lock, so whoever sees the thread as ended
        // also reads its final code.
        o->signalled = true;
        o->exitCode = exitCode;
    }
    t.changed.notify_all();
}

void CloseThreadHandle(HANDLE hThread)
{
    Table& t = Objects();
    {
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = t.objects.find(IdOf(hThread));
        if (it == t.objects.end() || !it->second.isThread) return;
        t.objects.erase(it);
    }
    t.changed.notify_all();
}

BOOL GetExitCodeThread(HANDLE hThread, DWORD* exitCode)
{
    Table& t = Objects();
    std::lock_guard<std::mutex> guard(t.lock);
    WaitableObject* o = Find(t, hThread);
    if (!o || !o->isThread || !exitCode) return FALSE;
    *exitCode = o->exitCode;
    return TRUE;
}

} // namespace orv
