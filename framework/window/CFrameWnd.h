#pragma once
// CFrameWnd: a top-level frame (the program's hidden main frame).
//
// LoadFrame creates it hidden with the title of string resource nIDResource
// (resource "STRING" with that id, UTF-8) when there is one. Commands the
// frame does not handle go on to the application object (so ID_APP_EXIT
// ends the program). WM_CLOSE destroys it; the object deletes itself after
// its window is destroyed, as frames do.
#include "framework/window/CWnd.h"

class CFrameWnd : public CWnd {
public:
    CFrameWnd() = default;

    virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* pParentWnd = nullptr, LPVOID pContext = nullptr);
    BOOL Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                CWnd* pParentWnd = nullptr, UINT nID = 0, LPVOID pContext = nullptr) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL OnCmdMsg(UINT nID, int nCode) override;

protected:
    void OnClose() override;
    void PostNcDestroy() override;
};
