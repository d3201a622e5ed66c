#include "app/CTorvelApp.h"

#include "app/CAboutDlg.h"
#include "app/CMainFrame.h"
#include "app/StartupStrings.h"
#include "app/Strings.h"
#include "config/ClientConfig.h"
#include "config/Environment.h"
#include "config/DesktopEntries.h"
#include "framework/Platform.h"
#include "framework/shell/MessageBox.h"
#include "framework/web/WebEngine.h"

CTorvelApp::CTorvelApp()
{
    // Restart support only: no recovery, no autosave, no reopened files.
    m_dwRestartManagerSupportFlags = 1;
}

namespace {

CString BuiltInProductName()
{
    ClientConfig document;
    document.LoadDocument();
    return document.GetUserClientAbout();
}

} // namespace

BOOL CTorvelApp::InitInstance()
{
    CWinApp::InitInstance();

    // The windows and the web engine; without a display this fails, and the
    // message still reaches the player on standard error.
    if (!AfxOleInit()) {
        MessageBoxW(nullptr, LoadResString(IDP_OLE_INIT_FAILED), LoadResString(AFX_IDS_APP_TITLE), MB_OK);
        return FALSE;
    }
    AfxEnableControlContainer();

    // The product name straight from the built-in document: the store's own
    // load would prepare the machine, which must wait for the claim below.
    const CString product = BuiltInProductName();
    // Started as the installed program file, the client carries no account.
    const StartupStrings start =
        ParseStartupStrings(orv::CommandLineArgs(), SafeFileName(product).value_or(CString()));

    // One client per player, asked before the machine preparation: a later
    // start must not move the program file over the running one's or
    // rewrite its entries. It hands its address over and ends (status 0).
    if (!ClaimClient(product, start.strUserName, start.strCmdLineUrl)) return FALSE;

    // The id names the program's windows for the desktop (grouping, icon)
    // and the web engine's data folders; an empty product name still gives
    // one. The store's product name is the built-in document's, read above.
    SetAppID(ClientAppID(product).c_str());
    // The engine's processes start now, for the player claimed above: they
    // come up while the machine is prepared and the windows are built.
    orv::WarmUpWebEngine();

    // The program path stays whatever was set before (tests point it elsewhere).
    ClientConfig::EnvironmentInputs inputs = ClientConfig::GetEnvironmentInputs();
    if (!inputs.webEngineMajorVersion) inputs.webEngineMajorVersion = orv::WebEngineMajorVersion;
    ClientConfig::SetEnvironmentInputs(std::move(inputs));
    m_pConfig = ClientConfig::Instance();

    auto* frame = new CMainFrame;
    frame->m_strUserName = start.strUserName;
    frame->m_strCmdLineUrl = start.strCmdLineUrl;
    m_pMainWnd = frame;
    if (!frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, nullptr)) {
        // A frame whose window never came up deletes itself only once created.
        if (!frame->m_hWnd) delete frame;
        m_pMainWnd = nullptr;
        return FALSE;
    }
    return TRUE;
}

bool CTorvelApp::ClaimClient(const CString& product, const CString& userName, const CString& address)
{
    const orv::InstanceRole role = orv::Platform().ClaimInstance(
        product, userName, address, [](const std::wstring& later) { QueueLaterStart(later); });
    return role != orv::InstanceRole::Later;
}

int CTorvelApp::ExitInstance()
{
    orv::Platform().ReleaseInstance();
    AfxOleTerm(FALSE);
    if (m_pConfig) {
        ClientConfig::DestroyInstance(); // saves the per-user settings
        m_pConfig = nullptr;
    }
    return CWinApp::ExitInstance();
}

BOOL CTorvelApp::OnCmdMsg(UINT nID, int nCode)
{
    if (nID == ID_APP_ABOUT) {
        OnAppAbout();
        return TRUE;
    }
    return CWinApp::OnCmdMsg(nID, nCode);
}

void CTorvelApp::OnAppAbout()
{
    CAboutDlg aboutDlg;
    aboutDlg.DoModal();
}
