/*
 * Answers the questions an embedded browser puts to its host. The site holds five inner objects,
 * one for each interface it offers, and each sends QueryInterface back to the site through
 * m_pThis, so the same set can be reached from any of them. User-interface questions mostly go on
 * to the view, whose result is returned unchanged. Security questions are left to the default
 * manager, except that script and plug-in actions are allowed. The service provider leads to that
 * same security manager.
 */
#include "browser/CDocHostSite.h"

#include <cstring>

// The view is kept as a plain pointer and not deleted here. It may be null: the handlers that
// forward to it test it first and answer E_FAIL.
CDocHostSite::CDocHostSite(CHtmlViewUI* pView)
    : m_pView(pView)
{
}

CDocHostSite::~CDocHostSite() = default;

HRESULT CDocHostSite::QueryInterface(REFIID riid, void** ppvObject)
{
    // Past this check the result is cleared first, so a refused interface leaves the caller a null
    // pointer rather than an old value.
    if (!ppvObject) return E_POINTER;
    *ppvObject = nullptr;
    // The switch needs interface ids that are integral constants; ids of a structure type would
    // have to be compared one by one.
    switch (riid) {
    // The cast comes before the conversion to void*, because the caller turns the pointer straight
    // back into this interface and no adjustment can happen after that. The pointer leads to a
    // member of the site, so it is good only while the site lives.
    case IID_IDocHostShowUI:
        *ppvObject = static_cast<IDocHostShowUI*>(&m_xDocHostShowUI);
        return S_OK;
    case IID_IDocHostUIHandler:
        *ppvObject = static_cast<IDocHostUIHandler*>(&m_xDocHostUIHandler);
        return S_OK;
    case IID_IDocHostUIHandler2:
        *ppvObject = static_cast<IDocHostUIHandler2*>(&m_xDocHostUIHandler2);
        return S_OK;
    case IID_IInternetSecurityManager:
        *ppvObject = static_cast<IInternetSecurityManager*>(&m_xInternetSecurityManager);
        return S_OK;
    case IID_IServiceProvider:
        *ppvObject = static_cast<IServiceProvider*>(&m_xServiceProvider);
        return S_OK;
    // Answered with the site itself and not an inner object, so asking any of them for IUnknown
    // gives one address, which is how COM compares identity.
    case IID_IUnknown:
        *ppvObject = static_cast<IUnknown*>(this);
        return S_OK;
    default:
        return E_NOINTERFACE;
    }
}

// --- IDocHostShowUI ---

HRESULT CDocHostSite::XDocHostShowUI::QueryInterface(REFIID riid, void** ppvObject)
{
    // Without this detour a caller holding only this inner object could not reach the site's other
    // interfaces.
    return m_pThis->QueryInterface(riid, ppvObject);
}

HRESULT CDocHostSite::XDocHostShowUI::ShowMessage(HWND, const CString&, const CString&, DWORD, const CString&, DWORD,
                                                  LRESULT*)
{
    // In the IDocHostShowUI contract S_FALSE says the host showed nothing, which leaves the
    // message box to the browser; S_OK would swallow the message.
    return S_FALSE;
}

HRESULT CDocHostSite::XDocHostShowUI::ShowHelp(HWND, const CString&, UINT, DWORD, POINT, void*)
{
    return E_NOTIMPL;
}

// --- IDocHostUIHandler: the view answers ---

HRESULT CDocHostSite::XDocHostUIHandler::QueryInterface(REFIID riid, void** ppvObject)
{
    return m_pThis->QueryInterface(riid, ppvObject);
}

HRESULT CDocHostSite::XDocHostUIHandler::ShowContextMenu(DWORD dwID, const POINT* ppt, void* pcmdtReserved,
                                                         void* pdispReserved)
{
    // The pattern of the forwarding handlers below: no view gives E_FAIL, otherwise the view's own
    // result decides. Here that result tells the browser whether the host has dealt with the menu.
    if (!m_pThis->m_pView) return E_FAIL;
    return m_pThis->m_pView->OnShowContextMenu(dwID, ppt, pcmdtReserved, pdispReserved);
}

