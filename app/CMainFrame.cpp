#include "app/CMainFrame.h"

#include <deque>

#include "app/CTorvelApp.h"
#include "app/GameUrl.h"
#include "app/Strings.h"
#include "app/UpdateCheck.h"
#include "browser/CIEView.h"
#include "browser/CIEWnd.h"
#include "common/CommandLine.h"
#include "common/ModulePath.h"
#include "config/ClientConfig.h"
#include "download/CDownloadThread.h"
#include "framework/Platform.h"
#include "framework/core/Events.h"
#include "framework/system/Files.h"
#include "framework/system/Internet.h"
#include "framework/core/Text.h"
#include "skin/SkinManager.h"
#include "windows/CGameWnd.h"
#include "windows/CHtmlWnd.h"

namespace {

CMainFrame* g_pMainFrame = nullptr;
CHtmlWnd* g_pLoginWnd = nullptr;
// Later starts not yet taken by the frame, oldest first.
std::deque<CString> g_laterStarts;

constexpr DWORD kSkinWndExStyle = WS_EX_APPWINDOW;
constexpr DWORD kSkinWndStyle = WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX;
// How long the frame waits for the worker at shutdown.
constexpr DWORD kWorkerStopWait = 3000;

ClientConfig& Config() { return *ClientConfig::Instance(); }

orv::CancellableFetcher& GameUrlFetcher()
{
    static orv::CancellableFetcher fetch;
    return fetch;
}

} // namespace

CMainFrame* GetMainFrame() { return g_pMainFrame; }
CHtmlWnd* GetLoginWnd() { return g_pLoginWnd; }

void QueueLaterStart(const CString& address)
{
    g_laterStarts.push_back(address);
    if (g_pMainFrame) g_pMainFrame->PostMessage(WM_LATER_START, 0, 0);
}

CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame()
{
    // The client is ending: a start from now on runs its own rather than
    // handing itself to a frame that is gone.
    orv::Platform().ReleaseInstance();
    // Aborts the signed requests still running; their answers go nowhere.
    m_gameUrlRequests.clear();
    Shell_NotifyIconW(NIM_DELETE, &m_nid);

    if (m_pDownloader) {
        m_pDownloader->Stop();
        if (HANDLE thread = m_pDownloader->GetThreadHandle()) WaitForSingleObject(thread, kWorkerStopWait);
        // A worker still in a transfer after the wait is joined by its own
        // destructor: the stop request aborts the transfer, so this is short.
        delete m_pDownloader;
        m_pDownloader = nullptr;
    }

    orv::SetIEViewLinks({});
    if (g_pLoginWnd == m_pLoginWnd) g_pLoginWnd = nullptr;
    delete m_pLoginWnd;
    m_pLoginWnd = nullptr;
    delete m_pGameWnd;
    m_pGameWnd = nullptr;
    delete m_pClosingGameWnd;
    m_pClosingGameWnd = nullptr;

    delete m_pSkin; // also retires the process-wide instance
    m_pSkin = nullptr;
    m_menuTray.DestroyMenu();
    if (g_pMainFrame == this) {
        g_pMainFrame = nullptr;
        g_laterStarts.clear();
    }
    if (GetMainFrameInstance() == this) SetMainFrameInstance(nullptr);
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CFrameWnd::PreCreateWindow(cs)) return FALSE;
    cs.dwExStyle &= ~WS_EX_CLIENTEDGE;
    // The store keeps the class name for the life of the process.
    ClientConfig& config = Config();
    config.m_strWndClass = config.GetAttribute("imClass");
    cs.lpszClass = config.m_strWndClass;
    return TRUE;
}

