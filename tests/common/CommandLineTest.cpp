/*
 * Checks how a command line is cut into arguments and how the result is started as one program,
 * with no shell reading it. Table tests compare the split lists directly. The fixture tests start
 * a small script that writes its pid and arguments beside itself, wait for that record and compare
 * it with what was passed. The start calls return just success or failure, so the record is how a
 * test learns what the program received.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/CommandLine.h"
#include "framework/system/Files.h"
#include "framework/core/Text.h"
#include "tests/support/TestHome.h"

using namespace orv::test;

TEST(SplitCommandLine, QuotesGroupAndBackslashesFollowTheQuoteRules)
{
    struct Case {
        const wchar_t* line;
        std::vector<CString> args;
    };
    // Backslashes count only in front of a double quote, where each pair gives one backslash and
    // an odd one left over makes the quote literal. So \\"a b" gives \a b, with the quote still
    // grouping, and \\\"a gives \"a. Elsewhere they stay as written, as in a\\b. An empty pair of
    // quotes is an argument, while blanks alone give none.
    const Case cases[] = {
        {L"", {}},
        {L" \t ", {}},
        {L"a b\t\tc ", {L"a", L"b", L"c"}},
        {L"\"a b\" c", {L"a b", L"c"}},
        {L"a\"b c\"d", {L"ab cd"}},
        {L"\"\"", {L""}},
        {L"a \"\" b", {L"a", L"", L"b"}},
        {L"\"unterminated run", {L"unterminated run"}},
        {L"\\\"a", {L"\"a"}},
        {L"\\\\\"a b\"", {L"\\a b"}},
        {L"\\\\\\\"a", {L"\\\"a"}},
        {L"a\\\\b c\\", {L"a\\\\b", L"c\\"}},
        {L"x ; y && z | w > f $(id) `id` 'q'", {L"x", L";", L"y", L"&&", L"z", L"|", L"w", L">", L"f", L"$(id)", L"`id`", L"'q'"}},
        {L"/opt/Trò chơi/setup", {L"/opt/Trò", L"chơi/setup"}},
        {L"\"/opt/Trò chơi/setup\" --flag", {L"/opt/Trò chơi/setup", L"--flag"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(orv::WideToUtf8(c.line));
        EXPECT_EQ(SplitCommandLine(c.line), c.args);
    }
}

namespace {

class RunCommandLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Records its arguments (NUL-separated) and its pid; the rename marks the record complete.
        WriteTextFile(m_script,
                      "#!/bin/sh\n"
                      "out=\"$(dirname \"$0\")/record\"\n"
                      "echo $$ > \"$out.pid\"\n"
                      "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$out.tmp\"\n"
                      "mv \"$out.tmp\" \"$out\"\n",
                      0755);
    }

    // The arguments the script got, once it has run (bounded wait).
    std::optional<std::vector<std::string>> WaitForRecord()
    {
        // The record has its final name only after the script's mv, so once the path exists the
        // content is whole. The wait ends after 1000 rounds of 10 ms, about ten seconds.
        const std::string record = m_folder + "/record";
        for (int i = 0; i < 1000 && !orv::PathExists(record); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        auto text = orv::ReadWholeFile(record);
        if (!text) return std::nullopt;
        std::vector<std::string> args;
        std::size_t start = 0;
        // Every argument ends with a NUL, so empty ones are kept and a run with no arguments gives
        // an empty list, distinct from the nullopt of a script that never ran.
        for (std::size_t end; (end = text->find('\0', start)) != std::string::npos; start = end + 1)
            args.push_back(text->substr(start, end - start));
        return args;
    }

    // Must stay the first member: the initializers of m_folder and m_script below depend on it, in
    // this order.
    ScopedTestHome m_home;
    std::string m_folder { m_home.Root() + "/with space" };
    std::string m_script { m_folder + "/record.sh" };
};

} // namespace

TEST_F(RunCommandLineTest, RunsExactlyOneProgramWithTheLiteralArguments)
{
    // Created if a shell reads either substitution or if the second script runs, so its absence
    // covers both.
    const std::string marker = m_home.Root() + "/pwned";
    WriteTextFile(m_folder + "/second.sh", "#!/bin/sh\ntouch \"" + marker + "\"\n", 0755);
    const CString line = orv::Utf8ToWide("\"" + m_script + "\" one \"two words\" ; \"" + m_folder +
                                         "/second.sh\" && $(touch " + marker + ") `touch " + marker +
                                         "` 'single' a|b >redir \\\"q\\\" Thoát");
    ASSERT_TRUE(RunCommandLine(line));
    auto args = WaitForRecord();
    ASSERT_TRUE(args.has_value());
    // Blanks split the unquoted substitutions, so $(touch and the path with its closing bracket
    // are two arguments. Single quotes are ordinary characters and do not group.
    const std::vector<std::string> expected = {
        "one", "two words", ";", m_folder + "/second.sh", "&&", "$(touch", marker + ")", "`touch", marker + "`",
        "'single'", "a|b", ">redir", "\"q\"", "Thoát"};
    EXPECT_EQ(*args, expected);
    // Something that should not happen cannot be waited for, so a wrongly started program gets 100
    // ms to leave its marker.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(orv::PathExists(marker));
    EXPECT_FALSE(orv::PathExists("redir"));
}

TEST_F(RunCommandLineTest, TheChildIsReapedWhenItEnds)
{
    ASSERT_TRUE(RunCommandLine(orv::Utf8ToWide("\"" + m_script + "\" x")));
    ASSERT_TRUE(WaitForRecord().has_value());
    // The script writes its pid before the record, so this file is complete once WaitForRecord
    // succeeds.
    const std::string pid = ReadTextFile(m_folder + "/record.pid");
    ASSERT_FALSE(pid.empty());
    // Cuts the newline that echo adds, which would otherwise be part of the /proc path.
    const std::string proc = "/proc/" + pid.substr(0, pid.find('\n'));
    // A zombie keeps its /proc entry until its parent waits for it.
    bool gone = false;
    for (int i = 0; i < 1000 && !gone; ++i) {
        gone = !orv::PathExists(proc);
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(gone) << ReadTextFile(proc + "/stat");
}

TEST_F(RunCommandLineTest, ProgramsAreFoundInPathAndFailuresReportFalse)
{
    const char* oldPath = std::getenv("PATH");
    // Copied because the setenv below may invalidate the pointer getenv returned. An unset PATH is
    // put back as an empty one.
    const std::string saved = oldPath ? oldPath : "";
    ::setenv("PATH", (m_folder + ":" + saved).c_str(), 1);
    const BOOL started = RunCommandLine(L"record.sh via-path");
    ::setenv("PATH", saved.c_str(), 1);
    // Asserted only after PATH is restored, since a failing ASSERT leaves the test at once and
    // later tests would run with the changed value.
    ASSERT_TRUE(started);
    auto args = WaitForRecord();
    ASSERT_TRUE(args.has_value());
    EXPECT_EQ(*args, std::vector<std::string> {"via-path"});

    EXPECT_FALSE(RunCommandLine(L""));
    EXPECT_FALSE(RunCommandLine(L"   "));
    // The first argument is there but empty, so there is no program to name even though x follows.
    EXPECT_FALSE(RunCommandLine(L"\"\" x"));
    EXPECT_FALSE(RunCommandLine(orv::Utf8ToWide(m_home.Root() + "/no-such-program arg")));
    // A folder followed by a blank, as an unset installer command gives.
    EXPECT_FALSE(RunCommandLine(orv::Utf8ToWide("\"" + m_folder + "\" ")));
    EXPECT_FALSE(RunCommandLine(L"no-such-program-anywhere-4711"));
}

TEST(ProgramInFolderArguments, TheFolderIsNeverSplitOnlyTheConfiguredArguments)
{
    struct Case {
        const wchar_t* folder;
        const wchar_t* line;
        std::vector<CString> args;
    };
    // The folder is joined to the first argument after the line is split, so its blanks and quotes
    // stay literal. A line starting with a slash still gets one slash at the join: /home/u/a"b and
    // /setup.sh give /home/u/a"b/setup.sh. An empty program name gives an empty list, not the
    // folder itself.
    const Case cases[] = {
        {L"/home/u/My Games", L"setup.sh", {L"/home/u/My Games/setup.sh"}},
        {L"/home/u/My Games", L"setup.sh --quiet \"a b\"", {L"/home/u/My Games/setup.sh", L"--quiet", L"a b"}},
        {L"/home/u/My Games", L"\"plug in setup\" -y", {L"/home/u/My Games/plug in setup", L"-y"}},
        {L"/home/u/a\"b", L"/setup.sh", {L"/home/u/a\"b/setup.sh"}},
        {L"/g", L" ", {}},  // the unset value
        {L"/g", L"", {}},
        {L"/g", L"\"\" x", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(orv::WideToUtf8(CString(c.folder) + L" | " + c.line));
        EXPECT_EQ(ProgramInFolderArguments(c.folder, c.line), c.args);
    }
}

TEST_F(RunCommandLineTest, TheInstallerBesideTheClientRunsFromAFolderWithBlanks)
{
    ASSERT_TRUE(RunProgramInFolder(orv::Utf8ToWide(m_folder), L"record.sh \"first arg\" ;"));
    auto args = WaitForRecord();
    ASSERT_TRUE(args.has_value());
    // The script records "$@", which leaves out the program path itself.
    EXPECT_EQ(*args, (std::vector<std::string> {"first arg", ";"}));
    EXPECT_FALSE(RunProgramInFolder(orv::Utf8ToWide(m_folder), L" "));
    EXPECT_FALSE(RunProgramInFolder(orv::Utf8ToWide(m_folder), L"no-such-installer"));
    // A name alone is never looked up in PATH.
    EXPECT_FALSE(RunProgramInFolder(orv::Utf8ToWide(m_home.Root()), L"sh -c true"));
}
