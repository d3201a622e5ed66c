#pragma once
// The overridables through which a web view answers its host's user-interface
// questions (the view's half of IDocHostUIHandler). The defaults are those of
// a plain web view: the engine keeps its own menus, user interface, drop
// target and settings; addresses and data objects pass untranslated; there is
// no scripting object.
#include "framework/web/DocHost.h"

class CHtmlViewUI {
public:
    virtual ~CHtmlViewUI() = default;

    virtual HRESULT OnShowContextMenu(DWORD, const POINT*, void*, void*) { return S_FALSE; }
    virtual HRESULT OnGetHostInfo(DOCHOSTUIINFO* pInfo)
    {
        if (!pInfo) return E_POINTER;
        pInfo->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
        return S_OK;
    }
    virtual HRESULT OnShowUI(DWORD, void*, void*, void*, void*) { return S_FALSE; }
    virtual HRESULT OnHideUI() { return S_OK; }
    virtual HRESULT OnUpdateUI() { return S_OK; }
    virtual HRESULT OnEnableModeless(BOOL) { return S_OK; }
    virtual HRESULT OnDocWindowActivate(BOOL) { return S_OK; }
    virtual HRESULT OnFrameWindowActivate(BOOL) { return S_OK; }
    virtual HRESULT OnResizeBorder(const RECT*, void*, BOOL) { return S_OK; }
    virtual HRESULT OnTranslateAccelerator(const MSG*, const REFGUID*, DWORD) { return S_FALSE; }
    virtual HRESULT OnGetOptionKeyPath(CString*, DWORD) { return S_FALSE; }
    virtual HRESULT OnGetDropTarget(void*, void** ppDropTarget)
    {
        if (ppDropTarget) *ppDropTarget = nullptr;
        return S_FALSE;
    }
    virtual HRESULT OnGetExternal(IDispatch** ppDispatch)
    {
        if (ppDispatch) *ppDispatch = nullptr;
        return S_FALSE;
    }
    virtual HRESULT OnTranslateUrl(DWORD, const CString&, CString*) { return S_FALSE; }
    virtual HRESULT OnFilterDataObject(void*, void** ppDORet)
    {
        if (ppDORet) *ppDORet = nullptr;
        return S_FALSE;
    }
};
