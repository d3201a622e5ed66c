/*
 * Builds a frame window from a string resource and passes unhandled commands on to the
 * application. LoadFrame goes through Create to CreateEx, and both strip style bits on the way.
 * The object must come from new, since PostNcDestroy deletes it.
 */
#include "framework/window/CFrameWnd.h"

#include <string>

#include "framework/window/CWinApp.h"
#include "framework/system/Resources.h"
#include "framework/core/Text.h"

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, LPVOID pContext)
{
    CString title;
    orv::ResourceBytes text = orv::FindResource("STRING", int(nIDResource));
    if (text.data) title = orv::Utf8ToWide(std::string(reinterpret_cast<const char*>(text.data), text.size));
    RECT rect{0, 0, 0, 0};
    // The rectangle is empty and WS_VISIBLE is removed, so the caller sizes and shows the frame
    // afterwards.
    return Create(nullptr, title.c_str(), dwDefaultStyle & ~(WS_VISIBLE | FWS_ADDTOTITLE), rect, pParentWnd, 0,
                  pContext);
}

BOOL CFrameWnd::Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, UINT, LPVOID pContext)
{
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle & ~WS_CHILD, rect, pParentWnd, 0, pContext);
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    // Fills in a class when none was named, so a caller's own class survives.
    if (cs.lpszClass.empty()) cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, LoadCursor(nullptr, IDC_ARROW));
    return TRUE;
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode)
{
    if (CWnd::OnCmdMsg(nID, nCode)) return TRUE;
    CWinApp* app = AfxGetApp();
    return app ? app->OnCmdMsg(nID, nCode) : FALSE;
}

void CFrameWnd::OnClose() { DestroyWindow(); }

void CFrameWnd::PostNcDestroy() { delete this; }
