/*
 * Exercises CDownloadThread with a local HTTP server, a temporary home folder and a recorder for
 * posted window messages. A test queues a task, wakes the worker, waits for the message carrying
 * the task's id and then asks GetResult where the file went. Success and plain failure post the
 * same message, so only the stored result tells them apart. The fixture creates the worker but
 * leaves starting it to each test, since some need to set the retry delay first or never run it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "download/CDownloadThread.h"
#include "framework/system/Internet.h"
#include "framework/core/Text.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/PostedMessages.h"
#include "tests/support/TempHome.h"

using namespace orv;
using orv::test::HttpTestServer;
using orv::test::TempHome;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// An arbitrary value that stands for the main frame. It serves as the key under which the posted
// messages are looked up.
const HWND kFrame = reinterpret_cast<HWND>(std::uintptr_t(0x4711));
constexpr UINT kMsg = WM_USER + 102;

// Opens up inherited members that the tests need. The retry delay is a plain assignment, so tests
// set it before Start, while no thread is reading it.
class CTestDownloadThread : public CDownloadThread {
public:
    // Joined here, before the base's destructor turns the object back into a
    // plain CDownloadThread under a thread that may still be in Run.
    ~CTestDownloadThread() override { StopAndJoin(); }

    void SetRetryDelay(DWORD ms) { m_dwRetryDelay = ms; }
    using CThreadBase::m_hPauseEvent;
};

class DownloadThreadTest : public ::testing::Test {
protected:
    // The limits and the environment variable are in place before the worker exists, so the thread
    // sees them from its start. Save paths refer to the folder as %ORV_TEST_OUT%, which also tests
    // that the worker expands variables.
    void SetUp() override
    {
        SetDownloadLimitsForTesting(DownloadLimits{2000, 1, 2});
        fs::create_directory(home.Path("out"));
        ::setenv("ORV_TEST_OUT", home.Path("out").c_str(), 1);
        worker = std::make_unique<CTestDownloadThread>();
    }
    void TearDown() override
    {
        // One test destroys the worker itself, hence the check. The thread has to be gone before
        // the variable and the limits it may still be using are reset.
        if (worker) {
            worker->Stop();
            WaitForSingleObject(worker->GetThreadHandle(), 3000);
            worker.reset();
        }
        ::unsetenv("ORV_TEST_OUT");
        ResetDownloadLimits();
    }

    // An empty savePath sends the download to the cache. nID is left alone because AddTask assigns
    // it.
    THREAD_PARAM_DOWN Task(const std::string& path, const CString& savePath = {})
    {
        THREAD_PARAM_DOWN t;
        t.strName = Utf8ToWide(server.Url(path));
        t.strUrl = t.strName;
        t.strSavePath = savePath;
        t.nMsg = kMsg;
        t.hNotifyWnd = kFrame;
        return t;
    }

    // Queues the task and wakes the worker, as the main frame does.
    int Add(THREAD_PARAM_DOWN task)
    {
        // AddTask writes the id into the record it is given, here the local copy, so callers get
        // it from the return value. The event is set after queuing, so the woken worker finds the
        // task.
        worker->AddTask(task);
        SetEvent(worker->m_hWorkEvent);
        return task.nID;
    }

    // The notification of task id, which must be the next one.
    void ExpectNotified(int id, int timeoutMs = 10000)
    {
        const auto msg = posted.Next(kFrame, timeoutMs);
        ASSERT_TRUE(msg.has_value()) << "no notification for task " << id;
        EXPECT_EQ(msg->message, kMsg);
        EXPECT_EQ(msg->wParam, 0u);
        EXPECT_EQ(msg->lParam, id);
    }

    // When nothing is stored for the id, the record keeps its defaults. An empty strUrl is
    // therefore how the tests recognise a task that failed or was dropped.
    THREAD_PARAM_DOWN Result(int id)
    {
        THREAD_PARAM_DOWN r;
        worker->GetResult(id, r);
        return r;
    }

    TempHome home;
    HttpTestServer server;
    orv::test::PostedMessages posted;
    std::unique_ptr<CTestDownloadThread> worker;
};

} // namespace

TEST_F(DownloadThreadTest, IdsStartAtZeroAndGrow)
{
    // The worker is never started here, so the tasks just stay queued. The 99 shows that an id set
    // by the caller is overwritten.
    for (int expected = 0; expected < 4; ++expected) {
        THREAD_PARAM_DOWN t = Task("/x");
        t.nID = 99;
        worker->AddTask(t);
        EXPECT_EQ(t.nID, expected); // the caller's record receives the id
    }
}

TEST_F(DownloadThreadTest, CacheDownloadIsStoredAndNotified)
{
    server.Serve("/version.xml", "<VERSION/>");
    worker->Start(FALSE);
    THREAD_PARAM_DOWN t = Task("/version.xml");
    t.strExtra = L"extra";
    t.nExtra = 5;
    const int id = Add(t);
    ExpectNotified(id);
    // In the result strUrl holds the local path of the file, while strName still has the address
    // and the extra fields come back as they were given.
    const THREAD_PARAM_DOWN r = Result(id);
    EXPECT_EQ(r.nID, id);
    EXPECT_EQ(r.strName, t.strName);
    EXPECT_EQ(r.strExtra, L"extra");
    EXPECT_EQ(r.nExtra, 5);
    const std::string path = WideToUtf8(r.strUrl);
    EXPECT_EQ(path.rfind(home.Path("cache/orvessa/downloads/"), 0), 0u) << path;
    EXPECT_EQ(TempHome::ReadFile(path), "<VERSION/>");
}

TEST_F(DownloadThreadTest, ExistingTargetOfTheExpectedSizeIsNotFetched)
{
    server.Serve("/pkg", "fresh-bytes");
    TempHome::WriteFile(home.Path("out/pkg.bin"), "12345");
    worker->Start(FALSE);

    THREAD_PARAM_DOWN t = Task("/pkg", L"%ORV_TEST_OUT%/pkg.bin");
    // The file already there has five bytes, matching the expected size, so it is kept without a
    // request and still reported as a success.
    t.nFileSize = 5;
    const int kept = Add(t);
    ExpectNotified(kept);
    EXPECT_EQ(server.RequestCount("/pkg"), 0);
    EXPECT_EQ(Result(kept).strUrl, Utf8ToWide(home.Path("out/pkg.bin"))); // the expanded path
    EXPECT_EQ(TempHome::ReadFile(home.Path("out/pkg.bin")), "12345");

    // Another size, no size, or a negative one: downloaded again.
    int requests = 0;
    // The old file is written again in each round, because the previous download has replaced it.
    // The server's count must rise by one each time, from 1 to 3.
    for (int size : {4, 0, -1}) {
        TempHome::WriteFile(home.Path("out/pkg.bin"), "12345");
        t.nFileSize = size;
        const int id = Add(t);
        ExpectNotified(id);
        EXPECT_EQ(server.RequestCount("/pkg"), ++requests) << size;
        EXPECT_EQ(TempHome::ReadFile(home.Path("out/pkg.bin")), "fresh-bytes") << size;
    }
}

TEST_F(DownloadThreadTest, FailedTaskIsNotifiedAndStoresNothing)
{
    server.Serve("/broken", "error page", 500);
    // Announces 50000 bytes but closes after 1000, so a transfer cut short has to count as a
    // failure and leave no partial file.
    server.CloseMidBody("/cut", std::string(50000, 'c'), 1000);
    worker->Start(FALSE);
    for (const char* path : {"/broken", "/cut", "/missing"}) {
        const int id = Add(Task(path, L"%ORV_TEST_OUT%/f.bin"));
        ExpectNotified(id);
        THREAD_PARAM_DOWN r;
        // The marker values show that GetResult does not touch the record at all when the task has
        // no result.
        r.strUrl = L"untouched";
        r.nExtra = 77;
        worker->GetResult(id, r);
        EXPECT_EQ(r.strUrl, L"untouched") << path;
        EXPECT_EQ(r.nExtra, 77) << path;
        EXPECT_FALSE(fs::exists(home.Path("out/f.bin"))) << path;
    }
    // No address at all: reported the same way, without a request.
    for (const CString& savePath : {CString(), CString(L"%ORV_TEST_OUT%/e.bin")}) {
        // Once for the cache and once for a named file, since both ways must handle the missing
        // address. strName still holds a valid one, which the worker must not fall back on.
        THREAD_PARAM_DOWN empty = Task("/x", savePath);
        empty.strUrl.clear();
        const int id = Add(empty);
        ExpectNotified(id);
        EXPECT_TRUE(Result(id).strUrl.empty());
    }
    EXPECT_EQ(server.RequestCount("/x"), 0);
}

// Results are kept by task id and not by address. Both tasks fetch the file, so neither the first
// result nor its file is reused for the second.
TEST_F(DownloadThreadTest, TwoTasksForOneAddressHaveTheirOwnResults)
{
    server.Serve("/same", "same");
    worker->Start(FALSE);
    const int first = Add(Task("/same", L"%ORV_TEST_OUT%/one"));
    const int second = Add(Task("/same", L"%ORV_TEST_OUT%/two"));
    EXPECT_NE(first, second);
    ExpectNotified(first);
    ExpectNotified(second);
    EXPECT_EQ(Result(first).strUrl, Utf8ToWide(home.Path("out/one")));
    EXPECT_EQ(Result(second).strUrl, Utf8ToWide(home.Path("out/two")));
    EXPECT_EQ(server.RequestCount("/same"), 2);
}

TEST_F(DownloadThreadTest, TasksAddedDuringADownloadRunWithoutANewWakeUp)
{
    HttpTestServer::Route slow;
    slow.body = "slow";
    // The delay keeps the first download busy long enough for the other two tasks to be queued
    // behind it.
    slow.delayMs = 1000;
    server.SetRoute("/slow", slow);
    server.Serve("/b", "b");
    server.Serve("/c", "c");
    worker->Start(FALSE);
    const int a = Add(Task("/slow"));
    ASSERT_TRUE(server.WaitForRequests("/slow", 1, 5000));
    // Queued while the first download runs, and the work event left alone:
    // the worker must find them when it looks at the queue again.
    THREAD_PARAM_DOWN b = Task("/b"), c = Task("/c");
    worker->AddTask(b);
    worker->AddTask(c);
    ExpectNotified(a);
    ExpectNotified(b.nID);
    ExpectNotified(c.nID);
    EXPECT_EQ(TempHome::ReadFile(WideToUtf8(Result(c.nID).strUrl)), "c");
}

TEST_F(DownloadThreadTest, StopDuringTheRetryPauseEndsTheThreadAtOnce)
{
    server.Serve("/down", "no", 500);
    worker->Start(FALSE);
    THREAD_PARAM_DOWN t = Task("/down");
    t.bRetry = TRUE;
    Add(t);
    ASSERT_TRUE(server.WaitForRequests("/down", 1, 5000));
    // The retry delay is left at its default here. It has to be longer than this sleep, or a
    // second request would be counted below.
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // inside the pause
    const auto start = Clock::now();
    worker->Stop();
    EXPECT_EQ(WaitForSingleObject(worker->GetThreadHandle(), 1000), WAIT_OBJECT_0);
    // The stop request has to interrupt the pause itself. The task neither tries again nor posts a
    // message, as its outcome is still open.
    EXPECT_LT(MsSince(start), 1000);
    EXPECT_EQ(worker->GetState(), 3);
    EXPECT_EQ(server.RequestCount("/down"), 1);
    EXPECT_FALSE(posted.Next(kFrame, 100).has_value());
}

TEST_F(DownloadThreadTest, RetriedTaskSucceedsOnceTheServerRecovers)
{
    server.Serve("/flaky", "later", 500);
    worker->SetRetryDelay(20);
    worker->Start(FALSE);
    THREAD_PARAM_DOWN t = Task("/flaky");
    t.bRetry = TRUE;
    const int id = Add(t);
    // Three requests prove that the task failed and was retried before the route is changed to
    // succeed.
    ASSERT_TRUE(server.WaitForRequests("/flaky", 3, 5000));
    server.Serve("/flaky", "recovered");
    ExpectNotified(id); // one message, for the success only
    EXPECT_EQ(TempHome::ReadFile(WideToUtf8(Result(id).strUrl)), "recovered");
    EXPECT_FALSE(posted.Next(kFrame, 50).has_value());
}

TEST_F(DownloadThreadTest, RetriedTaskGivesUpSilentlyAfterAHundredAttempts)
{
    server.Serve("/never", "no", 500);
    server.Serve("/next", "next");
    // A delay of 1 ms keeps a hundred attempts short. The second task is queued behind the failing
    // one, so its message also shows that giving up lets the queue move on.
    worker->SetRetryDelay(1);
    worker->Start(FALSE);
    THREAD_PARAM_DOWN t = Task("/never");
    t.bRetry = TRUE;
    const int dropped = Add(t);
    const int next = Add(Task("/next"));
    ExpectNotified(next, 30000); // the only message: the given-up task posts none
    EXPECT_EQ(server.RequestCount("/never"), 100);
    EXPECT_TRUE(Result(dropped).strUrl.empty());
}

TEST_F(DownloadThreadTest, PauseHoldsRetriesUntilResumeOrStop)
{
    server.Serve("/down", "no", 500);
    worker->SetRetryDelay(20);
    worker->Start(FALSE);
    // A pause does not hold back a task's first attempt, only the retries after it. That is why
    // one request is expected while paused.
    worker->Pause();
    THREAD_PARAM_DOWN t = Task("/down");
    t.bRetry = TRUE;
    Add(t);
    ASSERT_TRUE(server.WaitForRequests("/down", 1, 5000));
    // Ten times the retry delay, so a worker that ignored the pause would have sent further
    // requests by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(server.RequestCount("/down"), 1); // held by the pause
    worker->Resume();
    ASSERT_TRUE(server.WaitForRequests("/down", 3, 5000));
    // Paused again on purpose: Stop has to free a thread that is waiting for Resume, or the wait
    // below would time out.
    worker->Pause();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    worker->Stop();
    EXPECT_EQ(WaitForSingleObject(worker->GetThreadHandle(), 1000), WAIT_OBJECT_0);
    EXPECT_EQ(worker->GetState(), 3);
    EXPECT_FALSE(posted.Next(kFrame, 50).has_value());
}

TEST_F(DownloadThreadTest, StopMidDownloadAbortsTheTransfer)
{
    HttpTestServer::Route dribble;
    dribble.body = std::string(100000, 'd');
    // The server sends 1000 of the 100000 bytes and then stalls with the connection open, so the
    // transfer cannot finish on its own.
    dribble.sendBytes = 1000;
    dribble.stallAfter = true;
    server.SetRoute("/big", dribble);
    // Replaces the limits from SetUp before the worker starts; the third goes from 2 to 60, so
    // that it is not what ends the stalled transfer within the three seconds checked below.
    SetDownloadLimitsForTesting(DownloadLimits{2000, 1, 60});
    worker->Start(FALSE);
    const int cached = Add(Task("/big"));
    ASSERT_TRUE(server.WaitForRequests("/big", 1, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto start = Clock::now();
    worker->Stop();
    EXPECT_EQ(WaitForSingleObject(worker->GetThreadHandle(), 3000), WAIT_OBJECT_0);
    EXPECT_LT(MsSince(start), 3000);
    EXPECT_EQ(worker->GetState(), 3);
    EXPECT_FALSE(posted.Next(kFrame, 50).has_value());
    // An aborted task stores no result, even though part of the body had arrived. In the cache
    // folder only the index file may remain.
    EXPECT_TRUE(Result(cached).strUrl.empty());
    // No partial file is left in the cache.
    for (const auto& e : fs::directory_iterator(home.Path("cache/orvessa/downloads")))
        EXPECT_EQ(e.path().filename(), "index") << e.path();
}

TEST_F(DownloadThreadTest, DestroyingTheWorkerMidDownloadIsSafe)
{
    HttpTestServer::Route dribble;
    dribble.body = std::string(100000, 'd');
    dribble.sendBytes = 1000;
    dribble.stallAfter = true;
    server.SetRoute("/big", dribble);
    SetDownloadLimitsForTesting(DownloadLimits{2000, 1, 60});
    worker->Start(FALSE);
    Add(Task("/big"));
    ASSERT_TRUE(server.WaitForRequests("/big", 1, 5000));
    // The owner's wait ran out (or was skipped): deleting must still wait
    // for the thread, which the stop request frees promptly.
    const auto start = Clock::now();
    // Stop is not called first, so the destructor of CTestDownloadThread has to request the stop
    // and join the thread on its own.
    worker.reset();
    EXPECT_LT(MsSince(start), 3000);
}

// With nothing queued the worker is waiting for work, and Stop has to wake it from that wait. The
// thread then ends with exit code 1.
TEST_F(DownloadThreadTest, IdleWorkerEndsWithinTheOwnersWait)
{
    worker->Start(FALSE);
    worker->Stop();
    EXPECT_EQ(WaitForSingleObject(worker->GetThreadHandle(), 3000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(orv::GetExitCodeThread(worker->GetThreadHandle(), &code));
    EXPECT_EQ(code, 1u);
}

TEST_F(DownloadThreadTest, PathsAboveTheLimitFailWithoutARequest)
{
    server.Serve("/x", "x");
    worker->Start(FALSE);
    // The name alone has 260 characters, so the full path is over the limit whatever the temporary
    // folder is called. The task fails before the server is contacted but is still notified.
    const CString longName(260, L'n');
    const int id = Add(Task("/x", L"%ORV_TEST_OUT%/" + longName));
    ExpectNotified(id);
    EXPECT_TRUE(Result(id).strUrl.empty());
    EXPECT_EQ(server.RequestCount("/x"), 0);
}

TEST_F(DownloadThreadTest, TasksQueuedWhenTheThreadEndsNeverRun)
{
    server.Serve("/x", "x");
    worker->Start(FALSE);
    worker->Stop();
    ASSERT_EQ(WaitForSingleObject(worker->GetThreadHandle(), 3000), WAIT_OBJECT_0);
    // Queuing after the end is allowed and sets the work event, but no thread is left to take the
    // task, so neither a request nor a message may follow.
    Add(Task("/x"));
    EXPECT_FALSE(posted.Next(kFrame, 200).has_value());
    EXPECT_EQ(server.RequestCount("/x"), 0);
}

TEST_F(DownloadThreadTest, ATaskOverItsSizeCapFailsLikeAnyFailedDownload)
{
    server.ServeGenerated("/big.xml", 3000);
    worker->Start(FALSE);
    for (const CString& savePath : {CString(), CString(L"%ORV_TEST_OUT%/big.xml")}) {
        // The file has 3000 bytes, so a cap of 2999 fails and a cap of 3000 passes: the cap itself
        // is still allowed. The failing task goes first, because the successful one creates the
        // file that must not exist before it. Both the cache and a named target are tried.
        THREAD_PARAM_DOWN t = Task("/big.xml", savePath);
        t.nMaxBytes = 2999;
        const int over = Add(t);
        ExpectNotified(over);
        EXPECT_TRUE(Result(over).strUrl.empty());
        EXPECT_FALSE(fs::exists(home.Path("out/big.xml")));

        t.nMaxBytes = 3000;
        const int fits = Add(t);
        ExpectNotified(fits);
        EXPECT_EQ(TempHome::ReadFile(WideToUtf8(Result(fits).strUrl)).value_or("").size(), 3000u);
    }
}
