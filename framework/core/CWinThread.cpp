/*
 * Pairs a std::thread with a waitable handle, which is signalled with the procedure's return value
 * when that returns.
 */
#include "framework/core/CWinThread.h"

#include <atomic>
#include <system_error>

namespace {
std::atomic<bool> g_creationFails { false };
} // namespace

CWinThread::~CWinThread()
{
    if (m_thread.joinable()) {
        // A timeout of 0 only asks whether the end was signalled. One of the two branches must
        // run, since destroying a joinable std::thread terminates the program.
        if (WaitForSingleObject(m_hThread, 0) == WAIT_OBJECT_0)
            m_thread.join(); // only the last few instructions of the thread are left
        else
            m_thread.detach();
    }
    orv::CloseThreadHandle(m_hThread);
}

CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int, UINT, DWORD, void*)
{
    if (!proc || g_creationFails.load()) return nullptr;
    auto* thread = new CWinThread;
    thread->m_hThread = orv::CreateThreadHandle();
    // Captured by value, so a thread that was let go does not touch the deleted CWinThread; its
    // late signal finds no entry and does nothing.
    const HANDLE handle = thread->m_hThread;
    try {
        thread->m_thread = std::thread([proc, param, handle] {
            const UINT code = proc(param);
            orv::SignalThreadEnded(handle, code);
        });
    } catch (const std::system_error&) {
        // No thread was started, so the destructor only closes the handle.
        delete thread;
        return nullptr;
    }
    return thread;
}

namespace orv {
void SetThreadCreationFailsForTesting(bool fails) { g_creationFails.store(fails); }
} // namespace orv
