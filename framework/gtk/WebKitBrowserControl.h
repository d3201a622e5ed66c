#pragma once
// The web view of the GTK back end: a WebKitWebView (WebKitGTK 4.1) inside a
// widget of its own that the host window places. See framework/web/BrowserControl.h
// for what pages can make reach the client.
//
// Engine facts the adapter is built around:
//   - decide-policy does not say which frame navigates. The page's navigation
//     decisions are held for one round trip to the page's process; the script
//     put into every document (kPageScript) marks frame navigations on that
//     road, and a navigation found marked is reported as a frame's. Server
//     redirects count as the page's own while the page itself has a load in
//     progress. The host's own loads (Navigate) are decided at once: held for
//     the round trip, a view's load now and then never went on, under load
//     about one start in twenty, with every process idle.
//   - Links with a target reach decide-policy as a new-window action and then
//     the create signal; window.open reaches create only, and with an address
//     that is no URL it throws, so the document script forwards that text.
//   - Unknown about: addresses (the game window's close sentinel) cannot be
//     loaded; the view shows an empty document under that address instead.
//   - "about:blank" before any real page needs no engine: the WebKitWebView
//     (and its web process) is made at the first other address, related to an
//     existing view so that both share one web process.
//   - A failed load of the page shows the host's failure page (load-failed,
//     load-failed-with-tls-errors), never the engine's; the page's process
//     dying is reported (web-process-terminated) and the next load starts a
//     new one.
//   - A host's navigation that has neither committed nor failed after a few
//     seconds is asked for again, once (CLoadWatch). Under load the engine
//     can drop one silently, before or after its load-started event, with
//     all its processes idle.
//   - A view that has been shown or resized and not drawn since waits, at
//     its first draw, for the web process's picture at its new size, up to
//     half a second, and a navigation starting meanwhile makes it wait that
//     long. So a host's load asked for in that state goes to the engine
//     from that draw (or after kPictureWaitMs without one); a view made
//     for the load has no picture to wait for. That wait is the engine's
//     first picture of a view newly on show, and nothing done while the
//     view is hidden shortens it: its window realised and laid out at the
//     final size ahead (the engine told that size) measured the same. Mapped
//     off screen, a view draws ahead, but coming on screen asks for a new
//     picture while the navigation starts, and stalls it as above.
//   - The engine's answer to a host's load (its policy decision, then the
//     navigation's start) waits for the end of the frame that drew the view
//     (the window system's end of the frame: 10-20 ms under Xvfb), even for
//     a load asked for from within that frame's paint.
//   - A view's first page makes the engine build a page in the web process
//     first (tens of milliseconds). So once some view has shown a real page,
//     the views that have none yet get theirs at idle, under about:blank,
//     without a word to their hosts: the game window's first page then does
//     not pay for it while the player waits.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <webkit2/webkit2.h>

#include "framework/web/BrowserControl.h"
#include "framework/web/LoadWatch.h"

namespace orv {

class CWebKitBrowserControl : public CBrowserControl {
public:
    CWebKitBrowserControl(IBrowserEvents& events, const BrowserOptions& options);
    ~CWebKitBrowserControl() override;
    CWebKitBrowserControl(const CWebKitBrowserControl&) = delete;
    CWebKitBrowserControl& operator=(const CWebKitBrowserControl&) = delete;

    void Navigate(const CString& url, bool silent) override;
    void Refresh() override;
    CString GetLocationURL() const override;
    bool GetSilent() const override { return m_silent; }
    void ClearSiteCache(const CString& filter, std::function<void()> done) override;
    void* GetNativeWidget() override { return m_box; }
    std::unique_ptr<INativeChild> CreateNativeChild() override;
    void ShowFailurePage(const std::string& html) override;
    void SetBackgroundColor(COLORREF colour) override;

    // The engine's view; null until the first navigation that needs it.
    WebKitWebView* GetWebView() const { return m_view; }
    // Pop-up windows the views opened themselves, open right now.
    static int OpenPopups();
    // The player whose client this is (empty: none): the views made from now
    // on keep the web engine's data in that player's own folders.
    static void SetPlayer(const std::wstring& player);
    // Starts the engine's network and web processes before the first view
    // (after SetPlayer: they serve that player's data); the first view is
    // made related to the warm one and shares its web process.
    static void WarmUp();

private:
    struct Mark {
        std::string url;
        bool anyQuery;
        gint64 time;
    };
    struct Held;
    struct Ticket;

