#pragma once
// The client's background downloads: tasks run one at a time, oldest first,
// into the download cache or to a named file; each task's end is posted to
// its window with the task id as lParam, and each success is kept by id.
#include <map>
#include <mutex>
#include <vector>

#include "download/CThreadBase.h"
#include "download/THREAD_PARAM_DOWN.h"

class CDownloadThread : public CThreadBase {
public:
    CDownloadThread();
    ~CDownloadThread() override;

    // Gives the task the next id (written back into task) and queues a copy.
    // Does not wake the worker: the caller sets m_hWorkEvent afterwards.
    void AddTask(THREAD_PARAM_DOWN& task);
    // Copies the stored result of id into result; leaves result as it was
    // when there is none.
    void GetResult(int id, THREAD_PARAM_DOWN& result);

    HANDLE m_hWorkEvent { nullptr };

protected:
    DWORD Run() override;

    // Pause between two attempts of a retried task.
    DWORD m_dwRetryDelay { 1000 };

private:
    enum class TaskEnd { Done, Stopped };

    TaskEnd RunTask(THREAD_PARAM_DOWN& task);
    HRESULT Attempt(const THREAD_PARAM_DOWN& task, CString& localPath);
    // FALSE when a stop request ends the pause (or the wait fails).
    BOOL WaitWhilePaused();
    BOOL StopRequested();

    std::mutex m_cs; // guards the three members below
    int m_nNextID { 0 };
    std::vector<THREAD_PARAM_DOWN> m_vecTasks;
    std::map<int, THREAD_PARAM_DOWN> m_mapResults;
};

// Attempts of a retried task before it is given up.
constexpr int DOWNLOAD_MAX_ATTEMPTS = 100;
