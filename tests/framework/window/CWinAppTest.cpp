/*
 * Drives the application object and its main frame through a whole life: InitInstance creates the
 * frame, Run handles messages until the exit command, and ExitInstance supplies the exit code. A
 * shared event log proves the order, including the moment the frame deletes itself. The other
 * tests cover frame titles, message boxes and modal dialogs, which the simulation answers and
 * records so that no test waits for a user. The fixture clears the simulation and the registered
 * resources after each test.
 */
#include <gtest/gtest.h>

#include <thread>

#include "framework/shell/CDialogEx.h"
#include "framework/window/CFrameWnd.h"
#include "framework/window/CWinApp.h"
#include "framework/shell/MessageBox.h"
#include "framework/system/Resources.h"
#include "framework/sim/Sim.h"

namespace {

class CWinAppTest : public ::testing::Test {
protected:
    void SetUp() override { sim::Reset(); }
    void TearDown() override
    {
        sim::Reset();
        // Without this, strings and dialog templates registered by one test would still be found
        // by the next.
        orv::ResetResourceOverrides();
    }
};

// Lives outside the frame and the app, because the frame writes its last entry from its own
// destructor and the log is read after that.
struct Events {
    std::vector<std::string> log;
};

class CTestFrame : public CFrameWnd {
public:
    explicit CTestFrame(Events& events) : m_events(events) {}
    ~CTestFrame() override { m_events.log.push_back("frame deleted"); }

protected:
    int OnCreate(LPCREATESTRUCT cs) override
    {
        m_events.log.push_back("frame created");
        return CFrameWnd::OnCreate(cs);
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Logged before the base class sees it; lParam carries the number that appears in the
        // entry.
        if (message == WM_USER + 102) m_events.log.push_back("download " + std::to_string(lParam));
        return CFrameWnd::WindowProc(message, wParam, lParam);
    }

private:
    Events& m_events;
};

class CTestApp : public CWinApp {
public:
    explicit CTestApp(Events& events) : m_events(events) {}
    BOOL InitInstance() override
    {
        // Allocated with new and never deleted here, because the frame deletes itself when its
        // window is destroyed.
        auto* frame = new CTestFrame(m_events);
        m_pMainWnd = frame;
        if (!frame->LoadFrame(128)) return FALSE;
        return TRUE;
    }
    int ExitInstance() override
    {
        m_events.log.push_back("exit instance");
        return CWinApp::ExitInstance();
    }

private:
    Events& m_events;
};

TEST_F(CWinAppTest, TheExitCommandClosesTheMainFrameAndEndsTheLoop)
{
    Events events;
    CTestApp app(events);
    // Constructing a CWinApp is enough to make it the one AfxGetApp returns.
    ASSERT_EQ(AfxGetApp(), &app);
    ASSERT_TRUE(app.InitInstance());
    CWnd* frame = app.m_pMainWnd;
    ASSERT_TRUE(frame && IsWindow(frame->m_hWnd));
    EXPECT_FALSE(frame->IsWindowVisible());

    // A worker reports while the loop runs; the exit command follows.
    HWND h = frame->m_hWnd;
    // Captures the handle, not the frame, which is gone before the test ends. Both posts come from
    // one thread, so the download message is handled before the exit command.
    std::thread worker([h] {
        PostMessage(h, WM_USER + 102, 0, 7);
        PostMessage(h, WM_COMMAND, ID_APP_EXIT, 0);
    });
    int code = app.Run();
    worker.join();
    EXPECT_EQ(code, 0);
    // The app's pointer is cleared along with the window, so it does not dangle once the frame has
    // been deleted.
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(events.log, (std::vector<std::string>{"frame created", "download 7", "frame deleted", "exit instance"}));
}

TEST_F(CWinAppTest, FrameTitleComesFromItsStringResource)
{
    orv::RegisterResource("STRING", 128, std::string("Orvessa"));
    Events events;
    auto* frame = new CTestFrame(events);
    ASSERT_TRUE(frame->LoadFrame(128));
    EXPECT_EQ(frame->GetWindowText(), L"Orvessa");
    frame->SendMessage(WM_CLOSE);  // destroys and deletes itself
    // The frame pointer is dead by now; only the log may be read.
    EXPECT_EQ(events.log.back(), "frame deleted");
}

TEST_F(CWinAppTest, MessageBoxesAnswerFromTheScriptOrTheirDefaultButton)
{
    // The second button is the default, so an unscripted box answers Cancel. These flags add up to
    // the type checked below: 0x1 + 0x20 + 0x100 + 0x1000 = 0x1121.
    const UINT ask = MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_SYSTEMMODAL;
    EXPECT_EQ(MessageBoxW(nullptr, L"Quit?", L"Orvessa", ask), IDCANCEL);
    EXPECT_EQ(MessageBoxW(nullptr, L"Quit?", L"Orvessa", MB_OKCANCEL), IDOK);
    EXPECT_EQ(MessageBoxW(nullptr, L"Failed", L"Orvessa", MB_OK), IDOK);
    // A scripted answer takes precedence over the default button.
    sim::ScriptMessageBoxAnswers({IDOK});
    EXPECT_EQ(MessageBoxW(nullptr, L"Quit?", L"Orvessa", ask), IDOK);
    auto boxes = sim::MessageBoxes();
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[3].text, L"Quit?");
    EXPECT_EQ(boxes[3].type, 0x1121u);
    EXPECT_EQ(boxes[3].answer, IDOK);
}

TEST_F(CWinAppTest, FrameworkMessageBoxesAreCaptionedWithTheApplicationName)
{
    orv::RegisterResource("STRING", 57344, std::string("Orvessa"));
    {
        // The block ends this app's life before the next one is constructed, so each message box
        // finds just one application.
        CWinApp app;
        EXPECT_EQ(AfxMessageBox(L"Khởi tạo tài nguyên thất bại.", MB_OK), IDOK);
    }
    {
        // A name given to the constructor wins over the string resource, which is still
        // registered.
        CWinApp named(L"Named");
        AfxMessageBox(L"x");
    }
    auto boxes = sim::MessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, L"Orvessa");
    EXPECT_EQ(boxes[0].text, L"Khởi tạo tài nguyên thất bại.");
    EXPECT_EQ(boxes[1].caption, L"Named");
}

TEST_F(CWinAppTest, ModalDialogsRunFromTheirTemplate)
{
    // With no template for the id, DoModal returns -1 and records nothing, which is why one dialog
    // is expected below.
    CDialogEx missing(999);
    EXPECT_EQ(missing.DoModal(), -1);
    orv::RegisterDialogTemplate(100, {L"About Orvessa", 128, {L"Orvessa, version 1.0"}, L"OK"});
    CDialogEx about(100);
    EXPECT_EQ(about.DoModal(), IDOK);
    auto dialogs = sim::Dialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].caption, L"About Orvessa");
    EXPECT_EQ(dialogs[0].lines, (std::vector<std::wstring>{L"Orvessa, version 1.0"}));
}

TEST_F(CWinAppTest, ALoopWithNothingToDoGivesUp)
{
    // Sets how long an empty loop may idle; no window exists here that could ever end it.
    sim::SetIdleLimit(50);
    CWinApp app;
    EXPECT_EQ(app.Run(), 0);  // returns instead of hanging the test
}

} // namespace