int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CFrameWnd::OnCreate(lpCreateStruct) == -1) return -1;
    if (!m_wndView.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{}, this,
                            AFX_IDW_PANE_FIRST))
        return -1;

    g_pMainFrame = this;
    SetMainFrameInstance(this);
    ClientConfig& config = Config();

    // The game's plug-in installer, when the plug-in is not registered.
    const CString runPlugin = config.GetRunPlugin();
    if ((config.m_strPluginServerPath.empty() || !orv::PathExists(orv::WideToUtf8(config.m_strPluginServerPath))) &&
        !runPlugin.empty())
        RunProgramInFolder(GetModulePath(FALSE), runPlugin);

    m_pSkin = SkinManager::GetInstance();
    orv::SetIEViewLinks({this, this});

    m_pLoginWnd = new CHtmlWnd("MAINWND");
    m_pLoginWnd->CreateWnd(GetDesktopWindow(), kSkinWndExStyle, kSkinWndStyle);
    g_pLoginWnd = m_pLoginWnd;

    // The login page is asked for as soon as its view exists: its load
    // overlaps the game window's creation and the first show.
    if (m_pLoginWnd->m_ieWnd) m_pLoginWnd->m_ieWnd->m_view.Navigate(config.GetHomeUrl());

    m_pGameWnd = new CGameWnd("GAMEWND");
    m_pGameWnd->CreateWnd(GetDesktopWindow(), kSkinWndExStyle, kSkinWndStyle);

    if (!m_strUserName.empty()) {
        // The login window shows while the signing server is asked, so that
        // a window is there at once whatever the server does.
        m_pLoginWnd->ShowSkinWindow(TRUE);
        const int opens = m_gameOpens;
        RequestGameUrl(FALSE, [this, opens](const CString& address) {
            // A player who got into the game from the login page meanwhile keeps that game.
            if (!address.empty() && m_gameOpens == opens) OpenGameWindow(address);
        });
    } else if (!m_strCmdLineUrl.empty()) {
        OpenGameWindow(m_strCmdLineUrl);
    } else {
        m_pLoginWnd->ShowSkinWindow(TRUE);
    }
    // The tray and the update check wait until the window is up.
    PostMessage(WM_AFTER_FIRST_SHOW, 0, 0);
    // Starts that came while the frame was being made.
    if (!g_laterStarts.empty()) PostMessage(WM_LATER_START, 0, 0);
    return 0;
}

LRESULT CMainFrame::OnAfterFirstShow(WPARAM, LPARAM)
{
    if (m_pDownloader) return 0;
    AddTrayIcon();

    m_pDownloader = new CDownloadThread;
    m_pDownloader->Start(FALSE);

    StartUpdateCheck();

    if (m_menuTray.LoadMenu(IDR_TRAY_MENU)) {
        if (CMenu* popup = m_menuTray.GetSubMenu(0)) orv::SetNotifyIconMenu(m_hWnd, TRAY_ICON_ID, *popup);
    }
    return 0;
}

void CMainFrame::OnSetFocus(CWnd*)
{
    m_wndView.SetFocus();
}

BOOL CMainFrame::OnCmdMsg(UINT nID, int nCode)
{
    if (m_wndView.m_hWnd && m_wndView.OnCmdMsg(nID, nCode)) return TRUE;
    // The tray menu a desktop draws itself sends its first item as a command.
    if (nID == ID_TRAY_SHOW) {
        ShowCurrentWindow();
        return TRUE;
    }
    return CFrameWnd::OnCmdMsg(nID, nCode);
}

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TRAY_NOTIFY: return OnTrayNotify(wParam, lParam);
    case WM_CONFIG_DOWNLOADED: return OnConfigDownloaded(wParam, lParam);
    case WM_UPDATE_DOWNLOADED: return OnUpdateDownloaded(wParam, lParam);
    case WM_GAME_CLOSED: return OnDeleteClosingGameWnd(wParam, lParam);
    case WM_LATER_START: return OnLaterStart(wParam, lParam);
    case WM_GAME_URL_READY: return OnGameUrlReady(wParam, lParam);
    case WM_AFTER_FIRST_SHOW: return OnAfterFirstShow(wParam, lParam);
    default: return CFrameWnd::WindowProc(message, wParam, lParam);
    }
}

void CMainFrame::AddTrayIcon()
{
    m_nid = NOTIFYICONDATAW{};
    m_nid.hWnd = m_hWnd;
    m_nid.uID = TRAY_ICON_ID;
    m_nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    m_nid.uCallbackMessage = WM_TRAY_NOTIFY;
    m_nid.hIcon = LoadIconW(IDR_MAINFRAME);
    orv::SetNotifyIconTip(m_nid, GetClientTitle());
    Shell_NotifyIconW(NIM_ADD, &m_nid);
}

LRESULT CMainFrame::OnTrayNotify(WPARAM, LPARAM lParam)
{
    if (UINT(lParam) == WM_LBUTTONDOWN) ShowCurrentWindow();
    else if (UINT(lParam) == WM_RBUTTONDOWN) ShowTrayMenu();
    else if (UINT(lParam) == orv::kTrayShownChanged) OnTrayShownChanged();
    return 0;
}

void CMainFrame::OnTrayShownChanged()
{
    // A window hidden to the tray must not be stranded when the tray goes
    // away: it comes back, minimised to the task bar.
    if (orv::IsNotifyIconShown(m_hWnd, TRAY_ICON_ID)) return;
    if (m_bInGame) {
        if (m_pGameWnd && !m_pGameWnd->IsWindowVisible()) {
            m_pGameWnd->ShowSkinWindow(TRUE);
            m_pGameWnd->ShowWindow(SW_MINIMIZE);
        }
    } else if (m_pLoginWnd && !m_pLoginWnd->IsWindowVisible()) {
        m_pLoginWnd->ShowSkinWindow(TRUE);
        m_pLoginWnd->ShowWindow(SW_MINIMIZE);
    }
}

