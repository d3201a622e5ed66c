/*
 * Runs a derived class's Run on at most one worker thread and steers it through events that the
 * worker has to look at itself. Start, or Resume after a deferred start, creates the thread, and
 * ThreadProc hands it to the virtual Run. Pause, Stop and a later Resume signal and return without
 * waiting, while a repeated Start and the destructor join the old thread first.
 */
#include "download/CThreadBase.h"

CThreadBase::CThreadBase()
{
    m_hStopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_hPauseEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_hResumeEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

CThreadBase::~CThreadBase()
{
    StopAndJoin();
    delete m_pThread;
    m_pThread = nullptr;
    if (m_hPauseEvent) CloseHandle(m_hPauseEvent);
    if (m_hResumeEvent) CloseHandle(m_hResumeEvent);
    if (m_hStopEvent) CloseHandle(m_hStopEvent);
}

void CThreadBase::StopAndJoin()
{
    // After a deferred or failed start there is no thread to wait for. Calling this again on an
    // ended thread returns at once, because its handle stays signalled.
    if (!m_pThread) return;
    SetEvent(m_hStopEvent);
    WaitForSingleObject(m_pThread->m_hThread, INFINITE);
}

void CThreadBase::Start(BOOL bDeferred)
{
    // A thread of an earlier start must end before it could be orphaned
    // (its object replaced) or meet a second thread on the same object.
    if (m_pThread) {
        StopAndJoin();
        delete m_pThread;
        m_pThread = nullptr;
    }
    // Manual-reset events keep their state, so the stop set by the join above would still be set
    // for the new thread.
    ResetEvent(m_hStopEvent);
    ResetEvent(m_hPauseEvent);
    ResetEvent(m_hResumeEvent);
    if (bDeferred) {
        m_nState = STATE_PAUSED;
        return;
    }
    m_pThread = AfxBeginThread(ThreadProc, this, THREAD_PRIORITY_NORMAL, 0, 0, nullptr);
    m_nState = m_pThread ? STATE_RUNNING : STATE_STOPPED;
}

void CThreadBase::Pause()
{
    if (m_nState != STATE_RUNNING) return;
    // Cleared before the pause is set, so that a worker which sees the pause cannot meet a resume
    // left over from an earlier round.
    ResetEvent(m_hResumeEvent);
    SetEvent(m_hPauseEvent);
    m_nState = STATE_PAUSED;
}

void CThreadBase::Resume()
{
    if (m_nState != STATE_PAUSED) return;
    // Paused without a thread means the start was deferred, so the thread is made here.
    if (!m_pThread) {
        Start(FALSE);
        return;
    }
    ResetEvent(m_hPauseEvent);
    SetEvent(m_hResumeEvent);
    m_nState = STATE_RUNNING;
}

void CThreadBase::Stop()
{
    if (m_nState == STATE_STOPPED) return;
    SetEvent(m_hStopEvent);
}

int CThreadBase::GetState()
{
    return m_nState;
}

HANDLE CThreadBase::GetThreadHandle()
{
    return m_pThread ? m_pThread->m_hThread : nullptr;
}

UINT CThreadBase::ThreadProc(LPVOID pParam)
{
    if (!pParam) return 0;
    return static_cast<CThreadBase*>(pParam)->Run();
}
