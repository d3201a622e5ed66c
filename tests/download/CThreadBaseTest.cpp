/*
 * These tests drive a worker through start, pause, resume, stop and destruction, and after each
 * step compare the state number, the thread handle and the three events. The states seen are 0
 * before a start, 1 when paused or deferred, 2 when running and 3 after thread creation failed.
 * CTestWorker opens the protected events to the tests, and its Run blocks on the stop event, so a
 * started thread lives until something stops it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "download/CThreadBase.h"

namespace {

// A worker that follows the event protocol: waits for stop, honours pause.
class CTestWorker : public CThreadBase {
public:
    // The join has to happen in this destructor: once the base destructor runs, the members that
    // Run uses are already gone.
    ~CTestWorker() override
    {
        StopAndJoin();
    }

    // A zero timeout turns the wait into a poll that returns at once.
    bool IsSet(HANDLE h) { return WaitForSingleObject(h, 0) == WAIT_OBJECT_0; }
    bool StopSet() { return IsSet(m_hStopEvent); }
    bool PauseSet() { return IsSet(m_hPauseEvent); }
    bool ResumeSet() { return IsSet(m_hResumeEvent); }

    // Atomic because Run increments it on the worker thread while the test thread reads it.
    std::atomic<int> runs { 0 };
    std::atomic<bool>* finished { nullptr }; // outlives the worker

protected:
    DWORD Run() override
    {
        ++runs;
        WaitForSingleObject(m_hStopEvent, INFINITE);
        // Still busy a little after the stop: the owner must not free us yet.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        // Written after the delay, so a true value proves that Run got past its slow part. It is
        // reached through a member, so the worker must still exist here.
        if (finished) *finished = true;
        return 7;
    }
};

} // namespace

TEST(CThreadBase, StartRunsTheThreadAndStopEndsIt)
{
    CTestWorker worker;
    EXPECT_EQ(worker.GetState(), 0);
    EXPECT_EQ(worker.GetThreadHandle(), nullptr);
    worker.Start(FALSE);
    EXPECT_EQ(worker.GetState(), 2);
    ASSERT_NE(worker.GetThreadHandle(), nullptr);
    worker.Stop();
    // Run needs about 30 ms after the stop event, so the exit code is read only once the handle is
    // signalled; it is then the 7 that Run returned.
    EXPECT_EQ(WaitForSingleObject(worker.GetThreadHandle(), 3000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(orv::GetExitCodeThread(worker.GetThreadHandle(), &code));
    EXPECT_EQ(code, 7u);
    EXPECT_EQ(worker.runs.load(), 1);
}

TEST(CThreadBase, DeferredStartThenResumeCreatesTheThread)
{
    CTestWorker worker;
    worker.Start(TRUE);
    // A deferred start shares state 1 with a paused thread; only the null handle tells the two
    // apart.
    EXPECT_EQ(worker.GetState(), 1);
    EXPECT_EQ(worker.GetThreadHandle(), nullptr);
    worker.Pause(); // no thread yet: nothing happens
    EXPECT_FALSE(worker.PauseSet());
    worker.Resume();
    EXPECT_EQ(worker.GetState(), 2);
    EXPECT_NE(worker.GetThreadHandle(), nullptr);
}

TEST(CThreadBase, PauseAndResumeMoveTheEvents)
{
    CTestWorker worker;
    worker.Start(FALSE);
    worker.Pause();
    EXPECT_EQ(worker.GetState(), 1);
    // Pause and Resume swap the two events, leaving one set and the other clear. Run waits on
    // neither, so the worker cannot disturb these checks.
    EXPECT_TRUE(worker.PauseSet());
    EXPECT_FALSE(worker.ResumeSet());
    worker.Resume();
    EXPECT_EQ(worker.GetState(), 2);
    EXPECT_FALSE(worker.PauseSet());
    EXPECT_TRUE(worker.ResumeSet());
}

TEST(CThreadBase, OperationsOutsideTheirStatesDoNothing)
{
    CTestWorker worker;
    worker.Resume(); // never started
    EXPECT_EQ(worker.GetState(), 0);
    EXPECT_EQ(worker.GetThreadHandle(), nullptr);
    worker.Pause();
    EXPECT_EQ(worker.GetState(), 0);
    EXPECT_FALSE(worker.PauseSet());
}

TEST(CThreadBase, FailedStartLeavesTheStopEventAlone)
{
    CTestWorker worker;
    orv::SetThreadCreationFailsForTesting(true);
    worker.Start(FALSE);
    // Switched back before the checks, so that thread creation works again for whatever runs next.
    orv::SetThreadCreationFailsForTesting(false);
    EXPECT_EQ(worker.GetState(), 3);
    EXPECT_EQ(worker.GetThreadHandle(), nullptr);
    worker.Stop();
    // In state 3 Stop leaves its event clear, and Resume below does not retry the creation.
    EXPECT_FALSE(worker.StopSet());
    worker.Resume();
    EXPECT_EQ(worker.GetState(), 3);
    EXPECT_EQ(worker.GetThreadHandle(), nullptr);
}

TEST(CThreadBase, StartResetsAStopRequest)
{
    CTestWorker worker;
    worker.Start(TRUE);
    worker.Stop();
    EXPECT_TRUE(worker.StopSet());
    // Without the reset, a new thread's Run would find the stop event still set and end at once.
    worker.Start(TRUE);
    EXPECT_FALSE(worker.StopSet());
}

TEST(CThreadBase, RestartEndsTheEarlierThreadFirst)
{
    CTestWorker worker;
    worker.Start(FALSE);
    // Only the handle's value is kept. If the second thread were given the same value, the later
    // wait would time out on a live thread instead of failing.
    const HANDLE first = worker.GetThreadHandle();
    worker.Start(FALSE);
    // At least 1, not exactly 2: the second thread may not have reached its increment yet.
    EXPECT_GE(worker.runs.load(), 1);
    // The first thread was ended and its object released, not orphaned.
    EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_FAILED);
    EXPECT_EQ(worker.GetState(), 2);
    EXPECT_FALSE(worker.StopSet());
}

TEST(CThreadBase, DestroyingARunningWorkerWaitsForItsThread)
{
    std::atomic<bool> finished { false };
    auto* worker = new CTestWorker;
    worker->finished = &finished;
    worker->Start(FALSE);
    const auto start = std::chrono::steady_clock::now();
    delete worker; // no Stop, no wait: the destructor ends the thread itself
    EXPECT_TRUE(finished.load()); // Run was over before the object went
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST(CThreadBase, ThreadProcWithoutAWorkerReturnsZero)
{
    EXPECT_EQ(CThreadBase::ThreadProc(nullptr), 0u);
}