void CMainFrame::ShowCurrentWindow()
{
    if (m_bInGame) {
        if (m_pGameWnd) m_pGameWnd->ShowSkinWindow(TRUE);
    } else if (m_pLoginWnd) {
        m_pLoginWnd->ShowSkinWindow(TRUE);
    }
}

void CMainFrame::ShowTrayMenu()
{
    POINT pt;
    GetCursorPos(&pt);
    SetForegroundWindow();
    CMenu* popup = m_menuTray.GetSubMenu(0);
    if (!popup) return;
    const UINT command = UINT(popup->TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTBUTTON, pt.x, pt.y, m_hWnd));
    if (command == ID_TRAY_SHOW) ShowCurrentWindow();
    else if (command == ID_APP_EXIT) PostMessage(WM_COMMAND, ID_APP_EXIT, 0);
}

void CMainFrame::OpenGameWindow(const CString& address)
{
    m_bInGame = TRUE;
    ++m_gameOpens;
    if (!m_pGameWnd) {
        m_pGameWnd = new CGameWnd("GAMEWND");
        m_pGameWnd->CreateWnd(GetDesktopWindow(), WS_EX_APPWINDOW | WS_EX_TOOLWINDOW, kSkinWndStyle);
    }
    m_pGameWnd->ShowSkinWindow(FALSE);
    m_pGameWnd->CenterWindow();
    // The view is at its final size and on show before its page is asked
    // for: the engine would otherwise redraw it at the new size while that
    // navigation starts, and stall it. The login window goes last.
    if (!address.empty()) {
        m_pGameWnd->m_maximized = TRUE;
        m_pGameWnd->ApplyMaximized();
    }
    m_pGameWnd->ShowSkinWindow(TRUE);
    if (!address.empty()) m_pGameWnd->m_view.Navigate(address);
    if (m_pLoginWnd) m_pLoginWnd->ShowSkinWindow(FALSE);
}

void CMainFrame::OnGameClosed()
{
    if (!m_bInGame) return;
    if (m_pGameWnd) {
        // A window still parked from an earlier close would otherwise be lost.
        delete m_pClosingGameWnd;
        m_pClosingGameWnd = m_pGameWnd;
        m_pGameWnd = nullptr;
    }
    if (!m_strCmdLineUrl.empty()) {
        PostMessage(WM_COMMAND, ID_APP_EXIT, 0);
        return;
    }
    if (m_pLoginWnd) {
        if (m_pLoginWnd->m_ieWnd) m_pLoginWnd->m_ieWnd->m_view.Refresh();
        m_pLoginWnd->ShowSkinWindow(TRUE);
    }
    m_bInGame = FALSE;
}

LRESULT CMainFrame::OnLaterStart(WPARAM, LPARAM)
{
    while (!g_laterStarts.empty()) {
        const CString address = g_laterStarts.front();
        g_laterStarts.pop_front();
        if (address.empty()) ShowCurrentWindow();
        else OpenGameWindow(address);
    }
    return 0;
}

LRESULT CMainFrame::OnDeleteClosingGameWnd(WPARAM, LPARAM)
{
    if (m_pClosingGameWnd) {
        delete m_pClosingGameWnd;
        m_pClosingGameWnd = nullptr;
    }
    return 0;
}

void CMainFrame::SetGameUrlFetcherForTesting(orv::CancellableFetcher fetch)
{
    GameUrlFetcher() = std::move(fetch);
}

void CMainFrame::RequestGameUrl(BOOL refresh, std::function<void(const CString& address)> done)
{
    if (!done) return;
    // Without an account name the game address is the command line's: no request.
    if (m_strUserName.empty()) {
        done(m_strCmdLineUrl);
        return;
    }
    ClientConfig& config = Config();
    const CString address = orv::GameRequestAddress(config.GetUserInfoUrl(), m_strUserName, refresh,
                                                    orv::CurrentTime32(), config.GetPwKey());
    if (address.empty()) {
        done({});
        return;
    }
    orv::CancellableFetcher fetch = GameUrlFetcher();
    if (!fetch)
        fetch = [](const CString& a, const orv::CancelCheck& cancelled) {
            return orv::FetchUrlTextCancellable(a, cancelled);
        };
    const LPARAM id = m_nextGameUrlRequest++;
    PendingGameUrl& pending = m_gameUrlRequests[id];
    pending.done = std::move(done);
    pending.request = std::make_unique<orv::CGameUrlRequest>(address, std::move(fetch), m_hWnd, WM_GAME_URL_READY, id);
}

