#include "windows/CGameWnd.h"

#include "app/IMainFrame.h"
#include "common/OpenUrl.h"
#include "config/ClientConfig.h"
#include "framework/window/Cursor.h"
#include "framework/core/Text.h"
#include "skin/CSkinButton.h"

namespace {

// The page's messages, sent by the web view (the main frame keeps the table).
constexpr UINT WM_GS_NAME = WM_USER + 106; // 0x046A; lParam: the text, valid during the call
constexpr UINT WM_NEW_MSG = WM_USER + 107; // 0x046B

// Corners reach this far along both edges, whatever the skin's border is.
constexpr int kCornerSize = 10;

LPCWSTR CursorForZone(int zone)
{
    switch (zone) {
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: return IDC_SIZENWSE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: return IDC_SIZENESW;
    case HTLEFT:
    case HTRIGHT: return IDC_SIZEWE;
    case HTTOP:
    case HTBOTTOM: return IDC_SIZENS;
    default: return IDC_ARROW;
    }
}

// The sizing zone of a client point; the first rule that holds decides.
int SizingZone(POINT p, const RECT& client, int border)
{
    const int x = p.x, y = p.y;
    if (x <= client.left + kCornerSize && y <= client.top + kCornerSize) return HTTOPLEFT;
    if (x >= client.right - kCornerSize && y <= client.top + kCornerSize) return HTTOPRIGHT;
    if (x <= client.left + kCornerSize && y >= client.bottom - kCornerSize) return HTBOTTOMLEFT;
    if (x >= client.right - kCornerSize && y >= client.bottom - kCornerSize) return HTBOTTOMRIGHT;
    if (x <= client.left + border) return HTLEFT;
    if (x >= client.right - border) return HTRIGHT;
    if (y <= client.top + border) return HTTOP;
    if (y >= client.bottom - border) return HTBOTTOM;
    return HTNOWHERE;
}

} // namespace

CGameWnd::CGameWnd(const char* skinName) : CSkinWnd2(skinName) {}

CGameWnd::~CGameWnd()
{
    // The view goes with the window, before the bases' members.
    if (m_hWnd) DestroyWindow();
}

int CGameWnd::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CSkinWnd2::OnCreate(lpCreateStruct) == -1) return -1;

    m_view.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 1, 1}, this, CIEView::kViewId, nullptr);
    // A page area just grown shows the skin's colour until the page has drawn there.
    if (orv::CBrowserControl* browser = m_view.GetBrowser()) browser->SetBackgroundColor(m_desc.bgcolor);
    m_view.Navigate(L"about:blank");
    m_view.SetFailureColors({m_desc.bgcolor, m_desc.color});
    // A page that failed or died comes back on a freshly built address, as "Làm mới" does.
    m_view.SetReloadHandler([this](const CString& address) { ReloadGame(address); });

    for (const wchar_t* name : {L"home", L"bbs", L"kf", L"refresh", L"lock", L"pay", L"more", L"vip", L"host", L"cache"}) {
        CSkinButton* button = nullptr;
        if (FindButton(name, &button)) button->m_handCursor = TRUE;
    }
    ShowButton(L"restore", SW_HIDE);

    // The skin sized the window before the view existed: place it now, so a
    // window shown without any later resize still shows its page.
    PlaceView();
    return 0;
}

void CGameWnd::PlaceView()
{
    SkinRectDesc area;
    if (!FindRect(L"ie", area) || !m_view.m_hWnd) return;
    RECT rc = area.bounds;
    if (area.strech != 0) {
        rc.right += m_width - m_desc.width;
        rc.bottom += m_height - m_desc.height;
    }
    m_view.MoveWindow(rc, TRUE);
}

void CGameWnd::OnSize(UINT nType, int cx, int cy)
{
    CSkinWnd2::OnSize(nType, cx, cy);
    if (cx > 0 && cy > 0) PlaceView();
}

void CGameWnd::ShowButton(const wchar_t* name, int nCmdShow)
{
    CSkinButton* button = nullptr;
    if (FindButton(name, &button)) button->ShowWindow(nCmdShow);
}

void CGameWnd::OnSkinButton(const SkinButtonDesc& desc)
{
    const CString& name = desc.name;
    auto is = [&](const wchar_t* n) { return orv::EqualsNoCase(name, n); };
    ClientConfig* config = ClientConfig::Instance();
    if (is(L"close")) {
        OnCloseRequest();
    } else if (is(L"min")) {
        ShowWindow(SW_MINIMIZE);
    } else if (is(L"pack")) {
        HideSkinWindow();
    } else if (is(L"home")) {
        OpenUrl(config->GetGwUrl());
    } else if (is(L"bbs")) {
        OpenUrl(config->GetBbsUrl());
    } else if (is(L"kf")) {
        OpenUrl(config->GetKfUrl());
    } else if (is(L"pay")) {
        OpenUrl(config->GetPaymentUrl());
    } else if (is(L"refresh")) {
        ReloadGame();
    } else if (is(L"cache")) {
        // The engine clears its cache asynchronously; reload once it is done.
        const HWND self = m_hWnd;
        ClearUrlCache(config->GetCache(), [this, self] {
            if (CWnd::FromHandle(self) == this) ReloadGame();
        });
    } else if (is(L"max")) {
        m_maximized = TRUE;
        ApplyMaximized();
    } else if (is(L"restore")) {
        m_maximized = FALSE;
        ApplyMaximized();
    }
    // "more", "lock", "server", "vip", "host" and any other name: nothing.
}

