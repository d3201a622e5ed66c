/*
 * Runs the demo program as a child process and judges it from outside, by its output, its HTTP
 * answers and its exit code. The serving tests start it on port 0, take the real port from its
 * output, send requests there and end it with a signal. ListeningPort and SawLine read the same
 * stream of lines, so the port must be read first.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <string>

#include "demo/Md5.h"
#include "tests/demo/DemoTestSupport.h"

using namespace orv::demo::test;

namespace {

// Waits for the line that tells the port, and reads the port from it.
int ListeningPort(ChildProcess& child)
{
    // Gives -1 on an empty line or after 20 lines without the text, which the callers' check for a
    // port above 0 turns into a failure.
    for (int i = 0; i < 20; ++i) {
        const std::string line = child.ReadLine(5000);
        if (line.empty())
            return -1;
        const std::size_t at = line.find("listening on http://127.0.0.1:");
        // 30 is the length of the searched text, so the number starts right after it; stoi stops
        // at the first character that is no digit.
        if (at != std::string::npos)
            return std::stoi(line.substr(at + 30));
    }
    return -1;
}

// Reads log lines until one contains the text.
bool SawLine(ChildProcess& child, const std::string& text, std::string* seen)
{
    // Lines passed over are gone for later calls, so callers must ask for texts in the order they
    // are logged. The lines read pile up in *seen.
    for (int i = 0; i < 50; ++i) {
        const std::string line = child.ReadLine(5000);
        if (line.empty())
            return false;
        *seen += line + "\n";
        if (line.find(text) != std::string::npos)
            return true;
    }
    return false;
}

}

TEST(DemoProgram, ServesOnAFreePortLogsEachRequestAndStopsOnTerm)
{
    ChildProcess child;
    ASSERT_TRUE(child.Start({ ORVESSA_DEMO_TEST_PROGRAM, "--port", "0", "--update-version", "1.0.1.0" },
                            { "ORVESSA_DEMO_KEY=EnvKey42" }));
    const int port = ListeningPort(child);
    ASSERT_GT(port, 0);

    EXPECT_NE(Get(port, "/update/version.xml").m_body.find("version=\"1.0.1.0\""), std::string::npos);
    // The child runs on the real clock, so the signed time must be the current one.
    const std::string time = std::to_string(std::time(nullptr));
    const std::string sign = orv::demo::Md5Hex("Minh" + time + "EnvKey42");
    EXPECT_NE(Get(port, "/api/userinfo?user=Minh&reload=0&time=" + time + "&sign=" + sign).m_body, "");
    EXPECT_EQ(Get(port, "/update/orvessa-update.sh.minisig").m_status, 200);  // the build's demo key signs

    std::string log;
    EXPECT_TRUE(SawLine(child, "GET /update/version.xml 200", &log)) << log;
    EXPECT_TRUE(SawLine(child, "GET /api/userinfo 200 (user=Minh reload=0 signature accepted)", &log)) << log;
    EXPECT_EQ(log.find("EnvKey42"), std::string::npos);
    // Exit code 0 shows that the program ends by itself on the signal.
    EXPECT_EQ(child.Stop(SIGTERM), 0);
}

TEST(DemoProgram, KeyOnTheCommandLineWinsOverTheEnvironment)
{
    ChildProcess child;
    ASSERT_TRUE(child.Start({ ORVESSA_DEMO_TEST_PROGRAM, "--port", "0", "--key", "ArgKey" }, { "ORVESSA_DEMO_KEY=EnvKey" }));
    const int port = ListeningPort(child);
    ASSERT_GT(port, 0);
    const std::string time = std::to_string(std::time(nullptr));
    // Both requests differ only in the signing key. The empty answer to the first proves the
    // environment's key is replaced, not accepted as a second one.
    EXPECT_EQ(Get(port, "/api/userinfo?user=a&reload=0&time=" + time + "&sign=" + orv::demo::Md5Hex("a" + time + "EnvKey")).m_body, "");
    EXPECT_NE(Get(port, "/api/userinfo?user=a&reload=0&time=" + time + "&sign=" + orv::demo::Md5Hex("a" + time + "ArgKey")).m_body, "");
    EXPECT_EQ(child.Stop(SIGINT), 0);
}

TEST(DemoProgram, RefusesBadArguments)
{
    // Code 2 marks arguments refused as such, code 1 values that fail when the site is set up,
    // such as an unreadable key file.
    struct Case { std::vector<std::string> args; int exitCode; const char* message; };
    const Case cases[] = {
        { { "--port", "70000" }, 2, "--port" },
        { { "--port", "x" }, 2, "--port" },
        { { "--port" }, 2, "needs a value" },
        { { "--frobnicate" }, 2, "unknown option" },
        { { "--port", "0", "--update-version", "1.0;rm -rf" }, 1, "digits and dots" },
        { { "--port", "0", "--sign-key", "/nonexistent/demo.key" }, 1, "secret key" },
        { { "--port", "0", "--update-package", "/nonexistent/client" }, 1, "/nonexistent/client" },
        { { "--package-delay-ms", "60001" }, 2, "--package-delay-ms" },
        { { "--package-delay-ms", "-1" }, 2, "--package-delay-ms" },
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv = { ORVESSA_DEMO_TEST_PROGRAM };
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const ProcessResult result = RunProcess(argv);
        EXPECT_EQ(result.m_exitCode, c.exitCode) << result.m_output;
        EXPECT_NE(result.m_output.find(c.message), std::string::npos) << result.m_output;
    }
    const ProcessResult help = RunProcess({ ORVESSA_DEMO_TEST_PROGRAM, "--help" });
    EXPECT_EQ(help.m_exitCode, 0);
    EXPECT_NE(help.m_output.find("usage: orvessa-demo"), std::string::npos);
}
