/*
 * Holds the application object and takes the program from start to exit code. An application
 * object records itself in a file-wide pointer on construction, so one must exist before
 * AfxWinMain looks for it. Message boxes and main-window lookups go through the same pointer.
 */
#include "framework/window/CWinApp.h"

#include "framework/window/CUiThread.h"
#include "framework/shell/MessageBox.h"
#include "framework/Platform.h"
#include "framework/system/Resources.h"
#include "framework/core/Text.h"

namespace {

CWinApp* g_app = nullptr;

std::vector<CString>& Args()
{
    // Built on first use, so a caller that runs during static initialisation still finds a
    // constructed list.
    static std::vector<CString> args;
    return args;
}

} // namespace

CWinApp::CWinApp(LPCWSTR lpszAppName)
{
    if (lpszAppName) m_strAppName = lpszAppName;
    g_app = this;
}

CWinApp::~CWinApp()
{
    // An object constructed later has replaced the pointer, and destroying the earlier one must
    // not clear it.
    if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return m_nExitCode; }

int CWinApp::Run()
{
    auto& ui = orv::CUiThread::Instance();
    // A quit requested before the loop (a failed start) still ends it at once.
    orv::Platform().Wake();
    orv::Platform().RunLoop();
    m_nExitCode = ui.QuitCode();
    // Clears only the request flag; otherwise a later loop would find a quit still pending.
    ui.ClearQuit();
    return ExitInstance();
}

BOOL CWinApp::PreTranslateMessage(MSG*) { return FALSE; }

BOOL CWinApp::OnCmdMsg(UINT nID, int)
{
    if (nID == ID_APP_EXIT) {
        OnAppExit();
        return TRUE;
    }
    return FALSE;
}

void CWinApp::OnAppExit()
{
    // Going through WM_CLOSE lets the main window's OnClose decide whether to close.
    if (m_pMainWnd && m_pMainWnd->m_hWnd) m_pMainWnd->SendMessage(WM_CLOSE);
    else PostQuitMessage(0);
}

void CWinApp::SetAppID(LPCWSTR lpszAppID)
{
    m_strAppID = lpszAppID ? lpszAppID : L"";
    orv::Platform().SetAppID(m_strAppID);
}

HICON CWinApp::LoadIcon(UINT nIDResource) const { return orv::LoadIconResource(nIDResource); }

HCURSOR CWinApp::LoadStandardCursor(LPCWSTR lpszCursorName) const { return ::LoadCursor(nullptr, lpszCursorName); }

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

HINSTANCE AfxGetInstanceHandle()
{
    // The program has one module; resources are looked up without it.
    return nullptr;
}

BOOL AfxOleInit() { return orv::BackEndReady(); }

int AfxMessageBox(LPCWSTR lpszText, UINT nType, UINT)
{
    CString caption;
    if (CWinApp* app = AfxGetApp()) caption = app->m_strAppName;
    if (caption.empty()) {
        orv::ResourceBytes name = orv::FindResource("STRING", 57344);
        // The resource bytes are converted by explicit length, so they need no terminating zero.
        if (name.data) caption = orv::Utf8ToWide(std::string(reinterpret_cast<const char*>(name.data), name.size));
    }
    CWnd* owner = AfxGetMainWnd();
    return MessageBoxW(owner && owner->IsWindowVisible() ? owner->m_hWnd : nullptr, lpszText ? lpszText : L"", caption,
                       nType);
}

int AfxWinMain(int argc, char** argv)
{
    std::vector<CString> args;
    for (int i = 0; i < argc; ++i) args.push_back(orv::Utf8ToWide(argv[i] ? argv[i] : ""));
    orv::SetCommandLineArgs(std::move(args));
    // A failed back end does not stop the start: InitInstance still runs and can ask AfxOleInit.
    orv::SetBackEndReady(orv::InitBackEnd(argc, argv));

    CWinApp* app = AfxGetApp();
    if (!app) return -1;
    if (!app->InitInstance()) {
        if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd) app->m_pMainWnd->DestroyWindow();
        // Destroying the main window posts a quit, which no loop will consume here.
        orv::CUiThread::Instance().ClearQuit();
        return app->ExitInstance();
    }
    return app->Run();
}

namespace orv {

const std::vector<CString>& CommandLineArgs() { return Args(); }

void SetCommandLineArgs(std::vector<CString> args) { Args() = std::move(args); }

} // namespace orv