void CGameWnd::OnCloseRequest() { m_view.Navigate(CIEView::kCloseSentinel); }

void CGameWnd::ApplyMaximized()
{
    if (m_maximized) {
        ShowButton(L"max", SW_HIDE);
        ShowButton(L"restore", SW_SHOW);
        ShowWindow(SW_SHOWMAXIMIZED);
        m_dragEnabled = FALSE;
    } else {
        ShowButton(L"max", SW_SHOW);
        ShowButton(L"restore", SW_HIDE);
        ShowWindow(SW_RESTORE);
        m_dragEnabled = TRUE;
    }
}

void CGameWnd::ReloadGame(const CString& fallback)
{
    const HWND self = m_hWnd;
    auto load = [this, self, fallback](const CString& address) {
        // The window may have closed while the address was asked for.
        if (CWnd::FromHandle(self) != this) return;
        if (!address.empty())
            m_view.Navigate(address);
        else if (!fallback.empty())
            m_view.Navigate(fallback);
        else
            m_view.Refresh();
    };
    // Each reload carries a freshly built address (one request per reload).
    if (IMainFrame* frame = GetMainFrameInstance())
        frame->RequestGameUrl(TRUE, load);
    else
        load({});
}

void CGameWnd::ClearUrlCache(const CString& filter, std::function<void()> done)
{
    if (filter.empty()) {
        if (done) done();
        return;
    }
    m_view.ClearSiteCache(filter, std::move(done));
}

BOOL CGameWnd::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F5) {
        m_view.Refresh();
        return TRUE;
    }
    return CSkinWnd2::PreTranslateMessage(pMsg);
}

void CGameWnd::OnHotKey(UINT nHotKeyId, UINT, UINT)
{
    if (nHotKeyId == kHotKeyReload) m_view.Refresh();
    else if (nHotKeyId == kHotKeyHide) HideSkinWindow();
}

void CGameWnd::OnLButtonDblClk(UINT nFlags, POINT point)
{
    if (point.y <= m_desc.titleHeight) {
        m_maximized = !m_maximized;
        ApplyMaximized();
    }
    CSkinWnd2::OnLButtonDblClk(nFlags, point);
}

void CGameWnd::OnMouseMove(UINT nFlags, POINT point)
{
    RECT client;
    GetClientRect(&client);
    const int zone = SizingZone(point, client, m_desc.border);
    ::SetCursor(LoadCursor(nullptr, CursorForZone(zone)));
    m_hitZone = zone;
    CSkinWnd2::OnMouseMove(nFlags, point);
}

void CGameWnd::OnLButtonDown(UINT nFlags, POINT point)
{
    if (m_hitZone >= HTLEFT && m_hitZone <= HTBOTTOMRIGHT) {
        ::SetCursor(LoadCursor(nullptr, CursorForZone(m_hitZone)));
        // HTLEFT .. HTBOTTOMRIGHT are 10 .. 17; the sizing edges WMSZ_LEFT .. WMSZ_BOTTOMRIGHT are 1 .. 8.
        SendMessage(WM_SYSCOMMAND, SC_SIZE + WPARAM(m_hitZone - HTLEFT + WMSZ_LEFT), MAKELPARAM(point.x, point.y));
    } else {
        SendMessage(WM_SYSCOMMAND, SC_DRAGMOVE, 0);
    }
    CSkinWnd2::OnLButtonDown(nFlags, point);
}

LRESULT CGameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_GS_NAME: return OnGsName(wParam, lParam);
    case WM_NEW_MSG: return OnNewMsg(wParam, lParam);
    default: return CSkinWnd2::WindowProc(message, wParam, lParam);
    }
}

LRESULT CGameWnd::OnGsName(WPARAM, LPARAM lParam)
{
    CSkinButton* vip = nullptr;
    if (FindButton(L"vip", &vip)) vip->SetText(reinterpret_cast<const wchar_t*>(lParam));
    return 0;
}

LRESULT CGameWnd::OnNewMsg(WPARAM, LPARAM)
{
    CSkinButton* vip = nullptr;
    if (FindButton(L"vip", &vip) && !vip->m_flashing) {
        vip->m_flashing = TRUE;
        vip->KillTimer(kFlashTimerId);
        vip->SetTimer(kFlashTimerId, kFlashPeriodMs, nullptr);
    }
    return 0;
}
