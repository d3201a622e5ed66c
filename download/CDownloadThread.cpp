/*
 * Runs queued downloads one at a time on a worker thread and posts a window message when a task
 * succeeds or fails without retry. A caller gets a number for its task; the worker takes the
 * oldest task, attempts it, and files a successful one under that number for the caller to fetch.
 * One lock guards queue, results and numbering, and is not held during a transfer. Pausing takes
 * effect between attempts, while a stop request also cancels a running transfer.
 */
#include "download/CDownloadThread.h"

#include <sys/stat.h>

#include "framework/system/ExpandEnvironment.h"
#include "framework/system/Internet.h"
#include "framework/core/MessageQueue.h"
#include "framework/core/Text.h"

namespace {

// True when path is a regular file of exactly size bytes.
bool FileHasSize(const CString& path, int size)
{
    struct stat st {};
    return ::stat(orv::WideToUtf8(path).c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           static_cast<long long>(st.st_size) == static_cast<long long>(size);
}

void Notify(const THREAD_PARAM_DOWN& task)
{
    // The id travels in the last message parameter, which tells the receiver which result to
    // fetch.
    PostMessage(task.hNotifyWnd, task.nMsg, 0, task.nID);
}

} // namespace

CDownloadThread::CDownloadThread()
{
    m_hWorkEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ResetEvent(m_hWorkEvent);
}

CDownloadThread::~CDownloadThread()
{
    // Run uses the members below: its thread must be gone before they are.
    StopAndJoin();
    m_mapResults.clear();
    m_vecTasks.clear();
    if (m_hWorkEvent) CloseHandle(m_hWorkEvent);
}

void CDownloadThread::AddTask(THREAD_PARAM_DOWN& task)
{
    std::lock_guard<std::mutex> guard(m_cs);
    task.nID = m_nNextID++;
    m_vecTasks.push_back(task);
}

// An id with no stored result leaves the caller's struct untouched. That is the case after a
// failed task, even one that posted its message.
void CDownloadThread::GetResult(int id, THREAD_PARAM_DOWN& result)
{
    std::lock_guard<std::mutex> guard(m_cs);
    auto it = m_mapResults.find(id);
    if (it != m_mapResults.end()) result = it->second;
}

BOOL CDownloadThread::StopRequested()
{
    return WaitForSingleObject(m_hStopEvent, 0) != WAIT_TIMEOUT;
}

// Returns TRUE when work may go on. Stop is listed first because the lowest signalled index wins,
// so a stop beats a simultaneous resume.
BOOL CDownloadThread::WaitWhilePaused()
{
    if (WaitForSingleObject(m_hPauseEvent, 0) != WAIT_OBJECT_0) return TRUE;
    const HANDLE events[2] = {m_hStopEvent, m_hResumeEvent};
    return WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0 + 1;
}

DWORD CDownloadThread::Run()
{
    const HANDLE events[2] = {m_hStopEvent, m_hWorkEvent};
    for (;;) {
        const DWORD wait = WaitForMultipleObjects(2, events, FALSE, INFINITE);
        if (wait == WAIT_OBJECT_0 || wait == WAIT_FAILED || wait == WAIT_ABANDONED_0) return 1;
        if (wait != WAIT_OBJECT_0 + 1) continue;

        // Empties the queue on one wake: with three tasks waiting, the fourth look finds nothing
        // and goes back to the wait. Resetting the event while tasks remain loses none, as only an
        // empty queue or a stop leaves this loop.
        for (;;) {
            THREAD_PARAM_DOWN task;
            bool taken = false;
            {
                // Reset under the lock, right after looking: a task added
                // later sets the event again once the lock is free.
                std::lock_guard<std::mutex> guard(m_cs);
                if (!m_vecTasks.empty()) {
                    task = m_vecTasks.front();
                    m_vecTasks.erase(m_vecTasks.begin());
                    taken = true;
                }
                ResetEvent(m_hWorkEvent);
            }
            if (!taken) break;
            if (RunTask(task) == TaskEnd::Stopped) {
                m_nState = STATE_STOPPED;
                return 0;
            }
        }
    }
}

CDownloadThread::TaskEnd CDownloadThread::RunTask(THREAD_PARAM_DOWN& task)
{
    int attempts = 0;
    for (;;) {
        CString localPath;
        const HRESULT hr = Attempt(task, localPath);
        if (hr == S_OK) {
            {
                std::lock_guard<std::mutex> guard(m_cs);
                // In a stored result strUrl holds the local path of the file, no longer the
                // address.
                task.strUrl = localPath;
                // Stored before the message is posted, because the receiver may ask for the result
                // at once.
                m_mapResults[task.nID] = task;
            }
            Notify(task);
            return TaskEnd::Done;
        }
        // A transfer cut short by a stop request is an interrupted task.
        if (hr == E_ABORT && StopRequested()) return TaskEnd::Stopped;
        if (!task.bRetry) {
            Notify(task);
            return TaskEnd::Done;
        }
        if (WaitForSingleObject(m_hStopEvent, m_dwRetryDelay) != WAIT_TIMEOUT) return TaskEnd::Stopped;
        if (!WaitWhilePaused()) return TaskEnd::Stopped;
        // Counts finished failures, and the delay comes before the check: with a limit of 3, the
        // third failure is still followed by a wait before the task is given up.
        ++attempts;
        if (StopRequested()) return TaskEnd::Stopped;
        if (!WaitWhilePaused()) return TaskEnd::Stopped;
        if (attempts >= DOWNLOAD_MAX_ATTEMPTS) return TaskEnd::Done; // given up: no result, no message
    }
}

HRESULT CDownloadThread::Attempt(const THREAD_PARAM_DOWN& task, CString& localPath)
{
    const orv::CancelCheck cancelled = [this] { return StopRequested() != FALSE; };
    const std::uint64_t maxBytes = task.nMaxBytes > 0 ? task.nMaxBytes : orv::kMaxPackageBytes;
    // A fresh copy every time, never the cached one.
    orv::DeleteUrlCacheEntry(task.strUrl);

    if (!task.strSavePath.empty()) {
        localPath = orv::ExpandEnvironmentStrings(task.strSavePath);
        if (localPath.size() >= std::size_t(MAX_PATH)) return E_INVALIDARG;
        // A file already at the target with the expected size counts as downloaded, without a
        // transfer. A task with no positive size skips this shortcut.
        if (task.nFileSize > 0 && FileHasSize(localPath, task.nFileSize)) return S_OK;
        return orv::URLDownloadToFile(task.strUrl, localPath, cancelled, maxBytes);
    }
    return orv::URLDownloadToCacheFile(task.strUrl, localPath, cancelled, maxBytes);
}
