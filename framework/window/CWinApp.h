#pragma once
// CWinApp: the application object and the event loop.
//
// The program defines one object of a class derived from CWinApp and calls
// AfxWinMain from main(). AfxWinMain brings the back end up, runs
// InitInstance and, when that returns TRUE, Run: the event loop until
// WM_QUIT (PostQuitMessage). ExitInstance runs last in either case.
//
// The exit command: WM_COMMAND with ID_APP_EXIT sent or posted to the main
// frame is not handled by the frame, so it reaches CWinApp::OnCmdMsg, which
// closes the main window (WM_CLOSE); a destroyed main window posts WM_QUIT.
#include <vector>

#include "framework/window/CWnd.h"
#include "framework/core/Types.h"

class CWinApp {
public:
    explicit CWinApp(LPCWSTR lpszAppName = nullptr);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual BOOL InitInstance();
    // Returns the exit code (the one PostQuitMessage gave).
    virtual int ExitInstance();
    // The event loop; returns ExitInstance's result.
    virtual int Run();
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // Commands the main frame leaves unhandled: ID_APP_EXIT closes the main window.
    virtual BOOL OnCmdMsg(UINT nID, int nCode);
    virtual void OnAppExit();

    // The task bar / window-manager identity of the program's windows.
    void SetAppID(LPCWSTR lpszAppID);
    HICON LoadIcon(UINT nIDResource) const;
    HCURSOR LoadStandardCursor(LPCWSTR lpszCursorName) const;

    CWnd* m_pMainWnd { nullptr };
    CString m_strAppName;
    CString m_strAppID;
    DWORD m_dwRestartManagerSupportFlags { 0 };
    int m_nExitCode { 0 };
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
// The framework's entry: back end, InitInstance, Run, ExitInstance.
int AfxWinMain(int argc, char** argv);
// A message box captioned with the application's name (m_strAppName, else
// string resource 57344).
int AfxMessageBox(LPCWSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
// TRUE when the back end (windows and the web engine) came up.
BOOL AfxOleInit();
inline void AfxOleTerm(BOOL = TRUE) {}
inline void AfxEnableControlContainer() {}

namespace orv {
// The program's arguments as given to AfxWinMain (element 0 is the program
// path as invoked), as wide text.
const std::vector<CString>& CommandLineArgs();
void SetCommandLineArgs(std::vector<CString> args);
} // namespace orv
