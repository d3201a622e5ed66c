#include "browser/CIEWnd.h"

#include "framework/window/Cursor.h"
#include "framework/window/WindowClass.h"

CIEWnd::CIEWnd() = default;

CIEWnd::~CIEWnd()
{
    // Runs while m_view is still alive, since members are destroyed only after this body.
    if (m_hWnd) DestroyWindow();
}

BOOL CIEWnd::CreateWnd(HWND hParent, DWORD dwExStyle, DWORD dwStyle)
{
    const CString wndClass = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, LoadCursor(nullptr, IDC_ARROW),
                                                 GetSysColorBrush(COLOR_WINDOW), nullptr);
    return CreateEx(dwExStyle, wndClass.c_str(), L"", dwStyle, 0, 0, 0, 0, hParent, nullptr, nullptr);
}

int CIEWnd::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
    // Without its view the window still exists, empty.
    RECT rc;
    GetClientRect(&rc);
    m_view.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rc, this, CIEView::kViewId);
    return 0;
}

void CIEWnd::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    // An empty size, such as the one at creation, leaves the view as it was.
    if (cx <= 0 || cy <= 0) return;
    if (m_view.GetSafeHwnd()) m_view.MoveWindow(0, 0, cx, cy, TRUE);
}

void CIEWnd::OnClose()
{
    if (CWnd* owner = GetOwner()) owner->SendMessage(WM_CLOSE);
}
