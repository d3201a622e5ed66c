// The update check through the whole program when its files go away
// between the download and their use: the downloaded version file, or the
// package, is deleted after the worker reported it and before the frame
// handles the report.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/CMainFrame.h"
#include "app/CTorvelApp.h"
#include "config/ClientConfig.h"
#include "framework/core/MessageQueue.h"
#include "framework/system/Resources.h"
#include "framework/core/Text.h"
#include "framework/sim/CSimTray.h"
#include "framework/sim/Sim.h"
#include "framework/sim/SimBrowserControl.h"
#include "skin/SkinManager.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TestHome.h"
#include "tests/support/MinisignSigner.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

class UpdateFilesGoneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::Reset();
        SkinManager::ResetInstanceForTesting();
        ClientConfig::DestroyInstance();
        m_marker = m_home.Home() + "/package-ran";
        m_package = "#!/bin/sh\necho ran > '" + m_marker + "'\n";
        const orv::ResourceBytes config = orv::FindResource("XML", 400);
        m_config.assign(reinterpret_cast<const char*>(config.data), config.size);
    }

    void TearDown() override
    {
        Stop();
        orv::ResetResourceOverrides();
        sim::Reset();
    }

    // Ends the program as the exit command does.
    void Stop()
    {
        if (m_app) {
            if (CMainFrame* frame = GetMainFrame()) {
                frame->SendMessage(WM_COMMAND, ID_APP_EXIT, 0);
                Settle();
            }
            m_app->ExitInstance();
            m_app.reset();
        }
        ClientConfig::DestroyInstance();
        SkinManager::ResetInstanceForTesting();
    }

    // The package signed with a key of the test's own, which the program
    // then trusts.
    void ServeUpdate()
    {
        orv::RegisterResource("UPDATEKEY", 1, m_key.PublicKeyLine());
        // Each download answers late enough for the frame's loop to have gone
        // idle, so that its report waits in the queue.
        orv::test::HttpTestServer::Route version;
        version.body = "<UPDATE><CLIENT version=\"1.0.0.2\" url=\"" + m_server.Url("/update.run") + "\"/></UPDATE>";
        version.delayMs = 300;
        m_server.SetRoute("/version.xml", version);
        orv::test::HttpTestServer::Route package;
        package.body = m_package;
        package.delayMs = 300;
        m_server.SetRoute("/update.run", package);
        m_server.Serve("/update.run.minisig", m_key.Sign(m_package, "version:1.0.0.2"));
    }

    // Starts the program with the update check pointed at the test server.
    void Start()
    {
        std::string config = m_config;
        const std::string empty = "configParam=\"\"";
        ASSERT_NE(config.find(empty), std::string::npos);
        config.replace(config.find(empty), empty.size(), "configParam=\"" + m_server.Url("/version.xml") + "\"");
        orv::RegisterResource("XML", 400, config);
        orv::SetCommandLineArgs({L"/home/player/Downloads/orvessa"});
        m_app = std::make_unique<CTorvelApp>();
        ASSERT_TRUE(m_app->InitInstance());
        Settle();
    }

    static void Settle()
    {
        for (int i = 0; i < 20; ++i) {
            const int loads = orv::CSimBrowserControl::RunAllPending();
            sim::RunPending();
            if (loads == 0 && orv::CMessageQueue::Instance().Empty()) break;
        }
    }

    // Runs the program's loop until done() holds (bounded); false when it never does.
    template <typename Done>
    static bool PumpUntil(Done done)
    {
        const auto end = Clock::now() + std::chrono::seconds(20);
        for (;;) {
            Settle();
            if (done()) return true;
            if (Clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // Waits until the worker has reported a finished download to the frame
    // (the report waits in the queue until the frame's loop runs).
    static bool WaitForReport()
    {
        const auto end = Clock::now() + std::chrono::seconds(10);
        while (orv::CMessageQueue::Instance().Empty()) {
            if (Clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // Deletes every downloaded file of the worker's cache.
    void DeleteDownloads()
    {
        for (const auto& e : fs::directory_iterator(m_home.Home() + "/.cache/orvessa/downloads"))
            if (e.path().filename() != "index") fs::remove(e.path());
    }

    bool Running() const { return GetMainFrame() != nullptr; }

    std::string CacheFolder() const { return m_home.Home() + "/.cache/orvessa/downloads"; }
    // The cache's files but its index, and the index's lines.
    std::vector<std::string> CachedFiles() const
    {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(CacheFolder(), ec))
            if (e.path().filename() != "index") names.push_back(e.path().filename().string());
        return names;
    }
    int IndexLines() const
    {
        std::ifstream in(CacheFolder() + "/index");
        int lines = 0;
        for (std::string line; std::getline(in, line);) ++lines;
        return lines;
    }
    CString TrayTip() const
    {
        CMainFrame* frame = GetMainFrame();
        const orv::TrayIconState* icon = frame ? m_tray.Icon(frame->m_hWnd, TRAY_ICON_ID) : nullptr;
        return icon ? icon->tip : CString();
    }

    orv::test::ScopedTestHome m_home;
    orv::test::HttpTestServer m_server;
    orv::test::MinisignKey m_key;
    orv::CSimTray m_tray;
    std::unique_ptr<CTorvelApp> m_app;
    std::string m_marker;
    std::string m_package;
    std::string m_config; // the built-in document
};

} // namespace

TEST_F(UpdateFilesGoneTest, AVersionFileGoneBeforeItIsReadQueuesNothing)
{
    ServeUpdate();
    Start();
    ASSERT_TRUE(PumpUntil([&] { return m_server.RequestCount("/version.xml") == 1; }));
    ASSERT_TRUE(WaitForReport());
    DeleteDownloads();
    Settle();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Settle();
    EXPECT_EQ(m_server.RequestCount("/update.run"), 0);
    EXPECT_TRUE(Running());
}

TEST_F(UpdateFilesGoneTest, APackageGoneBeforeItsCheckIsNeverStartedAndTheClientStays)
{
    ServeUpdate();
    Start();
    // The package is asked for; its answer comes late, so its report waits.
    ASSERT_TRUE(PumpUntil([&] { return m_server.RequestCount("/update.run") == 1; }));
    ASSERT_TRUE(WaitForReport()); // the package
    DeleteDownloads();
    Settle();
    EXPECT_TRUE(Running());
    EXPECT_FALSE(fs::exists(m_marker));
}

TEST_F(UpdateFilesGoneTest, APackageThatStaysIsStartedAndTheClientEnds)
{
    // The same road with nothing deleted: the check does start the package.
    ServeUpdate();
    Start();
    EXPECT_TRUE(PumpUntil([&] { return !Running(); }));
    for (int i = 0; i < 100 && !fs::exists(m_marker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(fs::exists(m_marker));
}

TEST_F(UpdateFilesGoneTest, TheTrayTipSaysAnUpdateIsUnderWayWhileThePackageDownloads)
{
    ServeUpdate();
    Start();
    const CString title = L"Orvessa Ver " + ClientVersion();
    const CString updating = title + L" - đang cập nhật lên bản 1.0.0.2";
    // From the version file's report until the package's, which comes late.
    ASSERT_TRUE(PumpUntil([&] { return TrayTip() == updating; })) << orv::WideToUtf8(TrayTip());
    // The package goes before it is checked: the tip is the title again.
    ASSERT_TRUE(WaitForReport());
    DeleteDownloads();
    Settle();
    EXPECT_TRUE(Running());
    EXPECT_EQ(TrayTip(), title);
}

TEST_F(UpdateFilesGoneTest, RefusedPackagesLeaveNothingInTheCache)
{
    struct Case {
        const char* what;
        std::string served;    // the package as downloaded
        std::string signature; // empty: none (404)
    };
    const Case cases[] = {
        {"tampered", m_package + "touch '" + m_marker + "'\n", m_key.Sign(m_package, "version:1.0.0.2")},
        {"signed for another version", m_package, m_key.Sign(m_package, "version:1.0.0.3")},
        {"unsigned", m_package, ""},
    };
    int requests = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ++requests;
        ServeUpdate();
        orv::test::HttpTestServer::Route package;
        package.body = c.served;
        package.delayMs = 300;
        m_server.SetRoute("/update.run", package);
        if (c.signature.empty()) m_server.Serve("/update.run.minisig", "", 404);
        else m_server.Serve("/update.run.minisig", c.signature);
        Start();
        // The tip shows the update from the version file's report until the
        // package's, which is refused.
        const CString title = L"Orvessa Ver " + ClientVersion();
        ASSERT_TRUE(PumpUntil([&] { return m_server.RequestCount("/update.run") == requests && TrayTip() == title; }));
        EXPECT_TRUE(Running());
        EXPECT_FALSE(fs::exists(m_marker));
        EXPECT_EQ(CachedFiles(), std::vector<std::string> {});
        EXPECT_EQ(IndexLines(), 0);
        EXPECT_EQ(TrayTip(), L"Orvessa Ver " + ClientVersion());
        Stop();
    }
}

TEST_F(UpdateFilesGoneTest, TheCacheStaysTheSameSizeOverFiveStarts)
{
    // Every start reads the version file and fails to fetch the package it announces.
    m_server.Serve("/version.xml", "<UPDATE><CLIENT version=\"1.0.0.2\" url=\"" + m_server.Url("/update.run") +
                                       "\"/></UPDATE>");
    m_server.Serve("/update.run", "", 404);
    std::vector<std::pair<std::size_t, int>> sizes;
    for (int start = 0; start < 5; ++start) {
        SCOPED_TRACE(start);
        Start();
        const CString title = L"Orvessa Ver " + ClientVersion();
        ASSERT_TRUE(PumpUntil([&] { return m_server.RequestCount("/update.run") == start + 1 && TrayTip() == title; }));
        ASSERT_TRUE(Running());
        sizes.emplace_back(CachedFiles().size(), IndexLines());
        Stop();
    }
    EXPECT_EQ(m_server.RequestCount("/version.xml"), 5);
    for (const auto& size : sizes) EXPECT_EQ(size, (std::pair<std::size_t, int> {0, 0}));
}
