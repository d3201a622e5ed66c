#include "browser/CIEView.h"

#include "framework/Platform.h"
#include "framework/core/Text.h"

namespace {

// The views' part of the program's message table (the main frame holds the table).
constexpr UINT WM_TITLE_CHANGED = WM_USER + 105; // sent to the view's parent; lParam: the title
constexpr UINT WM_GS_NAME = WM_USER + 106;       // sent to the game window; lParam: the text
constexpr UINT WM_NEW_MSG = WM_USER + 107;       // sent to the game window
constexpr UINT WM_GAME_CLOSED = WM_USER + 108;   // posted to the main frame

constexpr const wchar_t* kMinimizeCommand = L"app://minimize|";
constexpr const wchar_t* kExitCommand = L"app://exitgame|";
constexpr const wchar_t* kLoadCommand = L"app://loadgame";

bool Contains(const CString& text, const CString& part)
{
    return text.find(part) != CString::npos;
}

bool BeginsWith(const CString& text, const CString& part)
{
    return text.compare(0, part.size(), part) == 0;
}

} // namespace

CIEView::CIEView()
    : m_dwHostFlags(DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO | DOCHOSTUIFLAG_THEME)
{
}

CIEView::~CIEView()
{
    // While this is still a CIEView, so that OnDestroy lets go of the browser.
    if (m_hWnd) DestroyWindow();
    SetNativeChild(nullptr);
    m_pBrowser.reset();
    m_pSite.reset();
}

BOOL CIEView::PreCreateWindow(CREATESTRUCT& cs)
{
    cs.style |= WS_CLIPSIBLINGS;
    return CWnd::PreCreateWindow(cs);
}

std::unique_ptr<CDocHostSite> CIEView::CreateControlSite()
{
    return std::make_unique<CDocHostSite>(this);
}

int CIEView::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
    m_pSite = CreateControlSite();
    orv::BrowserOptions options;
    options.host = m_pSite.get();
    m_pBrowser = orv::CreateBrowserControl(m_events, options);
    // The browser's widget covers the view's whole client area.
    if (m_pBrowser) SetNativeChild(m_pBrowser->CreateNativeChild());
    m_networkWatch = orv::Platform().WatchNetwork([this](bool available) {
        if (available && m_failed) Retry();
    });
    return 0;
}

void CIEView::OnDestroy()
{
    if (m_networkWatch) orv::Platform().UnwatchNetwork(m_networkWatch);
    m_networkWatch = 0;
    KillTimer(kRetryTimer);
    SetNativeChild(nullptr);
    m_pBrowser.reset();
    m_pSite.reset();
    CWnd::OnDestroy();
}

void CIEView::Navigate(const CString& address)
{
    // The host's own navigation replaces a failure page and its retries.
    if (m_failed) {
        m_failed = false;
        KillTimer(kRetryTimer);
    }
    m_pageAddress = address;
    if (m_pBrowser) m_pBrowser->Navigate(address, true);
}

void CIEView::Refresh()
{
    if (m_failed)
        Retry();
    else if (m_pBrowser)
        m_pBrowser->Refresh();
}

CString CIEView::GetLocationURL() const
{
    return m_pBrowser ? m_pBrowser->GetLocationURL() : CString();
}

void CIEView::ClearSiteCache(const CString& filter, std::function<void()> done)
{
    if (m_pBrowser)
        m_pBrowser->ClearSiteCache(filter, std::move(done));
    else if (done)
        done();
}

HRESULT CIEView::OnGetHostInfo(DOCHOSTUIINFO* pInfo)
{
    if (!pInfo) return E_POINTER;
    pInfo->cbSize = DOCHOSTUIINFO_SIZE;
    pInfo->dwFlags = m_dwHostFlags;
    pInfo->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
    return S_OK;
}

HRESULT CIEView::OnGetExternal(IDispatch** ppDispatch)
{
    if (!ppDispatch) return E_POINTER;
    *ppDispatch = this;
    return S_OK;
}

BOOL CIEView::IsInGameWindow() const
{
    IMainFrameLink* frame = orv::GetIEViewLinks().mainFrame;
    CWnd* parent = GetParent();
    if (!frame || !parent) return FALSE;
    HWND game = frame->GetGameWindowHwnd();
    if (!game) game = frame->GetClosingGameWindowHwnd();
    return game && parent->GetSafeHwnd() == game;
}

