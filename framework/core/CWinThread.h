#pragma once
// A worker thread and its waitable handle. The object is owned by whoever
// started the thread and is never deleted behind its back: the handle stays
// valid (and signalled once the thread has ended) until the object is deleted.
#include <thread>

#include "framework/core/Events.h"

using LPVOID = void*;
using AFX_THREADPROC = UINT (*)(LPVOID);

constexpr int THREAD_PRIORITY_NORMAL = 0;

class CWinThread {
public:
    CWinThread() = default;
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;
    // Joins a thread that has ended. A thread still running is let go: it
    // keeps only its own state alive, so whatever its procedure uses must
    // outlive it (CThreadBase makes sure of that).
    ~CWinThread();

    HANDLE m_hThread { nullptr };

private:
    friend CWinThread* AfxBeginThread(AFX_THREADPROC, LPVOID, int, UINT, DWORD, void*);
    std::thread m_thread;
};

// Starts proc(param) on a new thread at once. Priority, stack size, flags and
// security are accepted for the call's shape and not used. Null on failure.
CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority = THREAD_PRIORITY_NORMAL,
                           UINT stackSize = 0, DWORD createFlags = 0, void* security = nullptr);

namespace orv {
// Tests: make every later AfxBeginThread fail (true) or work again (false).
void SetThreadCreationFailsForTesting(bool fails);
} // namespace orv
