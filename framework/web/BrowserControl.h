#pragma once
// The embedded web view: commands go down (Navigate, Refresh, the current
// address), events come up to one sink on the user-interface thread.
//
// Events, in the order the engine raises them for one navigation of the page:
//   OnBeforeNavigate   (may cancel; raised for the page and for its frames)
//   OnNavigateComplete (the page's new address is committed)
//   OnTitleChange      (when the new document's title differs)
//   OnDocumentComplete (the page and everything it loads have finished)
// They arrive from the event loop after Navigate has returned, never during it.
// New windows (links with a target, form targets, window.open) are offered to
// OnNewWindow first; when the sink does not cancel, the view opens a plain
// pop-up browser window of its own (at most kMaxBrowserPopups at a time).
//
// What a page can make reach the client. The engine parses addresses with
// the WHATWG URL rules, under which a client command such as
// "app://minimize|" is no valid URL. Pages must use:
//   - a link:            <a href="app://minimize|">, also with target="_blank"
//   - a form:            <form action="app://exitgame|"> (submit or form.submit())
//   - window.open(...):  forwarded to OnNewWindow with the raw text
// Script assignments (location.href = "app://...", location.assign/replace)
// throw "SyntaxError: Invalid URL" in the page and never leave it. Game
// addresses (http/https) reach the client in every form, scripted ones included.
//
// Frames. OnBeforeNavigate says whether a navigation is the page's own
// (mainFrame) or one of its frames'. The engine does not tell; the view marks
// frame navigations from a script it puts into every document: a frame's own
// navigations from its navigate event (script location, assign, replace,
// <meta http-equiv="refresh">, links and forms, at any depth and
// from any origin), links and forms whose target names a frame, window.open
// into a named frame, frames added to a document and frame addresses set by
// script (src). Frame navigations it cannot see are reported as the page's
// own: a frame's location set by a script of another origin than the
// frame's document, and a frame's server redirects while the page itself is
// loading.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/web/DocHost.h"
#include "framework/Platform.h"
#include "framework/core/Types.h"

namespace orv {

// At most this many pop-up windows that the view opened itself are open at a time;
// further requests open nothing.
constexpr int kMaxBrowserPopups = 4;
// window.external calls carry at most this many arguments; the rest are dropped.
constexpr int kMaxExternalArguments = 8;

// Why the page's own load failed, in the terms a player understands.
enum class LoadFailure {
    NoNetwork,   // no route to the internet, the name cannot be looked up
    NoAnswer,    // the server refuses the connection or does not answer in time
    BadAddress,  // the address cannot be loaded (scheme, malformed, no such host part)
    Certificate, // the site's certificate is not trusted
    Crashed,     // the page's process died again soon after a reload
    Other,
};

class IBrowserEvents {
public:
    virtual ~IBrowserEvents() = default;
    virtual void OnBeforeNavigate(const CString& url, bool mainFrame, bool& cancel) = 0;
    virtual void OnNewWindow(const CString& url, bool& cancel) = 0;
    virtual void OnNavigateComplete(const CString& url) = 0;
    virtual void OnDocumentComplete(const CString& url) = 0;
    virtual void OnTitleChange(const CString& title) = 0;
    // The page's own load failed (frames' failures are not reported). The
    // engine shows nothing of its own: the sink shows a page with
    // ShowFailurePage, or the view stays as it was.
    virtual void OnLoadFailed(const CString& url, LoadFailure reason) { (void)url, (void)reason; }
    // The process that ran the page died; the view shows its last picture
    // and answers nothing until the next Navigate or Refresh.
    virtual void OnWebProcessGone() {}
    // The player pressed the retry button of the page ShowFailurePage showed.
    virtual void OnRetryRequested() {}
};

struct BrowserOptions {
    // The view's host policy (QueryInterface for IDocHostUIHandler,
    // IDocHostShowUI, IInternetSecurityManager); may be null. The engine asks:
    //   GetExternal          at creation: the page's window.external offers
    //                        the object's methods and hands calls to Invoke
    //   GetHostInfo          at creation: DOCHOSTUIFLAG_SCROLL_NO hides the
    //                        page's scroll bars (the engine draws no 3-D border)
    //   ProcessUrlAction     at creation, URLACTION_SCRIPT_RUN: scripts run
    //                        unless the answer is a policy other than allow
    //   ShowContextMenu      on a right click: S_FALSE keeps the engine's menu
    //   ShowMessage          on alert() and confirm(): S_FALSE keeps the engine's box
    // The host must outlive the control.
    IUnknown* host { nullptr };
};

class CBrowserControl {
public:
    virtual ~CBrowserControl() = default;

    // Starts loading the address in the page. silent: no dialog boxes of the
    // engine's own (the engine raises none for script errors either way).
    virtual void Navigate(const CString& url, bool silent) = 0;
    // Reloads the current page.
    virtual void Refresh() = 0;
    // The page's current (committed) address.
    virtual CString GetLocationURL() const = 0;
    virtual bool GetSilent() const = 0;
    // The engine keeps its cache per site, not per address: removes the disk
    // and memory cache of the first site the filter names (see
    // CacheFilterNamesSite), then calls done on the user-interface thread
    // (never once the control is gone). An empty filter removes nothing.
    // done may be empty.
    virtual void ClearSiteCache(const CString& filter, std::function<void()> done) = 0;
    // The back end's widget (a GtkWidget* in the GTK back end; null in the
    // headless one). It exists from creation on; the engine's page inside it
    // is made at the first navigation that needs one.
    virtual void* GetNativeWidget() = 0;
    // What keeps that widget at its window's place (CWnd::SetNativeChild).
    // It may outlive the control; it then places nothing.
    virtual std::unique_ptr<INativeChild> CreateNativeChild() = 0;
    // Shows the host's page for a load that failed (or a page that died) in
    // place of anything of the engine's. Its element with id "retry" raises
    // OnRetryRequested when clicked; nothing else of the page reaches the
    // host (no navigation, title or completion events), and no other page
    // can raise OnRetryRequested. The next Navigate or Refresh replaces it.
    virtual void ShowFailurePage(const std::string& html) = 0;
    // What the view shows where the page has not drawn (yet): under a page
    // without a background of its own, and in a part just grown.
    virtual void SetBackgroundColor(COLORREF) {}
};

// Made by the back end linked into the program (IPlatform::CreateBrowserControl).
// events must outlive the control.
std::unique_ptr<CBrowserControl> CreateBrowserControl(IBrowserEvents& events, const BrowserOptions& options);

// Whether a cache filter names a site of the engine's data manager (its name is
// a registrable domain such as "example.com", or a bare host). A filter with
// "://" names the site of its host (the host itself or a sub-domain); any other
// filter names every site whose name contains it (case-sensitive).
bool CacheFilterNamesSite(const CString& siteName, const CString& filter);

} // namespace orv