HWND CIEView::GameWindowForMessages() const
{
    IMainFrameLink* frame = orv::GetIEViewLinks().mainFrame;
    if (!frame) return nullptr;
    HWND game = frame->GetGameWindowHwnd();
    return game ? game : frame->GetClosingGameWindowHwnd();
}

CIEView::PageContext CIEView::CurrentContext() const
{
    const orv::IEViewLinks& links = orv::GetIEViewLinks();
    PageContext context;
    if (links.config) {
        context.gameCheck = links.config->GetGameCheck();
        context.loginCheck = links.config->GetLoginCheck();
    }
    context.hasLoginWindow = links.mainFrame && links.mainFrame->GetLoginWindow();
    context.inGameWindow = IsInGameWindow();
    return context;
}

void CIEView::BeforeNavigate2(const CString& url, bool mainFrame, bool& cancel)
{
    // Without the main frame there is no client to act for: a plain browser.
    IMainFrameLink* frame = orv::GetIEViewLinks().mainFrame;
    if (!frame || !mainFrame) return;
    const PageDecision decision = DecideBeforeNavigate(url, mainFrame, CurrentContext());
    switch (decision.action) {
    case PageAction::MinimizeLogin:
        frame->GetLoginWindow()->HideSkinWindow();
        break;
    case PageAction::ExitGame:
        frame->GetLoginWindow()->ConfirmExit();
        break;
    case PageAction::OpenGame:
        frame->OpenGameWindow(decision.address);
        break;
    case PageAction::ShowChooseImage:
        frame->GetLoginWindow()->ShowChooseImage();
        break;
    case PageAction::None:
        break;
    }
    cancel = decision.cancel;
}

void CIEView::OnNewWindow3(const CString& url, bool& cancel)
{
    IMainFrameLink* frame = orv::GetIEViewLinks().mainFrame;
    if (!frame) return;
    const PageDecision decision = DecideNewWindow(url, CurrentContext());
    if (decision.action == PageAction::OpenGame) frame->OpenGameWindow(decision.address);
    if (decision.cancel) cancel = true;
}

void CIEView::OnNavigateComplete2(const CString&)
{
    ForgetFailure();
    m_pageAddress = GetLocationURL();
    // The page's own address decides, whichever frame the event is for.
    IMainFrameLink* frame = orv::GetIEViewLinks().mainFrame;
    if (frame && IsSentinelLocation(GetLocationURL()) && IsInGameWindow()) frame->OnGameClosed();
}

void CIEView::DocumentComplete(const CString& url)
{
    // Posted: the frame deletes this view's window only after the engine's event has returned.
    IMainFrameLink* frame = orv::GetIEViewLinks().mainFrame;
    if (frame && IsSentinelDocument(url) && IsInGameWindow()) ::PostMessage(frame->GetFrameHwnd(), WM_GAME_CLOSED, 0, 0);
}

void CIEView::OnTitleChange(const CString& title)
{
    if (CWnd* parent = GetParent()) ::SendMessage(parent->GetSafeHwnd(), WM_TITLE_CHANGED, 0, reinterpret_cast<LPARAM>(title.c_str()));
}

// --- Failures ---

void CIEView::OnLoadFailed(const CString& url, orv::LoadFailure reason)
{
    // The desktop knows better than the engine whether there is a network.
    if (!orv::Platform().NetworkAvailable()) reason = orv::LoadFailure::NoNetwork;
    ShowFailure(reason, url.empty() ? m_pageAddress : url);
}

void CIEView::OnWebProcessGone()
{
    if (m_failed) {
        // The failure page went with the process.
        ShowFailure(m_failureReason, m_failedAddress);
        return;
    }
    const CString address = m_pageAddress.empty() ? GetLocationURL() : m_pageAddress;
    // A blank view or the game window's close sentinel has nothing to recover.
    if (!IsWebAddress(address)) return;
    if (m_crashRule.ReloadAfterDeath(orv::Platform().NowMs()))
        Reload(address);
    else
        ShowFailure(orv::LoadFailure::Crashed, address);
}

void CIEView::OnRetryRequested()
{
    if (m_failed) Retry();
}

void CIEView::ShowFailure(orv::LoadFailure reason, const CString& address)
{
    m_failed = true;
    m_failureReason = reason;
    m_failedAddress = address;
    if (m_pBrowser) m_pBrowser->ShowFailurePage(orv::FailurePageHtml(reason, m_failureColors));
    SetTimer(kRetryTimer, orv::RetryDelayMs(m_retries));
}