LRESULT CMainFrame::OnGameUrlReady(WPARAM, LPARAM lParam)
{
    const auto it = m_gameUrlRequests.find(lParam);
    if (it == m_gameUrlRequests.end()) return 0;
    const CString answer = it->second.request->Answer();
    const auto done = std::move(it->second.done);
    // The thread has posted its last word: the join is immediate.
    m_gameUrlRequests.erase(it);
    done(answer);
    return 0;
}

void CMainFrame::AddDownload(const CString& address, UINT message)
{
    if (address.empty() || !m_pDownloader) return;
    THREAD_PARAM_DOWN task;
    task.strName = address;
    task.strUrl = address;
    task.nMsg = message;
    if (message == WM_CONFIG_DOWNLOADED) task.nMaxBytes = orv::kMaxVersionFileBytes;
    task.hNotifyWnd = m_hWnd;
    m_pDownloader->AddTask(task);
}

void CMainFrame::StartUpdateCheck()
{
    const CString address = orv::UpdateCheckAddress(Config().GetConfigParam(), orv::CurrentTime32());
    if (address.empty()) return;
    AddDownload(address, WM_CONFIG_DOWNLOADED);
    if (m_pDownloader) SetEvent(m_pDownloader->m_hWorkEvent);
}

LRESULT CMainFrame::OnConfigDownloaded(WPARAM, LPARAM lParam)
{
    if (!m_pDownloader) return 0;
    THREAD_PARAM_DOWN result;
    m_pDownloader->GetResult(int(lParam), result);
    if (result.strUrl.empty()) return 0;
    orv::HandleDownloadedVersionFile(result.strUrl, GetModulePath(FALSE), ClientVersion(),
                                     [this](const orv::UpdatePackage& package) {
                                         m_strUpdateVersion = package.version;
                                         m_strUpdateUrl = package.url;
                                         AddDownload(package.url, WM_UPDATE_DOWNLOADED);
                                         ShowUpdateUnderWay(TRUE);
                                     });
    // The version file is gone: so goes its cache line.
    orv::DeleteUrlCacheEntry(result.strName);
    SetEvent(m_pDownloader->m_hWorkEvent);
    return 0;
}

void CMainFrame::ShowUpdateUnderWay(BOOL underWay)
{
    const CString title = GetClientTitle();
    orv::SetNotifyIconTip(m_nid, underWay ? title + L" - " + kUpdatingTip + L" " + m_strUpdateVersion : title);
    NOTIFYICONDATAW tip = m_nid;
    tip.uFlags = NIF_TIP;
    Shell_NotifyIconW(NIM_MODIFY, &tip);
}

LRESULT CMainFrame::OnUpdateDownloaded(WPARAM, LPARAM lParam)
{
    if (!m_pDownloader) return 0;
    THREAD_PARAM_DOWN result;
    m_pDownloader->GetResult(int(lParam), result);
    // Only a package signed for the announced version is started, and the
    // client steps aside only when it really runs; what it refused leaves
    // nothing in the cache. The new version must find the player's name
    // free, or it would hand its start over to this client, which is ending:
    // the name goes just before the new program starts, and comes back if
    // it cannot.
    orv::PackageLaunch how;
    how.launch = [this](const CString& path) {
        orv::Platform().ReleaseInstance();
        if (orv::LaunchPackage(path)) return true;
        CTorvelApp::ClaimClient(Config().GetUserClientAbout(), m_strUserName, CString());
        return false;
    };
    if (result.strUrl.empty() ||
        !orv::VerifyAndLaunchPackage(result.strUrl, {m_strUpdateVersion, m_strUpdateUrl}, how)) {
        orv::DeleteUrlCacheEntry(result.strName);
        ShowUpdateUnderWay(FALSE);
        return 0;
    }
    if (m_pGameWnd) m_pGameWnd->ShowSkinWindow(FALSE);
    if (m_pLoginWnd) m_pLoginWnd->ShowSkinWindow(FALSE);
    PostMessage(WM_COMMAND, ID_APP_EXIT, 0);
    return 0;
}

ILoginWindowLink* CMainFrame::GetLoginWindow() { return m_pLoginWnd; }

HWND CMainFrame::GetGameWindowHwnd() { return m_pGameWnd ? m_pGameWnd->m_hWnd : nullptr; }

HWND CMainFrame::GetClosingGameWindowHwnd() { return m_pClosingGameWnd ? m_pClosingGameWnd->m_hWnd : nullptr; }

CString CMainFrame::GetGameCheck() { return Config().GetGameCheck(); }

CString CMainFrame::GetLoginCheck() { return Config().GetLoginCheck(); }
