#include "windows/CHtmlWnd.h"

#include "common/OpenUrl.h"
#include "config/ClientConfig.h"
#include "framework/window/CWinApp.h"
#include "framework/shell/MessageBox.h"
#include "framework/core/Text.h"
#include "skin/CSkinButton.h"

CHtmlWnd::CHtmlWnd(const char* skinName) : CSkinWnd(skinName) {}

CHtmlWnd::~CHtmlWnd()
{
    delete m_ieWnd;
    m_ieWnd = nullptr;
}

int CHtmlWnd::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CSkinWnd::OnCreate(lpCreateStruct) == -1) return -1;

    m_ieWnd = new CIEWnd;
    m_ieWnd->CreateWnd(m_hWnd, 0, WS_POPUP);
    // A skin that leaves the login window's colours alike (the default skin:
    // its page sits on the art) keeps the view's own, those of the art.
    if (m_desc.bgcolor != m_desc.color) m_ieWnd->m_view.SetFailureColors({m_desc.bgcolor, m_desc.color});
    m_ieWnd->m_view.Navigate(L"about:blank");

    for (const wchar_t* name : {L"home", L"bbs", L"kf", L"pay"}) {
        CSkinButton* button = nullptr;
        if (FindButton(name, &button)) button->m_handCursor = TRUE;
    }

    // The skin sized this window before the pop-up existed, and no later
    // WM_SIZE may come before the first showing: place it now.
    PlaceBrowser();
    return 0;
}

void CHtmlWnd::LoadSkin()
{
    CSkinWnd::LoadSkin();
    SetImageVisible(L"choose", FALSE);
}

void CHtmlWnd::ShowSkinWindow(BOOL show)
{
    CSkinWnd::ShowSkinWindow(show);
    if (!m_ieWnd || !m_ieWnd->m_hWnd) return;
    m_ieWnd->ShowWindow(show ? SW_SHOW : SW_HIDE);
    if (!show) return;
    // Brought to the front, the window takes its page along above itself,
    // and the page the keyboard: its field takes the player's typing at once.
    m_ieWnd->BringWindowToTop();
    m_ieWnd->m_view.SetFocus();
}

BOOL CHtmlWnd::BrowserScreenRect(RECT& rc) const
{
    SkinRectDesc area;
    if (!FindRect(L"ie", area) || !m_ieWnd || !IsWindow(m_ieWnd->m_hWnd)) return FALSE;
    rc = area.bounds;
    if (area.strech != 0) {
        rc.right += m_width - m_desc.width - 1;
        rc.bottom += m_height - m_desc.height - 1;
    }
    POINT topLeft{rc.left, rc.top};
    POINT bottomRight{rc.right, rc.bottom};
    ClientToScreen(&topLeft);
    ClientToScreen(&bottomRight);
    rc = {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    return TRUE;
}

void CHtmlWnd::PlaceBrowser()
{
    RECT rc;
    if (!BrowserScreenRect(rc)) return;
    m_ieWnd->MoveWindow(rc.left, rc.top, rc.Width(), rc.Height(), TRUE);
    m_ieWnd->SetWindowPos(m_hWnd, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
}

void CHtmlWnd::OnSize(UINT nType, int cx, int cy)
{
    CSkinWnd::OnSize(nType, cx, cy);
    if (!m_ieWnd || !m_ieWnd->m_hWnd) return;
    // The pop-up is a window of its own: it follows this one down to the
    // task bar and back.
    if (nType == SIZE_MINIMIZED || cx <= 0 || cy <= 0) {
        m_ieWnd->ShowWindow(SW_HIDE);
        return;
    }
    PlaceBrowser();
    if (IsWindowVisible() && !m_ieWnd->IsWindowVisible()) {
        // Back from the task bar: the page comes back with the keyboard.
        m_ieWnd->ShowWindow(SW_SHOWNA);
        m_ieWnd->m_view.SetFocus();
    }
}

void CHtmlWnd::OnSetFocus(CWnd* pOldWnd)
{
    CSkinWnd::OnSetFocus(pOldWnd);
    if (m_ieWnd && m_ieWnd->m_hWnd && m_ieWnd->IsWindowVisible() && !IsIconic()) m_ieWnd->m_view.SetFocus();
}

void CHtmlWnd::OnMove(int x, int y)
{
    CSkinWnd::OnMove(x, y);
    // Where the area is now, not the position the message carries.
    RECT rc;
    if (BrowserScreenRect(rc)) m_ieWnd->SetWindowPos(m_hWnd, rc.left, rc.top, 0, 0, SWP_NOSIZE);
}

void CHtmlWnd::OnSkinButton(const SkinButtonDesc& desc)
{
    ClientConfig* config = ClientConfig::Instance();
    const CString& name = desc.name;
    if (orv::EqualsNoCase(name, L"close")) ConfirmExit();
    else if (orv::EqualsNoCase(name, L"min")) HideSkinWindow();
    else if (orv::EqualsNoCase(name, L"home")) OpenUrl(config->GetGwUrl());
    else if (orv::EqualsNoCase(name, L"bbs")) OpenUrl(config->GetBbsUrl());
    else if (orv::EqualsNoCase(name, L"kf")) OpenUrl(config->GetKfUrl());
    else if (orv::EqualsNoCase(name, L"pay")) OpenUrl(config->GetPaymentUrl());
}

void CHtmlWnd::ShowChooseImage()
{
    SetImageVisible(L"choose", TRUE);
    Invalidate(TRUE);
}

void CHtmlWnd::ConfirmExit()
{
    const CString caption = GetClientTitle();
    const int answer = MessageBoxW(nullptr, ClientConfig::Instance()->GetQuitTip(), caption,
                                   MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_SYSTEMMODAL);
    if (answer == IDCANCEL) return;
    ShowSkinWindow(FALSE);
    if (CWnd* frame = AfxGetMainWnd()) frame->PostMessage(WM_COMMAND, ID_APP_EXIT, 0);
}
