#pragma once
// The web view of both windows, and the point where pages talk to the client:
// it turns some top-level navigations and new-window requests into client
// actions (the app:// commands, the game address), drives the close sequence
// of the game window (the sentinel "about:blank3"), and gives pages a
// window.external with "Invoke_Client", "getNewMsg" and "getGsName".
// It reaches the main frame, the login window and the configuration through
// the process-wide links (browser/IEViewLinks.h).
#include <functional>
#include <memory>

#include "browser/CDocHostSite.h"
#include "browser/PageRecovery.h"
#include "browser/IEViewLinks.h"
#include "framework/web/BrowserControl.h"
#include "framework/window/CWnd.h"
#include "framework/web/HtmlViewUI.h"

class CIEView : public CWnd, public CHtmlViewUI, public IDispatch {
public:
    // The close sentinel the game window loads when it closes.
    static constexpr const wchar_t* kCloseSentinel = L"about:blank3";
    // The view's control id inside its host.
    static constexpr UINT kViewId = 131;

    CIEView();
    ~CIEView() override;

    // Starts loading an address; the engine raises no dialog boxes of its own.
    void Navigate(const CString& address);
    // The browser's own reload of its current page; on the failure page, a retry.
    void Refresh();
    // The page's current address.
    CString GetLocationURL() const;
    // Removes the engine's cache of the site the filter names, then calls done
    // (at once when there is no browser).
    void ClearSiteCache(const CString& filter, std::function<void()> done);
    // True for the view of the current game window, or of the closing one
    // while no game window is current; always false for the login window's view.
    BOOL IsInGameWindow() const;
    orv::CBrowserControl* GetBrowser() const { return m_pBrowser.get(); }

    // --- When the page cannot load or its process dies ---
    // The view shows the client's failure page (never the engine's) and
    // retries by itself: after RetryDelayMs(n), when the desktop reports the
    // network back, and when the player presses the page's button. A page
    // whose process died is reloaded, unless it died within kCrashWindowMs of
    // the previous death: then the failure page shows instead.
    // What a retry or a recovery loads: by default the address again; the
    // game window asks for a freshly built game address.
    void SetReloadHandler(std::function<void(const CString& address)> reload) { m_reload = std::move(reload); }
    void SetFailureColors(const orv::FailurePageColors& colors) { m_failureColors = colors; }
    bool ShowsFailure() const { return m_failed; }
    orv::LoadFailure FailureReason() const { return m_failureReason; }
    // The address the next retry loads.
    const CString& FailedAddress() const { return m_failedAddress; }
    // The view's retry timer.
    static constexpr UINT_PTR kRetryTimer = 0x5254;

    // DOCHOSTUIFLAG_* the view reports to the engine.
    const DWORD m_dwHostFlags;

    // --- The page-command decisions (pure) ---
    enum class PageAction {
        None,            // nothing of the client's
        MinimizeLogin,   // the login window's HideSkinWindow()
        ExitGame,        // the login window's ConfirmExit()
        OpenGame,        // the main frame's OpenGameWindow(address)
        ShowChooseImage, // the login window's ShowChooseImage()
    };
    struct PageDecision {
        PageAction action { PageAction::None };
        CString address; // for OpenGame
        bool cancel { false };
        bool operator==(const PageDecision&) const = default;
    };
    // What the decision looks at besides the address.
    struct PageContext {
        CString gameCheck;
        CString loginCheck;
        bool hasLoginWindow { false };
        bool inGameWindow { false };
    };
    static PageDecision DecideBeforeNavigate(const CString& url, bool mainFrame, const PageContext& context);
    static PageDecision DecideNewWindow(const CString& url, const PageContext& context);
    // The close sentinel as navigate-complete sees it (the page's address,
    // exact letters) and as document-complete sees it (the event's address, any case).
    static bool IsSentinelLocation(const CString& locationUrl);
    static bool IsSentinelDocument(const CString& eventUrl);
    // The game window only ever loads http and https addresses.
    static bool IsWebAddress(const CString& url);

    // --- window.external ---
    std::vector<CString> GetMemberNames() const override;
    orv::ExternalValue Invoke(const CString& member, const std::vector<orv::ExternalValue>& args) override;

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    int OnCreate(LPCREATESTRUCT lpCreateStruct) override;
    void OnDestroy() override;
    void OnTimer(UINT_PTR nIDEvent) override;

    // The host policy object of the browser control.
    virtual std::unique_ptr<CDocHostSite> CreateControlSite();

    // The engine's questions the view answers differently from a plain view.
    HRESULT OnGetHostInfo(DOCHOSTUIINFO* pInfo) override;
    HRESULT OnGetExternal(IDispatch** ppDispatch) override;

    // Browser events.
    virtual void BeforeNavigate2(const CString& url, bool mainFrame, bool& cancel);
    virtual void OnNewWindow3(const CString& url, bool& cancel);
    virtual void OnNavigateComplete2(const CString& url);
    virtual void DocumentComplete(const CString& url);
    virtual void OnTitleChange(const CString& title);
    virtual void OnLoadFailed(const CString& url, orv::LoadFailure reason);
    virtual void OnWebProcessGone();
    virtual void OnRetryRequested();
    // "Invoke_Client" with a command and a callback object; nothing here.
    virtual void OnInvokeClient(const CString& command, const orv::ExternalValue& callback);

private:
    // The browser's event sink.
    class CEvents : public orv::IBrowserEvents {
    public:
        explicit CEvents(CIEView& view) : m_view(view) {}
        void OnBeforeNavigate(const CString& url, bool mainFrame, bool& cancel) override
        {
            m_view.BeforeNavigate2(url, mainFrame, cancel);
            if (mainFrame && !cancel) m_view.m_pageAddress = url;
        }
        void OnNewWindow(const CString& url, bool& cancel) override { m_view.OnNewWindow3(url, cancel); }
        void OnNavigateComplete(const CString& url) override { m_view.OnNavigateComplete2(url); }
        void OnDocumentComplete(const CString& url) override { m_view.DocumentComplete(url); }
        void OnTitleChange(const CString& title) override { m_view.OnTitleChange(title); }
        void OnLoadFailed(const CString& url, orv::LoadFailure reason) override { m_view.OnLoadFailed(url, reason); }
        void OnWebProcessGone() override { m_view.OnWebProcessGone(); }
        void OnRetryRequested() override { m_view.OnRetryRequested(); }

    private:
        CIEView& m_view;
    };

    PageContext CurrentContext() const;
    // The window the page's messages go to: the current game window, else the closing one.
    HWND GameWindowForMessages() const;

    void ShowFailure(orv::LoadFailure reason, const CString& address);
    // Loads the failed (or dead) page again through the reload handler.
    void Reload(const CString& address);
    void Retry();
    void ForgetFailure();

    CEvents m_events { *this };
    std::function<void(const CString&)> m_reload;
    orv::FailurePageColors m_failureColors;
    bool m_failed { false };
    orv::LoadFailure m_failureReason { orv::LoadFailure::Other };
    CString m_failedAddress;
    // The page's latest top-frame address let through, committed or not.
    CString m_pageAddress;
    int m_retries { 0 };
    orv::CCrashRule m_crashRule;
    unsigned m_networkWatch { 0 };
    std::unique_ptr<CDocHostSite> m_pSite;
    std::unique_ptr<orv::CBrowserControl> m_pBrowser;
};
