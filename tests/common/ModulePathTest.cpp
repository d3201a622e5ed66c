/*
 * Compares GetModulePath with the path the kernel reports for the running program, then checks
 * that it keeps the starting path after the file is renamed. The rename happens in a child process
 * running a copy of the test program, which writes its answers to a report file for the parent to
 * compare.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

#include "common/ModulePath.h"
#include "framework/system/Files.h"
#include "framework/core/Text.h"
#include "tests/support/TestHome.h"

using namespace orv::test;

namespace {

std::string LiveExecutablePath()
{
    char buffer[4096] = {};
    // readlink adds no NUL, so the string is built from the returned length. A failure gives an
    // empty string.
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, std::size_t(n)) : std::string();
}

} // namespace

TEST(ModulePath, IsTheRunningProgramAndItsFolder)
{
    const std::string live = LiveExecutablePath();
    ASSERT_FALSE(live.empty());
    EXPECT_EQ(orv::WideToUtf8(GetModulePath(TRUE)), live);
    EXPECT_EQ(orv::WideToUtf8(GetModulePath(FALSE)), live.substr(0, live.rfind('/')));
    EXPECT_NE(GetModulePath(FALSE).back(), L'/');
}

// Run only inside the copy that the next test starts: moves its own file
// (the copy) and reports what GetModulePath says before and after.
TEST(ModulePath, DISABLED_ChildReportsAfterItsFileMoved)
{
    const char* report = std::getenv("ORVESSA_MODULE_PATH_REPORT");
    ASSERT_NE(report, nullptr);
    const std::string before = orv::WideToUtf8(GetModulePath(TRUE));
    // The kernel's link follows the renamed file, so from here on the live path and the starting
    // path differ.
    ASSERT_EQ(std::rename(before.c_str(), (before + ".moved").c_str()), 0);
    const std::string after = orv::WideToUtf8(GetModulePath(TRUE));
    const std::string folder = orv::WideToUtf8(GetModulePath(FALSE));
    ASSERT_TRUE(orv::ReplaceFileAtomically(report, before + "\n" + after + "\n" + folder + "\n" + LiveExecutablePath() + "\n", 0600));
}

TEST(ModulePath, StaysThePathTheProcessStartedFromAfterTheFileMoves)
{
    ScopedTestHome home;
    const std::string copy = home.Root() + "/bin/copy of tests";
    ASSERT_TRUE(orv::MakeDirectories(home.Root() + "/bin", 0700));
    // The child renames its own file, so it must run a copy and not the test program itself.
    ASSERT_TRUE(orv::CopyFileAtomically(LiveExecutablePath(), copy, 0700));
    const std::string report = home.Root() + "/report";

    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv("ORVESSA_MODULE_PATH_REPORT", report.c_str(), 1);
        ::execl(copy.c_str(), copy.c_str(), "--gtest_also_run_disabled_tests",
                "--gtest_filter=ModulePath.DISABLED_ChildReportsAfterItsFileMoved", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Catches both a failed assertion in the child and the 127 it exits with when execl fails.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The last line ends in .moved, which proves the rename took effect while GetModulePath still
    // gave the old path.
    EXPECT_EQ(ReadTextFile(report), copy + "\n" + copy + "\n" + home.Root() + "/bin\n" + copy + ".moved\n");
}
