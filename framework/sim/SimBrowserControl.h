#pragma once
// Headless web view. It has no engine: the test plays the page (link clicks,
// window.open, frame navigations, window.external calls, alerts) and the
// loading (RunPending), and the view raises the events the GTK view raises
// for the same page, in the same order, with the same rules (frames, new
// windows, the pop-up limit, the engine made at the first real navigation).
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "framework/web/BrowserControl.h"
#include "framework/web/LoadWatch.h"

namespace orv {

class CSimBrowserControl : public CBrowserControl {
public:
    CSimBrowserControl(IBrowserEvents& events, const BrowserOptions& options);
    ~CSimBrowserControl() override;
    CSimBrowserControl(const CSimBrowserControl&) = delete;
    CSimBrowserControl& operator=(const CSimBrowserControl&) = delete;

    void Navigate(const CString& url, bool silent) override;
    void Refresh() override;
    CString GetLocationURL() const override { return m_location; }
    bool GetSilent() const override { return m_silent; }
    void ClearSiteCache(const CString& filter, std::function<void()> done) override;
    void* GetNativeWidget() override { return nullptr; }
    std::unique_ptr<INativeChild> CreateNativeChild() override;
    void ShowFailurePage(const std::string& html) override;

    // The live headless views, oldest first; null when control is another kind.
    static std::vector<CSimBrowserControl*> Instances();
    static CSimBrowserControl* From(CBrowserControl* control);
    // Tests: hears every Navigate as it is asked for (empty: nobody).
    static void SetNavigateObserver(std::function<void(const CString& url)> observer);

    // --- The page's actions. Each raises its events at once. ---
    // A link click: target "", "_self", "_top" or "_parent" navigates the page;
    // "_blank" or a name asks for a new window. Returns whether the page's
    // navigation or the new window went ahead.
    bool PageClickLink(const CString& url, const CString& target = {});
    // window.open(url): a new-window request. Returns whether a pop-up opened
    // (or would have: an address that is no URL opens nothing either way).
    bool PageOpenWindow(const CString& url);
    // A frame of the page navigates (link, script or a new frame).
    bool FrameNavigate(const CString& url);
    // window.external.<method>(args...). A method the host's scripting object
    // does not offer is no function in the page: nothing reaches the client.
    ExternalValue PageCallExternal(const CString& method, std::vector<ExternalValue> args);
    // alert(text): true when the engine shows its own box.
    bool PageAlert(const CString& text);
    // A right click: true when the engine shows its own menu.
    bool PageRightClick();
    // A pop-up the view opened closes itself.
    void ClosePopup();
    // The retry button of the failure page: true when a failure page was
    // showing (only then does the click reach the host).
    bool PressRetry();
    // The process that runs the page dies: its queued steps are lost.
    void KillWebProcess();

    // --- The pages' content. ---
    void SetPageTitle(const CString& url, const CString& title);
    // A page whose address contains this text commits but never finishes.
    void SetNeverFinishes(const CString& fragment) { m_neverFinishes = fragment; }
    // Loads of addresses containing this text fail for this reason (an
    // empty fragment: none fail).
    void SetUnreachable(const CString& fragment, LoadFailure reason = LoadFailure::NoAnswer)
    {
        m_unreachable = fragment;
        m_unreachableReason = reason;
    }
    // The engine drops the next count requests of the host (navigations and
    // their repeats) once their load has started, as the GTK engine does now
    // and then under load: asked about, started, then nothing, ever.
    void LoseNextNavigations(int count) { m_toLose = count; }
    // Called at each Navigate, before the view does anything with it: a
    // test sees what the host had done by the time it asked.
    void SetNavigateHook(std::function<void(const CString& url)> hook) { m_navigateHook = std::move(hook); }
    // A site the engine holds cache data for.
    void AddCachedSite(const CString& site) { m_cachedSites.push_back(site); }

    // --- Loading. ---
    // Runs this view's queued navigation steps; returns how many ran.
    int RunPending();
    // Runs every view's steps until none is left; returns how many ran.
    static int RunAllPending();

    // --- What reached the view. ---
    const std::vector<CString>& Requested() const { return m_requested; } // Navigate's addresses
    const std::vector<CString>& History() const { return m_history; }    // committed addresses
    const std::vector<CString>& CachedSites() const { return m_cachedSites; }
    const std::vector<CString>& ExternalMethods() const { return m_externalMethods; }
    const CString& Title() const { return m_title; }
    int RefreshCount() const { return m_refreshCount; }
    int PopupsOpened() const { return m_popupsOpened; }
    static int OpenPopups();
    bool EngineCreated() const { return m_engineCreated; }
    bool ScrollBarsHidden() const { return m_scrollBarsHidden; }
    bool ScriptsEnabled() const { return m_scriptsEnabled; }
    bool Loading() const { return m_loading; }
    // The failure page on show; empty when the view shows a page of its own.
    const std::string& FailurePage() const { return m_failurePage; }
    int FailurePagesShown() const { return m_failurePagesShown; }
    // Where the host window last placed the page.
    struct Placement {
        INativeWindow* topLevel { nullptr };
        RECT rect;
        bool visible { false };
        int places { 0 };
        std::uint64_t focusedAt { 0 }; // when it last took the focus in that top-level; 0: it has none there
    };
    const Placement& GetPlacement() const { return *m_placement; }
    // The page gets the keys typed now: its top-level is the active window and
    // it took the focus there last, without being hidden or moved since.
    bool HasKeys() const;

private:
    struct Step {
        enum class Kind { Ask, Commit, Finish } kind;
        CString url;
        unsigned generation;
        bool lost { false }; // its load starts and never goes on
    };

    void CreateEngine();
    bool AskNewWindow(const CString& url);
    void StartLoad(const CString& url);
    void Commit(const CString& url);
    void Finish(const CString& url);

    IBrowserEvents& m_events;
    IUnknown* m_host { nullptr };
    IDispatch* m_external { nullptr };
    std::vector<CString> m_externalMethods;
    CString m_location;
    CString m_title;
    bool m_silent { false };
    bool m_engineCreated { false };
    bool m_scrollBarsHidden { false };
    bool m_scriptsEnabled { true };
    bool m_loading { false };
    unsigned m_generation { 0 };
    std::deque<Step> m_steps;
    std::map<CString, CString> m_titles;
    CString m_neverFinishes;
    CString m_unreachable;
    LoadFailure m_unreachableReason { LoadFailure::NoAnswer };
    std::string m_failurePage;
    int m_failurePagesShown { 0 };
    std::vector<CString> m_requested;
    std::vector<CString> m_history;
    std::vector<CString> m_cachedSites;
    std::shared_ptr<Placement> m_placement { std::make_shared<Placement>() };
    int m_toLose { 0 };
    std::function<void(const CString&)> m_navigateHook;
    CLoadWatch m_watch;
    int m_refreshCount { 0 };
    int m_popupsOpened { 0 };
};

} // namespace orv