HRESULT CDocHostSite::XDocHostUIHandler::GetHostInfo(DOCHOSTUIINFO* pInfo)
{
    if (!m_pThis->m_pView) return E_FAIL;
    // The structure is passed on untouched, so filling it in is wholly the view's part.
    return m_pThis->m_pView->OnGetHostInfo(pInfo);
}

HRESULT CDocHostSite::XDocHostUIHandler::ShowUI(DWORD dwID, void* pActiveObject, void* pCommandTarget, void* pFrame,
                                                void* pDoc)
{
    if (!m_pThis->m_pView) return E_FAIL;
    return m_pThis->m_pView->OnShowUI(dwID, pActiveObject, pCommandTarget, pFrame, pDoc);
}

HRESULT CDocHostSite::XDocHostUIHandler::HideUI()
{
    if (!m_pThis->m_pView) return E_FAIL;
    return m_pThis->m_pView->OnHideUI();
}

HRESULT CDocHostSite::XDocHostUIHandler::UpdateUI()
{
    if (!m_pThis->m_pView) return E_FAIL;
    return m_pThis->m_pView->OnUpdateUI();
}

HRESULT CDocHostSite::XDocHostUIHandler::EnableModeless(BOOL fEnable)
{
    if (!m_pThis->m_pView) return E_FAIL;
    return m_pThis->m_pView->OnEnableModeless(fEnable);
}

HRESULT CDocHostSite::XDocHostUIHandler::OnDocWindowActivate(BOOL fActivate)
{
    if (!m_pThis->m_pView) return E_FAIL;
    return m_pThis->m_pView->OnDocWindowActivate(fActivate);
}

HRESULT CDocHostSite::XDocHostUIHandler::OnFrameWindowActivate(BOOL fActivate)
{
    if (!m_pThis->m_pView) return E_FAIL;
    return m_pThis->m_pView->OnFrameWindowActivate(fActivate);
}

HRESULT CDocHostSite::XDocHostUIHandler::ResizeBorder(const RECT* prcBorder, void* pUIWindow, BOOL fRameWindow)
{
    if (!m_pThis->m_pView) return E_FAIL;
    return m_pThis->m_pView->OnResizeBorder(prcBorder, pUIWindow, fRameWindow);
}

HRESULT CDocHostSite::XDocHostUIHandler::TranslateAccelerator(const MSG*, const REFGUID*, DWORD)
{
    // Does not ask the view, unlike its neighbours. S_OK here would claim the key as handled by
    // the host and keep it from the page.
    return E_NOTIMPL;
}

HRESULT CDocHostSite::XDocHostUIHandler::GetOptionKeyPath(CString* pchKey, DWORD dw)
{
    // Without a view *pchKey is not written, so a caller has to go by the result. The same holds
    // for the out parameters of the handlers below.
    if (!m_pThis->m_pView) return E_FAIL;
    return m_pThis->m_pView->OnGetOptionKeyPath(pchKey, dw);
}

HRESULT CDocHostSite::XDocHostUIHandler::GetDropTarget(void* pDropTarget, void** ppDropTarget)
{
    if (!m_pThis->m_pView) return E_FAIL;
    return m_pThis->m_pView->OnGetDropTarget(pDropTarget, ppDropTarget);
}

HRESULT CDocHostSite::XDocHostUIHandler::GetExternal(IDispatch** ppDispatch)
{
    if (!m_pThis->m_pView) return E_FAIL;
    // The object the view supplies here is what page scripts see as window.external.
    return m_pThis->m_pView->OnGetExternal(ppDispatch);
}

HRESULT CDocHostSite::XDocHostUIHandler::TranslateUrl(DWORD dwTranslate, const CString& url, CString* pchURLOut)
{
    if (!m_pThis->m_pView) return E_FAIL;
    // The view gets both the address and the place for a replacement; its result tells the browser
    // whether to use that.
    return m_pThis->m_pView->OnTranslateUrl(dwTranslate, url, pchURLOut);
}

HRESULT CDocHostSite::XDocHostUIHandler::FilterDataObject(void* pDO, void** ppDORet)
{
    if (!m_pThis->m_pView) return E_FAIL;
    return m_pThis->m_pView->OnFilterDataObject(pDO, ppDORet);
}

// --- IDocHostUIHandler2 ---

