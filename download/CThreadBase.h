#pragma once
// A background worker: one thread running the derived class's Run, steered
// from the owning thread through three manual-reset events and a state.
#include <atomic>

#include "framework/core/CWinThread.h"

class CThreadBase {
public:
    // 0 created, 1 paused (or start deferred), 2 running, 3 stopped or failed to start.
    enum { STATE_CREATED = 0, STATE_PAUSED = 1, STATE_RUNNING = 2, STATE_STOPPED = 3 };

    CThreadBase();
    CThreadBase(const CThreadBase&) = delete;
    CThreadBase& operator=(const CThreadBase&) = delete;
    // Stops and joins a thread that still runs, then releases the thread
    // object and closes the events. A derived class whose Run uses its own
    // members calls StopAndJoin() first in its own destructor.
    virtual ~CThreadBase();

    // TRUE: only resets the events (the thread comes with Resume).
    virtual void Start(BOOL bDeferred);
    virtual void Pause();
    virtual void Resume();
    virtual void Stop();
    virtual int GetState();
    // The thread's handle, valid until this object is destroyed; null when no
    // thread was created.
    virtual HANDLE GetThreadHandle();

    static UINT ThreadProc(LPVOID pParam);

protected:
    virtual DWORD Run() = 0;

    // Sets the stop event and waits for the thread to end. Runs of this
    // client never block outside a wait on the stop event or a transfer that
    // the stop event aborts, so the join is short.
    void StopAndJoin();

    HANDLE m_hStopEvent { nullptr };
    HANDLE m_hPauseEvent { nullptr };
    HANDLE m_hResumeEvent { nullptr };
    std::atomic<int> m_nState { STATE_CREATED }; // written by the worker when it stops itself
    CWinThread* m_pThread { nullptr };
};
