// Download throughput of the worker against the curl command line: both
// fetch the same file from the same loopback server in the same run, in
// alternating order; the figure is the worker's speed as a share of curl's.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "download/CDownloadThread.h"
#include "framework/core/Text.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/PostedMessages.h"
#include "tests/support/TempHome.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
// The task and the wait in WorkerRun must use this same handle, or the message would not be
// matched.
const HWND kWindow = reinterpret_cast<HWND>(std::uintptr_t(0xB5));
constexpr UINT kMsg = WM_USER + 104;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Takes a copy, so sorting leaves the caller's order alone. v must not be empty. With an even
// count the upper middle is taken: of 4 values, index 2, the third smallest.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One download through the worker to a file; seconds, or < 0 on failure.
double WorkerRun(CDownloadThread& worker, orv::test::PostedMessages& posted, const std::string& url,
                 const std::string& target, std::size_t bytes)
{
    THREAD_PARAM_DOWN task;
    task.strUrl = orv::Utf8ToWide(url);
    task.strSavePath = orv::Utf8ToWide(target);
    task.nMsg = kMsg;
    task.hNotifyWnd = kWindow;
    // The clock runs from before AddTask until the message arrives, so queueing, waking the worker
    // and posting count as part of its time.
    const auto start = Clock::now();
    worker.AddTask(task);
    SetEvent(worker.m_hWorkEvent);
    const auto msg = posted.Next(kWindow, 120000);
    const double took = Seconds(start);
    THREAD_PARAM_DOWN result;
    worker.GetResult(task.nID, result);
    // The order matters: file_size throws when the file is missing, so it is asked only after a
    // message has come and the result names a file. The size check turns a truncated download into
    // a failure.
    const bool ok = msg && !result.strUrl.empty() && std::filesystem::file_size(target) == bytes;
    std::filesystem::remove(target);
    return ok ? took : -1;
}

double CurlRun(const std::string& url, const std::string& target, std::size_t bytes)
{
    // With -f curl exits with an error on an HTTP failure instead of saving the error page; -s
    // keeps its progress output out of the report.
    std::string args[] = {"curl", "-s", "-f", "-o", target, url};
    // Six arguments in seven slots: the last stays null, the terminator posix_spawnp needs. The
    // pointers lead into args, which must outlive the spawn.
    char* argv[7] = {};
    for (int i = 0; i < 6; ++i) argv[i] = args[i].data();
    // Process start and exit are inside curl's time, since the clock stops after waitpid.
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv, environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double took = Seconds(start);
    const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && std::filesystem::file_size(target) == bytes;
    // Removed after each run, so the next one creates its file anew, as WorkerRun does too.
    std::filesystem::remove(target);
    return ok ? took : -1;
}

} // namespace

int main(int argc, char** argv)
{
    // Defaults to 200 MiB and 5 rounds; an odd number of rounds gives a true middle value for the
    // median.
    const std::size_t megabytes = argc > 1 ? std::size_t(std::atol(argv[1])) : 200;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    const std::size_t bytes = megabytes * 1024 * 1024;

    orv::test::TempHome home;
    orv::test::HttpTestServer server;
    server.ServeGenerated("/big.bin", bytes);
    const std::string url = server.Url("/big.bin");
    orv::test::PostedMessages posted;
    CDownloadThread worker;
    worker.Start(FALSE);

    std::vector<double> workerTimes, curlTimes;
    for (int i = 0; i < rounds; ++i) {
        // Alternate who goes first, so neither always meets a warm cache.
        for (int turn = 0; turn < 2; ++turn) {
            // Round 0, turn 0 gives true == true, so the worker goes first; round 1, turn 0 gives
            // true == false, so curl does. Turn 1 is the other one in both.
            const bool workerTurn = (turn == 0) == (i % 2 == 0);
            const double t = workerTurn ? WorkerRun(worker, posted, url, home.Path("worker.bin"), bytes)
                                        : CurlRun(url, home.Path("curl.bin"), bytes);
            // One failed run ends the benchmark, as its -1 would otherwise be sorted into the
            // medians as the fastest time.
            if (t < 0) {
                std::fprintf(stderr, "%s download failed\n", workerTurn ? "worker" : "curl");
                return 1;
            }
            (workerTurn ? workerTimes : curlTimes).push_back(t);
        }
    }
    // Stopped while the server and the temporary home still exist.
    worker.Stop();
    WaitForSingleObject(worker.GetThreadHandle(), 3000);

    const double w = Median(workerTimes), c = Median(curlTimes);
    const double mb = double(bytes) / (1024.0 * 1024.0);
    std::printf("file: %zu MiB from 127.0.0.1, %d rounds, medians\n", megabytes, rounds);
    std::printf("worker:   %7.3f s  %8.1f MiB/s\n", w, mb / w);
    std::printf("curl CLI: %7.3f s  %8.1f MiB/s\n", c, mb / c);
    // Throughputs are mb / w and mb / c, so their quotient is c / w: with 0.5 s for the worker and
    // 0.4 s for curl it is 0.8, short of the goal.
    std::printf("ratio (worker / curl throughput): %.3f  (goal >= 0.9)\n", c / w);
    return 0;
}