void CIEView::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kRetryTimer) {
        CWnd::OnTimer(nIDEvent);
        return;
    }
    KillTimer(kRetryTimer);
    if (!m_failed) return;
    ++m_retries;
    Retry();
}

void CIEView::Retry()
{
    KillTimer(kRetryTimer);
    // Stays on show until the new load commits, or fails and shows it again.
    m_failed = false;
    Reload(m_failedAddress);
}

void CIEView::Reload(const CString& address)
{
    if (m_reload)
        m_reload(address);
    else if (!address.empty())
        Navigate(address);
}

void CIEView::ForgetFailure()
{
    m_failed = false;
    m_retries = 0;
    KillTimer(kRetryTimer);
}

void CIEView::OnInvokeClient(const CString&, const orv::ExternalValue&)
{
}

std::vector<CString> CIEView::GetMemberNames() const
{
    return { L"Invoke_Client", L"getNewMsg", L"getGsName" };
}

orv::ExternalValue CIEView::Invoke(const CString& member, const std::vector<orv::ExternalValue>& args)
{
    using Kind = orv::ExternalValue::Kind;
    // A parameter the page left out, or passed as something that is no text, makes the call fail.
    auto text = [&](std::size_t i) { return i < args.size() ? args[i].AsText() : std::nullopt; };
    if (member == L"Invoke_Client") {
        const auto command = text(0);
        const bool callback = args.size() > 1 && (args[1].kind == Kind::Function || args[1].kind == Kind::Object);
        if (command && callback) OnInvokeClient(*command, args[1]);
    } else if (member == L"getNewMsg") {
        // Its text parameter means nothing to the client.
        if (HWND game = GameWindowForMessages()) ::SendMessage(game, WM_NEW_MSG, 0, 0);
    } else if (member == L"getGsName") {
        const auto name = text(0);
        HWND game = GameWindowForMessages();
        if (name && game) ::SendMessage(game, WM_GS_NAME, 0, reinterpret_cast<LPARAM>(name->c_str()));
    }
    return orv::ExternalValue::Undefined();
}

// --- The page-command decisions ---

bool CIEView::IsWebAddress(const CString& url)
{
    // The engine skips leading blanks and control characters of an address.
    std::size_t start = 0;
    while (start < url.size() && url[start] <= L' ') ++start;
    const CString scheme = orv::LowerAscii(url.substr(start, 8));
    return BeginsWith(scheme, L"http://") || BeginsWith(scheme, L"https://");
}

CIEView::PageDecision CIEView::DecideBeforeNavigate(const CString& url, bool mainFrame, const PageContext& context)
{
    // A frame's navigations are the frame's business.
    if (!mainFrame) return {};

    const CString lower = orv::LowerAscii(url);
    CString game = url;

    if (Contains(lower, kMinimizeCommand) && context.hasLoginWindow) return { PageAction::MinimizeLogin, {}, true };
    if (Contains(lower, kExitCommand) && context.hasLoginWindow) return { PageAction::ExitGame, {}, true };
    if (Contains(lower, kLoadCommand)) {
        const auto bar = url.find(L'|');
        if (bar != CString::npos) game = url.substr(bar + 1);
    }
    if (Contains(lower, context.gameCheck)) {
        // In the game window the game page simply loads.
        if (context.inGameWindow) return {};
        // Only a web page may become the game: a script, file or data address
        // handed over by a page opens nothing and loads nowhere.
        if (!IsWebAddress(game)) return { PageAction::None, {}, true };
        return { PageAction::OpenGame, game, true };
    }
    if (!context.loginCheck.empty()) {
        const auto at = lower.find(context.loginCheck);
        if (at != CString::npos && at > 0 && context.hasLoginWindow) return { PageAction::ShowChooseImage, {}, false };
    }
    return {};
}

CIEView::PageDecision CIEView::DecideNewWindow(const CString& url, const PageContext& context)
{
    const CString lower = orv::LowerAscii(url);
    if (!Contains(lower, context.gameCheck) || context.inGameWindow) return {};
    if (!IsWebAddress(url)) return { PageAction::None, {}, true };
    return { PageAction::OpenGame, url, true };
}

bool CIEView::IsSentinelLocation(const CString& locationUrl)
{
    return BeginsWith(locationUrl, kCloseSentinel);
}

bool CIEView::IsSentinelDocument(const CString& eventUrl)
{
    return BeginsWith(orv::LowerAscii(eventUrl), kCloseSentinel);
}