    void EnsureView();
    void PrepareView();
    static void PrepareIdleViews();
    void ApplyHostPolicy();
    // The engine loads an address of the host's own (Navigate, the watch's retry).
    void LoadHostAddress(const CString& url);
    // The view is on show and has not drawn at its present size yet.
    bool AwaitsPicture() const;
    void RunDeferredLoad();
    static gboolean OnDeferredLoadDue(gpointer);
    void CancelDeferredLoad();
    void StartSyntheticLoad(const CString& url);
    void RunSyntheticLoad(const CString& url, unsigned generation);
    void HoldNavigation(WebKitPolicyDecision* decision, const std::string& url);
    void ReleaseHeld(unsigned id);
    void DecideNavigation(WebKitPolicyDecision* decision, const std::string& url, bool mainFrame);
    bool ConsumeMark(const std::string& url);
    bool InPageHistory(const std::string& url) const;
    bool AskNewWindow(const std::string& url);

    static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
    static GtkWidget* OnCreate(WebKitWebView*, WebKitNavigationAction*, gpointer);
    static void OnLoadChanged(WebKitWebView*, WebKitLoadEvent, gpointer);
    static gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer);
    static void OnTitle(GObject*, GParamSpec*, gpointer);
    static void OnUri(GObject*, GParamSpec*, gpointer);
    static gboolean OnScriptDialog(WebKitWebView*, WebKitScriptDialog*, gpointer);
    static gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer);
    static void OnFrameNote(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer);
    static gboolean OnExternalCall(WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply*, gpointer);
    static gboolean OnDrawBlank(GtkWidget*, cairo_t*, gpointer);
    static void OnViewAllocated(GtkWidget*, GdkRectangle*, gpointer);
    static void OnViewUnmapped(GtkWidget*, gpointer);
    static gboolean OnViewDrawn(GtkWidget*, cairo_t*, gpointer);
    static gboolean OnTlsFailed(WebKitWebView*, gchar*, GTlsCertificate*, GTlsCertificateFlags, gpointer);
    static void OnWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer);
    static void OnRetryNote(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer);
    void ReportLoadFailure(const char* uri, LoadFailure reason);

    IBrowserEvents& m_events;
    IDocHostUIHandler* m_uiHandler { nullptr };
    IDocHostShowUI* m_showUI { nullptr };
    IInternetSecurityManager* m_security { nullptr };
    IDispatch* m_external { nullptr };
    std::vector<CString> m_externalMethods;

    // Cleared when the control goes; callbacks still queued in the engine check it.
    std::shared_ptr<CWebKitBrowserControl*> m_alive;
    GCancellable* m_cancellable { nullptr };
    GtkWidget* m_box { nullptr };
    WebKitUserContentManager* m_content { nullptr };
    WebKitSettings* m_settings { nullptr };
    WebKitWebView* m_view { nullptr };
    GdkRGBA m_background { 1, 1, 1, 1 };

    CString m_location;
    bool m_silent { false };
    bool m_provisional { false };
    bool m_committed { false };
    // The engine's page is being made ahead of the host's first navigation;
    // nothing of that load reaches the host.
    bool m_preparing { false };
    unsigned m_generation { 0 };
    unsigned m_nextHeld { 1 };
    std::vector<Held*> m_held;
    std::deque<Mark> m_marks;
    std::string m_askedNewWindow;
    // The host's failure page is on show (or on its way): its load raises
    // nothing, and only its own button, which knows the token, asks for a retry.
    bool m_failureShown { false };
    std::string m_failureToken;
    std::string m_failedUri;
    // The address of the host's own load not yet asked about by the engine.
    std::string m_hostLoad;
    // Whether the view has drawn since it was last shown or resized, and at which size.
    bool m_drawn { false };
    int m_allocatedWidth { 0 };
    int m_allocatedHeight { 0 };
    // A host's load waiting for the view's draw (AwaitsPicture), and the
    // timeout that bounds the wait.
    bool m_loadDeferred { false };
    CString m_deferredLoad;
    guint m_deferSource { 0 };
    // Asks the engine again for a host's navigation that did not start loading.
    CLoadWatch m_watch;
};

} // namespace orv
