#pragma once
// The hidden main frame: owns the login window, the game windows, the skin
// store, the download worker and the tray icon, and decides which of the two
// visible windows the player sees.
#include <map>
#include <memory>

#include "app/CChildView.h"
#include "app/GameUrlRequest.h"
#include "app/IMainFrame.h"
#include "browser/IEViewLinks.h"
#include "framework/window/CFrameWnd.h"
#include "framework/shell/CMenu.h"
#include "framework/shell/TrayIcon.h"

class CDownloadThread;
class CGameWnd;
class CHtmlWnd;
class SkinManager;

// The program's own window messages.
constexpr UINT WM_TRAY_NOTIFY = WM_USER + 100;       // 0x0464
constexpr UINT WM_CONFIG_DOWNLOADED = WM_USER + 102; // 0x0466
constexpr UINT WM_UPDATE_DOWNLOADED = WM_USER + 104; // 0x0468
constexpr UINT WM_TITLE_CHANGED = WM_USER + 105;     // 0x0469
constexpr UINT WM_GS_NAME = WM_USER + 106;           // 0x046A
constexpr UINT WM_NEW_MSG = WM_USER + 107;           // 0x046B
constexpr UINT WM_GAME_CLOSED = WM_USER + 108;       // 0x046C
constexpr UINT WM_LATER_START = WM_USER + 109;       // 0x046D, QueueLaterStart
constexpr UINT WM_GAME_URL_READY = WM_USER + 120;    // 0x0478; lParam: the request's number

constexpr UINT TRAY_ICON_ID = 200;

class CMainFrame : public CFrameWnd, public IMainFrame, public IMainFrameLink, public IPageCheckConfig {
public:
    CMainFrame();
    ~CMainFrame() override;

    CString m_strUserName;
    CString m_strCmdLineUrl;
    CChildView m_wndView;
    CHtmlWnd* m_pLoginWnd { nullptr };
    SkinManager* m_pSkin { nullptr };
    CGameWnd* m_pGameWnd { nullptr };
    CGameWnd* m_pClosingGameWnd { nullptr };
    CDownloadThread* m_pDownloader { nullptr };
    CMenu m_menuTray;
    BOOL m_bInGame { FALSE };
    NOTIFYICONDATAW m_nid;

    void OpenGameWindow(const CString& address) override;
    void OnGameClosed() override;
    // The signed request runs on a thread of its own (CGameUrlRequest).
    void RequestGameUrl(BOOL refresh, std::function<void(const CString& address)> done) override;
    // Tests: what answers the signed requests (empty: the network).
    static void SetGameUrlFetcherForTesting(orv::CancellableFetcher fetch);
    // Signed requests whose answer has not been taken yet.
    std::size_t PendingGameUrlRequests() const { return m_gameUrlRequests.size(); }
    void AddDownload(const CString& address, UINT message);
    void ShowCurrentWindow();

    // What the web views reach.
    HWND GetFrameHwnd() override { return m_hWnd; }
    ILoginWindowLink* GetLoginWindow() override;
    HWND GetGameWindowHwnd() override;
    HWND GetClosingGameWindowHwnd() override;
    CString GetGameCheck() override;
    CString GetLoginCheck() override;

    BOOL OnCmdMsg(UINT nID, int nCode) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct) override;
    void OnSetFocus(CWnd* pOldWnd) override;

    LRESULT OnTrayNotify(WPARAM wParam, LPARAM lParam);
    void OnTrayShownChanged();
    LRESULT OnConfigDownloaded(WPARAM wParam, LPARAM lParam);
    LRESULT OnUpdateDownloaded(WPARAM wParam, LPARAM lParam);
    LRESULT OnDeleteClosingGameWnd(WPARAM wParam, LPARAM lParam);
    LRESULT OnLaterStart(WPARAM wParam, LPARAM lParam);
    LRESULT OnGameUrlReady(WPARAM wParam, LPARAM lParam);

    void AddTrayIcon();
    void ShowTrayMenu();
    void StartUpdateCheck();
    // The tray tip says that a newer version is on its way, or no longer.
    void ShowUpdateUnderWay(BOOL underWay);

private:
    // What the version file announced, checked against the package's signature.
    CString m_strUpdateVersion;
    CString m_strUpdateUrl;

    struct PendingGameUrl {
        std::unique_ptr<orv::CGameUrlRequest> request;
        std::function<void(const CString&)> done;
    };
    std::map<LPARAM, PendingGameUrl> m_gameUrlRequests;
    LPARAM m_nextGameUrlRequest { 1 };
    // How often the game window was opened, to tell whether the player got
    // into the game while the start's signed request ran.
    int m_gameOpens { 0 };
};

// The process-wide single instances, published while the frame is created.
CMainFrame* GetMainFrame();
CHtmlWnd* GetLoginWnd();

// Another start of this client (the same program and player) while it runs:
// with a game address the game window opens on it, as for a command-line
// start; without one the current window comes to the front, shown again if
// it was hidden. Queued for the frame (posted WM_LATER_START), which may not
// exist yet.
void QueueLaterStart(const CString& address);
