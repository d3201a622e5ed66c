/*
 * The tests pin down how events and thread handles behave under single, multiple, timed and
 * failing waits. Most multi-object cases use EventSet, whose three events start clear and keep
 * their signal, so one case can build on the signals it set before. The CWinThread cases hold a
 * thread at a global gate event, which lets the test look at the handle both before and after the
 * thread ends.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "framework/core/CWinThread.h"
#include "framework/core/Events.h"

namespace {

using Clock = std::chrono::steady_clock;

// Uses the steady clock, so a change of system time cannot distort it, and rounds down to whole
// milliseconds.
long long MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

struct EventSet {
    HANDLE h[3];
    EventSet()
    {
        // TRUE makes the event manual-reset and FALSE starts it clear.
        for (auto& e : h) e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    ~EventSet()
    {
        for (auto e : h) CloseHandle(e);
    }
};

} // namespace

TEST(Events, ManualResetStaysSignalledUntilReset)
{
    HANDLE e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(e));
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
    // The second wait succeeds too, which shows that the first did not use up the signal.
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ResetEvent(e));
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(CloseHandle(e));
}

TEST(Events, AutoResetReleasesOneWait)
{
    // The flags are swapped here: auto-reset and signalled from the start, so the first wait takes
    // the only signal.
    HANDLE e = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
    CloseHandle(e);
}

TEST(Events, LowestSignalledIndexWins)
{
    EventSet s;
    // Signals are added from the highest index down and none is cleared, so the answer moves from
    // 2 to 1 to 0 as each lower event joins.
    SetEvent(s.h[2]);
    EXPECT_EQ(WaitForMultipleObjects(3, s.h, FALSE, 0), WAIT_OBJECT_0 + 2);
    SetEvent(s.h[1]);
    EXPECT_EQ(WaitForMultipleObjects(3, s.h, FALSE, 0), WAIT_OBJECT_0 + 1);
    SetEvent(s.h[0]);
    EXPECT_EQ(WaitForMultipleObjects(3, s.h, FALSE, INFINITE), WAIT_OBJECT_0);
}

TEST(Events, WaitAllNeedsEveryObject)
{
    EventSet s;
    SetEvent(s.h[0]);
    SetEvent(s.h[1]);
    // Two of the three are set, so the wait runs out its 10 ms.
    EXPECT_EQ(WaitForMultipleObjects(3, s.h, TRUE, 10), WAIT_TIMEOUT);
    SetEvent(s.h[2]);
    EXPECT_EQ(WaitForMultipleObjects(3, s.h, TRUE, 0), WAIT_OBJECT_0);
}

TEST(Events, TimedWaitEndsAfterItsTime)
{
    EventSet s;
    const auto start = Clock::now();
    EXPECT_EQ(WaitForMultipleObjects(2, s.h, FALSE, 50), WAIT_TIMEOUT);
    EXPECT_GE(MsSince(start), 50);
}

TEST(Events, SetFromAnotherThreadWakesTheWait)
{
    EventSet s;
    std::thread setter([&] {
        // The delay gives the main thread time to block first. If it is late, the event is still
        // set and the result is the same.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        SetEvent(s.h[1]);
    });
    EXPECT_EQ(WaitForMultipleObjects(2, s.h, FALSE, INFINITE), WAIT_OBJECT_0 + 1);
    // The setter uses s by reference, so it must end before s closes its events.
    setter.join();
}

TEST(Events, InvalidHandlesFail)
{
    HANDLE e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    CloseHandle(e);
    // The variable still holds the old value after the close; waiting on it, setting it and
    // closing it again must each fail.
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
    EXPECT_FALSE(SetEvent(e));
    EXPECT_FALSE(ResetEvent(nullptr));
    EXPECT_FALSE(CloseHandle(e));
    EXPECT_EQ(WaitForMultipleObjects(0, &e, FALSE, 0), WAIT_FAILED);
    // Names would share an object between processes: not supported.
    EXPECT_EQ(CreateEventW(nullptr, TRUE, FALSE, L"shared"), nullptr);
}

TEST(Events, ClosingAnObjectEndsAWaitOnIt)
{
    HANDLE e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Starts at 0, which equals WAIT_OBJECT_0, so only a wait that really failed can satisfy the
    // check.
    std::atomic<DWORD> result {0};
    std::thread waiter([&] { result = WaitForSingleObject(e, INFINITE); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    CloseHandle(e);
    waiter.join();
    EXPECT_EQ(result.load(), WAIT_FAILED);
}

namespace {
// Global because the thread's one parameter already carries the exit code.
HANDLE g_gate = nullptr;
UINT GatedProc(LPVOID param)
{
    WaitForSingleObject(g_gate, INFINITE);
    // Read only after the gate opens, so the caller's variable must outlive the thread.
    return *static_cast<UINT*>(param);
}
} // namespace

TEST(CWinThread, HandleSignalsWhenTheThreadEnds)
{
    g_gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    UINT code = 42;
    CWinThread* thread = AfxBeginThread(GatedProc, &code);
    ASSERT_NE(thread, nullptr);
    DWORD exitCode = 0;
    EXPECT_EQ(WaitForSingleObject(thread->m_hThread, 20), WAIT_TIMEOUT);
    EXPECT_TRUE(orv::GetExitCodeThread(thread->m_hThread, &exitCode));
    EXPECT_EQ(exitCode, STILL_ACTIVE);
    SetEvent(g_gate);
    EXPECT_EQ(WaitForSingleObject(thread->m_hThread, 5000), WAIT_OBJECT_0);
    EXPECT_TRUE(orv::GetExitCodeThread(thread->m_hThread, &exitCode));
    EXPECT_EQ(exitCode, 42u);
    // The handle stays valid after the thread has ended, until the object goes.
    EXPECT_EQ(WaitForSingleObject(thread->m_hThread, 0), WAIT_OBJECT_0);
    // Copied first, since the member cannot be read once the object is deleted.
    const HANDLE h = thread->m_hThread;
    delete thread;
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
    CloseHandle(g_gate);
}

TEST(CWinThread, CreationFailureGivesNull)
{
    UINT code = 0;
    orv::SetThreadCreationFailsForTesting(true);
    EXPECT_EQ(AfxBeginThread(GatedProc, &code), nullptr);
    orv::SetThreadCreationFailsForTesting(false);
    // The failure switch is off again, so this null comes from the missing thread procedure.
    EXPECT_EQ(AfxBeginThread(nullptr, &code), nullptr);
}
