#pragma once
// The questions a web view asks its host about how pages look and what they
// may do. A view's host object answers them with HRESULTs; the back end's web
// view asks them where its engine has a matching setting (see
// framework/web/BrowserControl.h for which).
#include "framework/web/Dispatch.h"
#include "framework/core/MessageQueue.h"
#include "framework/core/Types.h"

constexpr REFIID IID_IOleCommandTarget = InterfaceId::IOleCommandTarget;
constexpr REFIID IID_IDocHostShowUI = InterfaceId::IDocHostShowUI;
constexpr REFIID IID_IDocHostUIHandler = InterfaceId::IDocHostUIHandler;
constexpr REFIID IID_IDocHostUIHandler2 = InterfaceId::IDocHostUIHandler2;
constexpr REFIID IID_IInternetSecurityManager = InterfaceId::IInternetSecurityManager;
constexpr REFIID IID_IServiceProvider = InterfaceId::IServiceProvider;
// The security manager service is asked for under the interface's own id.
constexpr REFGUID SID_SInternetSecurityManager = InterfaceId::IInternetSecurityManager;

using DWORD_PTR = std::uintptr_t;

// What the host tells the view about the page's frame.
struct DOCHOSTUIINFO {
    DWORD cbSize = 0;
    DWORD dwFlags = 0;
    DWORD dwDoubleClick = 0;
    const wchar_t* pchHostCss = nullptr;
    const wchar_t* pchHostNS = nullptr;
};

constexpr DWORD DOCHOSTUIFLAG_NO3DBORDER = 0x00000004u;
constexpr DWORD DOCHOSTUIFLAG_SCROLL_NO = 0x00000008u;
constexpr DWORD DOCHOSTUIFLAG_THEME = 0x00040000u;
constexpr DWORD DOCHOSTUIDBLCLK_DEFAULT = 0;
// The size the view reports for the structure: the five fields of 32 bits
// each that the engine reads (the two text fields as handles).
constexpr DWORD DOCHOSTUIINFO_SIZE = 20;

// URL actions and their policy answers.
constexpr DWORD URLACTION_ACTIVEX_MIN = 0x00001200u;
constexpr DWORD URLACTION_ACTIVEX_RUN = 0x00001200u;
constexpr DWORD URLACTION_ACTIVEX_MAX = 0x000013FFu;
constexpr DWORD URLACTION_SCRIPT_MIN = 0x00001400u;
constexpr DWORD URLACTION_SCRIPT_RUN = 0x00001400u;
constexpr DWORD URLACTION_SCRIPT_MAX = 0x000015FFu;
constexpr DWORD URLACTION_HTML_JAVA_RUN = 0x00001605u;
constexpr DWORD URLACTION_SHELL_FILE_DOWNLOAD = 0x00001803u;
constexpr DWORD URLACTION_JAVA_MIN = 0x00001C00u;
constexpr DWORD URLACTION_JAVA_PERMISSIONS = 0x00001C00u;
constexpr DWORD URLACTION_JAVA_MAX = 0x00001CFFu;
constexpr DWORD URLPOLICY_ALLOW = 0x00u;
constexpr DWORD URLPOLICY_QUERY = 0x01u;
constexpr DWORD URLPOLICY_DISALLOW = 0x03u;

// Context-menu kinds the view reports.
constexpr DWORD CONTEXT_MENU_DEFAULT = 0;

class IDocHostUIHandler : public IUnknown {
public:
    // S_FALSE: the engine shows its own menu.
    virtual HRESULT ShowContextMenu(DWORD dwID, const POINT* ppt, void* pcmdtReserved, void* pdispReserved) = 0;
    virtual HRESULT GetHostInfo(DOCHOSTUIINFO* pInfo) = 0;
    virtual HRESULT ShowUI(DWORD dwID, void* pActiveObject, void* pCommandTarget, void* pFrame, void* pDoc) = 0;
    virtual HRESULT HideUI() = 0;
    virtual HRESULT UpdateUI() = 0;
    virtual HRESULT EnableModeless(BOOL fEnable) = 0;
    virtual HRESULT OnDocWindowActivate(BOOL fActivate) = 0;
    virtual HRESULT OnFrameWindowActivate(BOOL fActivate) = 0;
    virtual HRESULT ResizeBorder(const RECT* prcBorder, void* pUIWindow, BOOL fRameWindow) = 0;
    virtual HRESULT TranslateAccelerator(const MSG* lpMsg, const REFGUID* pguidCmdGroup, DWORD nCmdID) = 0;
    virtual HRESULT GetOptionKeyPath(CString* pchKey, DWORD dw) = 0;
    virtual HRESULT GetDropTarget(void* pDropTarget, void** ppDropTarget) = 0;
    // The page's scripting object; *ppDispatch stays valid while the host lives.
    virtual HRESULT GetExternal(IDispatch** ppDispatch) = 0;
    virtual HRESULT TranslateUrl(DWORD dwTranslate, const CString& url, CString* pchURLOut) = 0;
    virtual HRESULT FilterDataObject(void* pDO, void** ppDORet) = 0;
};

class IDocHostUIHandler2 : public IDocHostUIHandler {
public:
    virtual HRESULT GetOverrideKeyPath(CString* pchKey, DWORD dw) = 0;
};

class IDocHostShowUI : public IUnknown {
public:
    // S_FALSE: the engine shows its own message box; S_OK: the host showed
    // one and *plResult holds the answer (IDOK or IDCANCEL).
    virtual HRESULT ShowMessage(HWND hwnd, const CString& text, const CString& caption, DWORD dwType,
                                const CString& helpFile, DWORD dwHelpContext, LRESULT* plResult) = 0;
    virtual HRESULT ShowHelp(HWND hwnd, const CString& helpFile, UINT uCommand, DWORD dwData, POINT ptMouse,
                             void* pDispatchObjectHit) = 0;
};

class IInternetSecurityManager : public IUnknown {
public:
    virtual HRESULT SetSecuritySite(void* pSite) = 0;
    virtual HRESULT GetSecuritySite(void** ppSite) = 0;
    virtual HRESULT MapUrlToZone(const CString& url, DWORD* pdwZone, DWORD dwFlags) = 0;
    virtual HRESULT GetSecurityId(const CString& url, BYTE* pbSecurityId, DWORD* pcbSecurityId, DWORD_PTR dwReserved) = 0;
    // S_OK with the policy written at the start of pPolicy, S_FALSE when the
    // buffer is too small, INET_E_DEFAULT_ACTION for the zone's own answer.
    virtual HRESULT ProcessUrlAction(const CString& url, DWORD dwAction, BYTE* pPolicy, DWORD cbPolicy,
                                     BYTE* pContext, DWORD cbContext, DWORD dwFlags, DWORD dwReserved) = 0;
    virtual HRESULT QueryCustomPolicy(const CString& url, REFGUID guidKey, BYTE** ppPolicy, DWORD* pcbPolicy,
                                      BYTE* pContext, DWORD cbContext, DWORD dwReserved) = 0;
    virtual HRESULT SetZoneMapping(DWORD dwZone, const CString& pattern, DWORD dwFlags) = 0;
    virtual HRESULT GetZoneMappings(DWORD dwZone, void** ppenumString, DWORD dwFlags) = 0;
};

class IServiceProvider : public IUnknown {
public:
    virtual HRESULT QueryService(REFGUID guidService, REFIID riid, void** ppvObject) = 0;
};
