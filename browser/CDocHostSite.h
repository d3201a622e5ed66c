#pragma once
// The host policy object of one web view: how its pages look (no border, no
// scroll bars, the engine's own menus and message boxes) and what they may do
// (scripts and plug-ins everywhere; everything else as the engine decides).
// The view creates it for its browser control and the control asks it. Its
// five interfaces are nested objects that live exactly as long as the site
// and answer QueryInterface through it, so any of them reaches the others.
#include "framework/web/DocHost.h"
#include "framework/web/HtmlViewUI.h"

class CDocHostSite : public IUnknown {
public:
    explicit CDocHostSite(CHtmlViewUI* pView);
    ~CDocHostSite() override;
    CDocHostSite(const CDocHostSite&) = delete;
    CDocHostSite& operator=(const CDocHostSite&) = delete;

    HRESULT QueryInterface(REFIID riid, void** ppvObject) override;

    class XDocHostShowUI : public IDocHostShowUI {
    public:
        explicit XDocHostShowUI(CDocHostSite* pThis) : m_pThis(pThis) {}
        HRESULT QueryInterface(REFIID riid, void** ppvObject) override;
        HRESULT ShowMessage(HWND hwnd, const CString& text, const CString& caption, DWORD dwType,
                            const CString& helpFile, DWORD dwHelpContext, LRESULT* plResult) override;
        HRESULT ShowHelp(HWND hwnd, const CString& helpFile, UINT uCommand, DWORD dwData, POINT ptMouse,
                         void* pDispatchObjectHit) override;

    private:
        CDocHostSite* m_pThis;
    };

    // Hands every question to the view, except accelerator keys, which the
    // engine keeps.
    class XDocHostUIHandler : public IDocHostUIHandler {
    public:
        explicit XDocHostUIHandler(CDocHostSite* pThis) : m_pThis(pThis) {}
        HRESULT QueryInterface(REFIID riid, void** ppvObject) override;
        HRESULT ShowContextMenu(DWORD dwID, const POINT* ppt, void* pcmdtReserved, void* pdispReserved) override;
        HRESULT GetHostInfo(DOCHOSTUIINFO* pInfo) override;
        HRESULT ShowUI(DWORD dwID, void* pActiveObject, void* pCommandTarget, void* pFrame, void* pDoc) override;
        HRESULT HideUI() override;
        HRESULT UpdateUI() override;
        HRESULT EnableModeless(BOOL fEnable) override;
        HRESULT OnDocWindowActivate(BOOL fActivate) override;
        HRESULT OnFrameWindowActivate(BOOL fActivate) override;
        HRESULT ResizeBorder(const RECT* prcBorder, void* pUIWindow, BOOL fRameWindow) override;
        HRESULT TranslateAccelerator(const MSG* lpMsg, const REFGUID* pguidCmdGroup, DWORD nCmdID) override;
        HRESULT GetOptionKeyPath(CString* pchKey, DWORD dw) override;
        HRESULT GetDropTarget(void* pDropTarget, void** ppDropTarget) override;
        HRESULT GetExternal(IDispatch** ppDispatch) override;
        HRESULT TranslateUrl(DWORD dwTranslate, const CString& url, CString* pchURLOut) override;
        HRESULT FilterDataObject(void* pDO, void** ppDORet) override;

    private:
        CDocHostSite* m_pThis;
    };

    // Answers S_FALSE to everything and writes nothing: the engine reads its
    // settings from their usual place.
    class XDocHostUIHandler2 : public IDocHostUIHandler2 {
    public:
        explicit XDocHostUIHandler2(CDocHostSite* pThis) : m_pThis(pThis) {}
        HRESULT QueryInterface(REFIID riid, void** ppvObject) override;
        HRESULT ShowContextMenu(DWORD, const POINT*, void*, void*) override { return S_FALSE; }
        HRESULT GetHostInfo(DOCHOSTUIINFO*) override { return S_FALSE; }
        HRESULT ShowUI(DWORD, void*, void*, void*, void*) override { return S_FALSE; }
        HRESULT HideUI() override { return S_FALSE; }
        HRESULT UpdateUI() override { return S_FALSE; }
        HRESULT EnableModeless(BOOL) override { return S_FALSE; }
        HRESULT OnDocWindowActivate(BOOL) override { return S_FALSE; }
        HRESULT OnFrameWindowActivate(BOOL) override { return S_FALSE; }
        HRESULT ResizeBorder(const RECT*, void*, BOOL) override { return S_FALSE; }
        HRESULT TranslateAccelerator(const MSG*, const REFGUID*, DWORD) override { return S_FALSE; }
        HRESULT GetOptionKeyPath(CString*, DWORD) override { return S_FALSE; }
        HRESULT GetDropTarget(void*, void**) override { return S_FALSE; }
        HRESULT GetExternal(IDispatch**) override { return S_FALSE; }
        HRESULT TranslateUrl(DWORD, const CString&, CString*) override { return S_FALSE; }
        HRESULT FilterDataObject(void*, void**) override { return S_FALSE; }
        HRESULT GetOverrideKeyPath(CString*, DWORD) override { return S_FALSE; }

    private:
        CDocHostSite* m_pThis;
    };

    class XInternetSecurityManager : public IInternetSecurityManager {
    public:
        explicit XInternetSecurityManager(CDocHostSite* pThis) : m_pThis(pThis) {}
        HRESULT QueryInterface(REFIID riid, void** ppvObject) override;
        HRESULT SetSecuritySite(void* pSite) override;
        HRESULT GetSecuritySite(void** ppSite) override;
        HRESULT MapUrlToZone(const CString& url, DWORD* pdwZone, DWORD dwFlags) override;
        HRESULT GetSecurityId(const CString& url, BYTE* pbSecurityId, DWORD* pcbSecurityId,
                              DWORD_PTR dwReserved) override;
        HRESULT ProcessUrlAction(const CString& url, DWORD dwAction, BYTE* pPolicy, DWORD cbPolicy, BYTE* pContext,
                                 DWORD cbContext, DWORD dwFlags, DWORD dwReserved) override;
        HRESULT QueryCustomPolicy(const CString& url, REFGUID guidKey, BYTE** ppPolicy, DWORD* pcbPolicy,
                                  BYTE* pContext, DWORD cbContext, DWORD dwReserved) override;
        HRESULT SetZoneMapping(DWORD dwZone, const CString& pattern, DWORD dwFlags) override;
        HRESULT GetZoneMappings(DWORD dwZone, void** ppenumString, DWORD dwFlags) override;

    private:
        CDocHostSite* m_pThis;
    };

    class XServiceProvider : public IServiceProvider {
    public:
        explicit XServiceProvider(CDocHostSite* pThis) : m_pThis(pThis) {}
        HRESULT QueryInterface(REFIID riid, void** ppvObject) override;
        HRESULT QueryService(REFGUID guidService, REFIID riid, void** ppvObject) override;

    private:
        CDocHostSite* m_pThis;
    };

    // The view that created the site; not owned.
    CHtmlViewUI* const m_pView;

    XDocHostShowUI m_xDocHostShowUI { this };
    XDocHostUIHandler m_xDocHostUIHandler { this };
    XDocHostUIHandler2 m_xDocHostUIHandler2 { this };
    XInternetSecurityManager m_xInternetSecurityManager { this };
    XServiceProvider m_xServiceProvider { this };
};
