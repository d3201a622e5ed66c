#include "framework/sim/SimBrowserControl.h"

#include <algorithm>

#include "framework/core/Text.h"
#include "framework/sim/Sim.h"
#include "framework/window/CWnd.h"

namespace orv {

namespace {

// The controls that exist now, without ownership: the constructor adds and the destructor removes.
std::vector<CSimBrowserControl*>& Live()
{
    static std::vector<CSimBrowserControl*> live;
    return live;
}

int g_openPopups = 0;

// A runaway page (a sink that navigates again on every completion) must not
// hang a test.
constexpr int kMaxStepsPerRun = 10000;

// Case doesn't matter, so "About:blank" matches. An address shorter than six characters is
// compared whole and fails.
bool IsAboutAddress(const CString& url)
{
    return LowerAscii(url.substr(0, 6)) == L"about:";
}

std::function<void(const CString&)>& NavigateObserver()
{
    static std::function<void(const CString&)> observer;
    return observer;
}

} // namespace

void CSimBrowserControl::SetNavigateObserver(std::function<void(const CString& url)> observer)
{
    NavigateObserver() = std::move(observer);
}

CSimBrowserControl::CSimBrowserControl(IBrowserEvents& events, const BrowserOptions& options)
    : m_events(events)
    , m_host(options.host)
    , m_watch([this](const CString& url) {
        // The watch calls this to ask for an address again. Each ask may use up one planned loss:
        // with m_toLose at 2, Navigate's ask and the first repeat are lost, and the second repeat
        // loads.
        const bool lost = m_toLose > 0;
        if (lost) --m_toLose;
        m_steps.push_back({ Step::Kind::Ask, url, m_generation, lost });
    })
{
    Live().push_back(this);
    void* p = nullptr;
    // The external object and its method names are read once, here; names the host adds later are
    // not seen by PageCallExternal.
    if (m_host && m_host->QueryInterface(IID_IDocHostUIHandler, &p) == S_OK && p) {
        IDispatch* external = nullptr;
        if (static_cast<IDocHostUIHandler*>(p)->GetExternal(&external) == S_OK && external) {
            m_external = external;
            m_externalMethods = external->GetMemberNames();
        }
    }
}

CSimBrowserControl::~CSimBrowserControl()
{
    auto& live = Live();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    // The pop-up count is shared, so it is cleared when the last control goes and doesn't carry
    // over to the next test.
    if (live.empty()) g_openPopups = 0;
}

std::vector<CSimBrowserControl*> CSimBrowserControl::Instances()
{
    return Live();
}

CSimBrowserControl* CSimBrowserControl::From(CBrowserControl* control)
{
    return dynamic_cast<CSimBrowserControl*>(control);
}

std::unique_ptr<INativeChild> CSimBrowserControl::CreateNativeChild()
{
    class Child : public INativeChild {
    public:
        explicit Child(std::shared_ptr<Placement> placement) : m_placement(std::move(placement)) {}
        void Place(INativeWindow* topLevel, const RECT& rect, bool visible) override
        {
            // As a toolkit does, a widget hidden or moved to another window
            // loses the focus it had in its top-level.
            const bool keeps = visible && m_placement->visible && topLevel == m_placement->topLevel;
            *m_placement = { topLevel, rect, visible, m_placement->places + 1,
                             keeps ? m_placement->focusedAt : 0 };
        }
        void TakeFocus() override
        {
            static std::uint64_t serial = 0;
            if (m_placement->topLevel) m_placement->focusedAt = ++serial;
        }

    private:
        std::shared_ptr<Placement> m_placement;
    };
    return std::make_unique<Child>(m_placement);
}

bool CSimBrowserControl::HasKeys() const
{
    const Placement& mine = *m_placement;
    if (!mine.visible || !mine.topLevel || !mine.focusedAt) return false;
    CWnd* active = CWnd::FromHandle(sim::ActiveWindow());
    if (!active || active->GetNativeWindow() != mine.topLevel) return false;
    for (const CSimBrowserControl* other : Live())
        if (other != this && other->m_placement->topLevel == mine.topLevel && other->m_placement->visible &&
            other->m_placement->focusedAt > mine.focusedAt)
            return false;
    return true;
}

int CSimBrowserControl::OpenPopups()
{
    return g_openPopups;
}

void CSimBrowserControl::CreateEngine()
{
    // Runs once per control, at the first address that isn't an about: one. The host's settings
    // are read at that moment, so later changes to them have no effect.
    if (m_engineCreated) return;
    m_engineCreated = true;
    if (!m_host) return;
    void* p = nullptr;
    if (m_host->QueryInterface(IID_IDocHostUIHandler, &p) == S_OK && p) {
        DOCHOSTUIINFO info;
        info.cbSize = DOCHOSTUIINFO_SIZE;
        if (static_cast<IDocHostUIHandler*>(p)->GetHostInfo(&info) == S_OK)
            m_scrollBarsHidden = (info.dwFlags & DOCHOSTUIFLAG_SCROLL_NO) != 0;
    }
    p = nullptr;
    if (m_host->QueryInterface(IID_IInternetSecurityManager, &p) == S_OK && p) {
        // Starts as allowed, so a host that returns S_OK without writing a policy leaves scripts
        // on. They go off only for S_OK together with some other policy.
        DWORD policy = URLPOLICY_ALLOW;
        const HRESULT hr = static_cast<IInternetSecurityManager*>(p)->ProcessUrlAction(
            {}, URLACTION_SCRIPT_RUN, reinterpret_cast<BYTE*>(&policy), sizeof policy, nullptr, 0, 0, 0);
        m_scriptsEnabled = hr != S_OK || policy == URLPOLICY_ALLOW;
    }
}

void CSimBrowserControl::Navigate(const CString& url, bool silent)
{
    if (m_navigateHook) m_navigateHook(url);
    m_failurePage.clear();
    m_silent = silent;
    m_requested.push_back(url);
    if (NavigateObserver()) NavigateObserver()(url);
    if (IsAboutAddress(url)) {
        m_watch.Settled();
    } else {
        CreateEngine();
        m_watch.Asked(url);
    }
    const bool lost = m_toLose > 0 && !IsAboutAddress(url);
    if (lost) --m_toLose;
    m_steps.push_back({ Step::Kind::Ask, url, m_generation, lost });
}

void CSimBrowserControl::Refresh()
{
    ++m_refreshCount;
    m_failurePage.clear();
    // Reloads the committed address, not one still on its way. Before the first commit there is
    // nothing to reload and just the count rises.
    if (!m_location.empty()) m_steps.push_back({ Step::Kind::Ask, m_location, m_generation });
}

void CSimBrowserControl::ClearSiteCache(const CString& filter, std::function<void()> done)
{
    const auto it = std::find_if(m_cachedSites.begin(), m_cachedSites.end(),
                                 [&](const CString& site) { return CacheFilterNamesSite(site, filter); });
    // Removes the first matching site only. The callback runs before this method returns, whether
    // or not a site matched.
    if (it != m_cachedSites.end()) m_cachedSites.erase(it);
    if (done) done();
}

void CSimBrowserControl::StartLoad(const CString& url)
{
    // The new number voids steps of earlier loads. If A and B are both asked for before the queue
    // runs, both Asks come first, then A's Commit and Finish are skipped because B's load has
    // raised the generation.
    ++m_generation;
    m_loading = true;
    m_steps.push_back({ Step::Kind::Commit, url, m_generation });
    m_steps.push_back({ Step::Kind::Finish, url, m_generation });
}

void CSimBrowserControl::Commit(const CString& url)
{
    if (!m_unreachable.empty() && url.find(m_unreachable) != CString::npos) {
        // A failed load commits nothing and finishes no document.
        ++m_generation;
        // The raised generation makes RunPending skip the Finish still queued for this load.
        // Location and history keep the previous page.
        m_loading = false;
        m_watch.Settled();
        m_events.OnLoadFailed(url, m_unreachableReason);
        return;
    }
    // Settled before the sink is told, so a navigation started from inside OnNavigateComplete
    // doesn't have its own watch ended here.
    m_watch.Settled();
    m_location = url;
    m_history.push_back(url);
    m_events.OnNavigateComplete(url);
    const auto it = m_titles.find(url);
    const CString title = it == m_titles.end() ? CString() : it->second;
    // A page without a set title counts as having an empty one, so going there from a titled page
    // reports a change; two pages with equal titles report none.
    if (title != m_title) {
        m_title = title;
        m_events.OnTitleChange(title);
    }
}

void CSimBrowserControl::Finish(const CString& url)
{
    // Leaves m_loading set, as for a page that was committed but keeps loading.
    if (!m_neverFinishes.empty() && url.find(m_neverFinishes) != CString::npos) return;
    m_loading = false;
    m_events.OnDocumentComplete(url);
}

int CSimBrowserControl::RunPending()
{
    int ran = 0;
    while (!m_steps.empty() && ran < kMaxStepsPerRun) {
        // Copied before the pop, since the step must outlive its place in the queue while sinks
        // add steps or clear it.
        const Step step = m_steps.front();
        m_steps.pop_front();
        ++ran;
        if (step.kind == Step::Kind::Ask) {
            bool cancel = false;
            m_events.OnBeforeNavigate(step.url, true, cancel);
            if (cancel) {
                // A refused navigation leaves the current load alone: the generation stays, so
                // steps already queued for it still run.
                m_watch.Settled();
            } else if (step.lost) {
                // The watch is not settled here, so it can still ask again for the lost address.
                ++m_generation; // what was loading stops; nothing comes instead
                m_loading = true;
            } else {
                StartLoad(step.url);
            }
            continue;
        }
        // Applies to Commit and Finish; Ask steps have been dealt with above whatever their
        // generation.
        if (step.generation != m_generation) continue; // superseded by a later navigation
        if (step.kind == Step::Kind::Commit)
            Commit(step.url);
        else
            Finish(step.url);
    }
    return ran;
}

int CSimBrowserControl::RunAllPending()
{
    int total = 0;
    // Goes round again until a full round runs nothing, because one view's sink may queue steps in
    // a view already visited.
    for (int round = 0; round < kMaxStepsPerRun; ++round) {
        int ran = 0;
        for (CSimBrowserControl* control : Instances()) {
            // A sink may have deleted a view while another ran.
            const auto& live = Live();
            // Instances() returned a copy, which may hold pointers to controls deleted meanwhile;
            // the live list is searched before the pointer is used.
            if (std::find(live.begin(), live.end(), control) != live.end()) ran += control->RunPending();
        }
        if (ran == 0) break;
        total += ran;
    }
    return total;
}

bool CSimBrowserControl::PageClickLink(const CString& url, const CString& target)
{
    const CString t = LowerAscii(target);
    // Targets that stay in this view load here, in any letter case; a named frame or "_blank" goes
    // the way of a new window. The sink is asked at once, but the load itself waits for
    // RunPending.
    if (!(t.empty() || t == L"_self" || t == L"_top" || t == L"_parent")) return AskNewWindow(url);
    bool cancel = false;
    m_events.OnBeforeNavigate(url, true, cancel);
    if (cancel) return false;
    StartLoad(url);
    return true;
}

bool CSimBrowserControl::AskNewWindow(const CString& url)
{
    bool cancel = false;
    m_events.OnNewWindow(url, cancel);
    // The limit covers the open pop-ups of all controls together. The sink is asked even when the
    // limit is reached. ClosePopup lowers the shared count, while m_popupsOpened keeps this
    // control's total.
    if (cancel || g_openPopups >= kMaxBrowserPopups) return false;
    ++g_openPopups;
    ++m_popupsOpened;
    return true;
}

bool CSimBrowserControl::PageOpenWindow(const CString& url)
{
    return AskNewWindow(url);
}

void CSimBrowserControl::ClosePopup()
{
    if (g_openPopups > 0) --g_openPopups;
}

bool CSimBrowserControl::FrameNavigate(const CString& url)
{
    bool cancel = false;
    // The false argument marks a navigation outside the main frame. It is only asked about:
    // nothing is queued and m_location stays.
    m_events.OnBeforeNavigate(url, false, cancel);
    return !cancel;
}

ExternalValue CSimBrowserControl::PageCallExternal(const CString& method, std::vector<ExternalValue> args)
{
    // The names are filled in together with m_external, so a listed method means there is an
    // object to invoke.
    if (std::find(m_externalMethods.begin(), m_externalMethods.end(), method) == m_externalMethods.end())
        return ExternalValue::Undefined();
    // Surplus arguments are cut off at the end and the call still goes through.
    if (args.size() > std::size_t(kMaxExternalArguments)) args.resize(kMaxExternalArguments);
    return m_external->Invoke(method, args);
}

bool CSimBrowserControl::PageAlert(const CString& text)
{
    void* p = nullptr;
    // True means the engine would show its own box: there is no host, it has no such interface, or
    // it didn't answer S_OK.
    if (!m_host || m_host->QueryInterface(IID_IDocHostShowUI, &p) != S_OK || !p) return true;
    LRESULT result = 0;
    return static_cast<IDocHostShowUI*>(p)->ShowMessage(nullptr, text, {}, MB_OK, {}, 0, &result) != S_OK;
}

bool CSimBrowserControl::PageRightClick()
{
    void* p = nullptr;
    if (!m_host || m_host->QueryInterface(IID_IDocHostUIHandler, &p) != S_OK || !p) return true;
    const POINT pt;
    return static_cast<IDocHostUIHandler*>(p)->ShowContextMenu(CONTEXT_MENU_DEFAULT, &pt, nullptr, nullptr) != S_OK;
}

void CSimBrowserControl::ShowFailurePage(const std::string& html)
{
    // Replaces whatever is on the way, as the engine's load of it does.
    ++m_generation;
    m_loading = false;
    m_failurePage = html;
    ++m_failurePagesShown;
}

bool CSimBrowserControl::PressRetry()
{
    // The failure page stays after a retry; Navigate or Refresh takes it away.
    if (m_failurePage.empty()) return false;
    m_events.OnRetryRequested();
    return true;
}

void CSimBrowserControl::KillWebProcess()
{
    // The queue is emptied before the sink is told, so a navigation it starts in response is kept.
    m_steps.clear();
    m_loading = false;
    m_events.OnWebProcessGone();
}

void CSimBrowserControl::SetPageTitle(const CString& url, const CString& title)
{
    m_titles[url] = title;
}

} // namespace orv
