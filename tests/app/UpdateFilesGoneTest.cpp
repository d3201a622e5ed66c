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
#include "framework/sim/Sim.h"
#include "framework/sim/SimBrowserControl.h"
#include "skin/SkinManager.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TestHome.h"
#ifdef ORVESSA_DEMO_TEST_SECRET_KEY
#include "demo/MinisignSigner.h"
#endif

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
    }

    void TearDown() override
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
        orv::ResetResourceOverrides();
        sim::Reset();
    }

    // The package signed with the key this build trusts (the demo key pair's
    // public half is the default); false when this build trusts another key.
    bool ServeUpdate()
    {
#ifdef ORVESSA_DEMO_TEST_SECRET_KEY
        std::ifstream pub(ORVESSA_DEMO_TEST_PUBLIC_KEY);
        std::string comment, key;
        std::getline(pub, comment);
        std::getline(pub, key);
        if (key != ORVESSA_UPDATE_PUBKEY) return false;
        orv::demo::MinisignSigner signer;
        std::string error;
        if (!signer.LoadSecretKeyFile(ORVESSA_DEMO_TEST_SECRET_KEY, &error)) return false;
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
        m_server.Serve("/update.run.minisig", signer.Sign(m_package, "version:1.0.0.2"));
        return true;
#else
        return false;
#endif
    }

    // Starts the program with the update check pointed at the test server.
    void Start()
    {
        std::string config(reinterpret_cast<const char*>(orv::FindResource("XML", 400).data),
                           orv::FindResource("XML", 400).size);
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

    orv::test::ScopedTestHome m_home;
    orv::test::HttpTestServer m_server;
    std::unique_ptr<CTorvelApp> m_app;
    std::string m_marker;
    std::string m_package;
};

} // namespace

TEST_F(UpdateFilesGoneTest, AVersionFileGoneBeforeItIsReadQueuesNothing)
{
    if (!ServeUpdate()) GTEST_SKIP() << "this build trusts another update key";
    Start();
    ASSERT_TRUE(WaitForReport());
    ASSERT_EQ(m_server.RequestCount("/version.xml"), 1);
    DeleteDownloads();
    Settle();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Settle();
    EXPECT_EQ(m_server.RequestCount("/update.run"), 0);
    EXPECT_TRUE(Running());
}

TEST_F(UpdateFilesGoneTest, APackageGoneBeforeItsCheckIsNeverStartedAndTheClientStays)
{
    if (!ServeUpdate()) GTEST_SKIP() << "this build trusts another update key";
    Start();
    ASSERT_TRUE(WaitForReport()); // the version file
    Settle();
    ASSERT_TRUE(WaitForReport()); // the package
    ASSERT_EQ(m_server.RequestCount("/update.run"), 1);
    DeleteDownloads();
    Settle();
    EXPECT_TRUE(Running());
    EXPECT_FALSE(fs::exists(m_marker));
}

TEST_F(UpdateFilesGoneTest, APackageThatStaysIsStartedAndTheClientEnds)
{
    // The same road with nothing deleted: the check does start the package.
    if (!ServeUpdate()) GTEST_SKIP() << "this build trusts another update key";
    Start();
    ASSERT_TRUE(WaitForReport());
    Settle();
    ASSERT_TRUE(WaitForReport());
    Settle();
    EXPECT_FALSE(Running());
    for (int i = 0; i < 100 && !fs::exists(m_marker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(fs::exists(m_marker));
}