HRESULT CDocHostSite::XDocHostUIHandler2::QueryInterface(REFIID riid, void** ppvObject)
{
    return m_pThis->QueryInterface(riid, ppvObject);
}

// --- IInternetSecurityManager: scripts and plug-ins allowed, the zones decide the rest ---

HRESULT CDocHostSite::XInternetSecurityManager::QueryInterface(REFIID riid, void** ppvObject)
{
    return m_pThis->QueryInterface(riid, ppvObject);
}

HRESULT CDocHostSite::XInternetSecurityManager::SetSecuritySite(void*)
{
    // INET_E_DEFAULT_ACTION hands the question to the browser's default security manager. The
    // other methods of this interface do the same, apart from ProcessUrlAction for two ranges of
    // actions.
    return INET_E_DEFAULT_ACTION;
}

HRESULT CDocHostSite::XInternetSecurityManager::GetSecuritySite(void**)
{
    return INET_E_DEFAULT_ACTION;
}

HRESULT CDocHostSite::XInternetSecurityManager::MapUrlToZone(const CString&, DWORD*, DWORD)
{
    return INET_E_DEFAULT_ACTION;
}

HRESULT CDocHostSite::XInternetSecurityManager::GetSecurityId(const CString&, BYTE*, DWORD*, DWORD_PTR)
{
    return INET_E_DEFAULT_ACTION;
}

HRESULT CDocHostSite::XInternetSecurityManager::ProcessUrlAction(const CString&, DWORD dwAction, BYTE* pPolicy,
                                                                 DWORD cbPolicy, BYTE*, DWORD, DWORD, DWORD)
{
    // Both ranges include their end values, so the MIN and MAX actions themselves are allowed too.
    const bool plugIn = dwAction >= URLACTION_ACTIVEX_MIN && dwAction <= URLACTION_ACTIVEX_MAX;
    const bool script = dwAction >= URLACTION_SCRIPT_MIN && dwAction <= URLACTION_SCRIPT_MAX;
    // Anything outside the two ranges, such as a download action, keeps the policy of its zone.
    if (!plugIn && !script) return INET_E_DEFAULT_ACTION;
    // A missing or too short buffer gets S_FALSE and nothing is written: with cbPolicy 2 a DWORD
    // would run past its end.
    if (!pPolicy || cbPolicy < sizeof(DWORD)) return S_FALSE;
    const DWORD policy = URLPOLICY_ALLOW;
    // Copied bytewise because a BYTE pointer need not be aligned for a DWORD. Just sizeof(DWORD)
    // bytes are written, even into a larger buffer.
    std::memcpy(pPolicy, &policy, sizeof policy);
    return S_OK;
}

HRESULT CDocHostSite::XInternetSecurityManager::QueryCustomPolicy(const CString&, REFGUID, BYTE**, DWORD*, BYTE*,
                                                                  DWORD, DWORD)
{
    // Deferred like the zone questions, so no custom policy is supplied and neither out parameter
    // is written.
    return INET_E_DEFAULT_ACTION;
}

HRESULT CDocHostSite::XInternetSecurityManager::SetZoneMapping(DWORD, const CString&, DWORD)
{
    return INET_E_DEFAULT_ACTION;
}

HRESULT CDocHostSite::XInternetSecurityManager::GetZoneMappings(DWORD, void**, DWORD)
{
    return INET_E_DEFAULT_ACTION;
}

// --- IServiceProvider: only the security manager is offered ---

HRESULT CDocHostSite::XServiceProvider::QueryInterface(REFIID riid, void** ppvObject)
{
    return m_pThis->QueryInterface(riid, ppvObject);
}

HRESULT CDocHostSite::XServiceProvider::QueryService(REFGUID guidService, REFIID riid, void** ppvObject)
{
    if (!ppvObject) return E_POINTER;
    // Both ids must match: the right service asked for with another interface id is refused. On a
    // match the site's QueryInterface sets *ppvObject; otherwise it is cleared below, so a failed
    // call leaves null here as well.
    if (guidService == SID_SInternetSecurityManager && riid == IID_IInternetSecurityManager)
        return m_pThis->QueryInterface(riid, ppvObject);
    *ppvObject = nullptr;
    return E_NOINTERFACE;
}
