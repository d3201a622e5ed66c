/*
 * Checks what CDocHostSite answers to a browser engine that talks to it through COM interfaces.
 * Each test puts a site on the stack, gets an interface from it with Query, and compares result
 * codes and output arguments; many outputs are filled beforehand with a telltale value so that a
 * write, or its absence, shows. The first UI handler passes its questions on to the view given to
 * the constructor, while the second one answers by itself. The security, service and message box
 * tests pass no view at all, so those answers must not depend on one.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "browser/CDocHostSite.h"

namespace {

// Answers every question with its own code, so a test sees who answered.
class RecordingView : public CHtmlViewUI {
public:
    // Goes up with every answer, so a test can tell a question that reached the view from one the
    // site answered alone.
    int calls = 0;
    HRESULT OnShowContextMenu(DWORD, const POINT*, void*, void*) override { return Answer(0x101); }
    // The flags are written as well, to show that the caller's own structure reaches the view.
    HRESULT OnGetHostInfo(DOCHOSTUIINFO* info) override
    {
        info->dwFlags = 0x1234;
        return Answer(0x102);
    }
    HRESULT OnShowUI(DWORD, void*, void*, void*, void*) override { return Answer(0x103); }
    HRESULT OnHideUI() override { return Answer(0x104); }
    HRESULT OnUpdateUI() override { return Answer(0x105); }
    HRESULT OnEnableModeless(BOOL) override { return Answer(0x106); }
    HRESULT OnDocWindowActivate(BOOL) override { return Answer(0x107); }
    HRESULT OnFrameWindowActivate(BOOL) override { return Answer(0x108); }
    HRESULT OnResizeBorder(const RECT*, void*, BOOL) override { return Answer(0x109); }
    // This code must never come back from the site, which answers accelerators without asking the
    // view.
    HRESULT OnTranslateAccelerator(const MSG*, const REFGUID*, DWORD) override { return Answer(0x10A); }
    HRESULT OnGetOptionKeyPath(CString*, DWORD) override { return Answer(0x10B); }
    HRESULT OnGetDropTarget(void*, void**) override { return Answer(0x10C); }
    HRESULT OnGetExternal(IDispatch**) override { return Answer(0x10D); }
    HRESULT OnTranslateUrl(DWORD, const CString&, CString*) override { return Answer(0x10E); }
    HRESULT OnFilterDataObject(void*, void**) override { return Answer(0x10F); }

private:
    // Every override ends here, so none can return its code without being counted.
    HRESULT Answer(HRESULT hr)
    {
        ++calls;
        return hr;
    }
};

// T must be the interface that iid names, because the pointer passes through void* and the cast
// cannot check it. A failed query is reported but does not stop the test. No reference is
// released; the pointers are usable for as long as the site on the test's stack lives.
template <class T>
T* Query(IUnknown& object, REFIID iid)
{
    void* p = nullptr;
    EXPECT_EQ(object.QueryInterface(iid, &p), S_OK);
    return static_cast<T*>(p);
}

} // namespace

// Both ranges include their ends, so each is tried at its minimum, at a value in between and at
// its maximum.
TEST(CDocHostSite, ScriptAndPlugInActionsAreAllowedEverywhere)
{
    CDocHostSite site(nullptr);
    auto* security = Query<IInternetSecurityManager>(site, IID_IInternetSecurityManager);
    for (DWORD action : { URLACTION_ACTIVEX_MIN, 0x1300u, URLACTION_ACTIVEX_MAX, URLACTION_SCRIPT_MIN, 0x1405u,
                          URLACTION_SCRIPT_MAX }) {
        // Eight bytes are offered although a policy takes four, so a write past the policy would
        // change the filler.
        std::array<BYTE, 8> buffer;
        buffer.fill(0xAA);
        EXPECT_EQ(security->ProcessUrlAction(L"http://any/", action, buffer.data(), DWORD(buffer.size()), nullptr, 0, 0, 0), S_OK)
            << std::hex << action;
        DWORD policy = 0xFFFFFFFF;
        // Copied out because a byte buffer has no guaranteed alignment for a DWORD.
        std::memcpy(&policy, buffer.data(), 4);
        EXPECT_EQ(policy, URLPOLICY_ALLOW);
        EXPECT_EQ(buffer[4], 0xAA) << "only the first 32 bits are written";
    }
}

// A policy needs four bytes. With 0, 1 or 3 the site must neither write part of it nor report
// success, even for an action it would allow.
TEST(CDocHostSite, ShortPolicyBufferGetsSFalseAndStaysUntouched)
{
    CDocHostSite site(nullptr);
    auto* security = Query<IInternetSecurityManager>(site, IID_IInternetSecurityManager);
    for (DWORD size : { 0u, 1u, 3u }) {
        std::array<BYTE, 4> buffer { 0xAA, 0xAA, 0xAA, 0xAA };
        EXPECT_EQ(security->ProcessUrlAction(L"", URLACTION_SCRIPT_RUN, buffer.data(), size, nullptr, 0, 0, 0), S_FALSE);
        EXPECT_EQ(buffer, (std::array<BYTE, 4> { 0xAA, 0xAA, 0xAA, 0xAA }));
    }
    // The size is sufficient here, so this covers the null buffer by itself.
    EXPECT_EQ(security->ProcessUrlAction(L"", URLACTION_ACTIVEX_RUN, nullptr, 4, nullptr, 0, 0, 0), S_FALSE);
}

// INET_E_DEFAULT_ACTION hands the decision back to the engine's own security manager. 0x11FF lies
// just below the ActiveX range and 0x1600 just above the script range, so an off-by-one at either
// outer edge would show here.
TEST(CDocHostSite, OtherActionsAreLeftToTheZones)
{
    CDocHostSite site(nullptr);
    auto* security = Query<IInternetSecurityManager>(site, IID_IInternetSecurityManager);
    for (DWORD action : { 0x0u, 0x11FFu, 0x1600u, URLACTION_HTML_JAVA_RUN, URLACTION_SHELL_FILE_DOWNLOAD,
                          URLACTION_JAVA_MIN, URLACTION_JAVA_MAX, 0xFFFFFFFFu }) {
        std::array<BYTE, 4> buffer { 0xAA, 0xAA, 0xAA, 0xAA };
        EXPECT_EQ(security->ProcessUrlAction(L"http://any/", action, buffer.data(), 4, nullptr, 0, 0, 0), INET_E_DEFAULT_ACTION)
            << std::hex << action;
        EXPECT_EQ(buffer, (std::array<BYTE, 4> { 0xAA, 0xAA, 0xAA, 0xAA }));
    }
    // Any non-null address will do; it must come back unchanged because the site declines to
    // answer.
    void* untouched = &site;
    EXPECT_EQ(security->GetSecuritySite(&untouched), INET_E_DEFAULT_ACTION);
    EXPECT_EQ(untouched, &site);
    DWORD zone = 7;
    EXPECT_EQ(security->MapUrlToZone(L"http://any/", &zone, 0), INET_E_DEFAULT_ACTION);
    EXPECT_EQ(security->SetSecuritySite(nullptr), INET_E_DEFAULT_ACTION);
    EXPECT_EQ(security->GetSecurityId(L"", nullptr, nullptr, 0), INET_E_DEFAULT_ACTION);
    EXPECT_EQ(security->QueryCustomPolicy(L"", IID_IUnknown, nullptr, nullptr, nullptr, 0, 0), INET_E_DEFAULT_ACTION);
    EXPECT_EQ(security->SetZoneMapping(0, L"", 0), INET_E_DEFAULT_ACTION);
    EXPECT_EQ(security->GetZoneMappings(0, nullptr, 0), INET_E_DEFAULT_ACTION);
}

// Both the service and the interface must match. The refused pairs include the right service with
// another interface, the right interface under another service, and an interface the site does
// implement but does not offer as a service.
TEST(CDocHostSite, QueryServiceOffersOnlyTheSecurityManager)
{
    CDocHostSite site(nullptr);
    auto* services = Query<IServiceProvider>(site, IID_IServiceProvider);
    void* p = nullptr;
    ASSERT_EQ(services->QueryService(SID_SInternetSecurityManager, IID_IInternetSecurityManager, &p), S_OK);
    // Asking by service or by interface must lead to the same pointer.
    EXPECT_EQ(p, Query<IInternetSecurityManager>(site, IID_IInternetSecurityManager));

    const std::pair<REFGUID, REFIID> refused[] = {
        { SID_SInternetSecurityManager, IID_IUnknown },
        { SID_SInternetSecurityManager, IID_IDocHostUIHandler },
        { IID_IDocHostUIHandler, IID_IDocHostUIHandler },
        { IID_IOleCommandTarget, IID_IInternetSecurityManager },
    };
    for (const auto& [service, iid] : refused) {
        // Set to something non-null on each round, so that the null afterwards proves a refusal
        // clears the output.
        p = &site;
        EXPECT_EQ(services->QueryService(service, iid, &p), E_NOINTERFACE);
        EXPECT_EQ(p, nullptr);
    }
}

// COM expects every interface of an object to lead to all the others, and a repeated query to give
// the same pointer.
TEST(CDocHostSite, EveryInterfaceReachesTheOthers)
{
    CDocHostSite site(nullptr);
    auto* showUI = Query<IDocHostShowUI>(site, IID_IDocHostShowUI);
    auto* handler = Query<IDocHostUIHandler>(site, IID_IDocHostUIHandler);
    auto* handler2 = Query<IDocHostUIHandler2>(site, IID_IDocHostUIHandler2);
    auto* security = Query<IInternetSecurityManager>(site, IID_IInternetSecurityManager);
    auto* services = Query<IServiceProvider>(site, IID_IServiceProvider);
    // Each entry converts to the IUnknown part of its own interface, so the loop goes in through
    // every one of them and through the site itself.
    IUnknown* objects[] = { showUI, handler, handler2, security, services, &site };
    for (IUnknown* from : objects) {
        EXPECT_EQ(Query<IDocHostShowUI>(*from, IID_IDocHostShowUI), showUI);
        EXPECT_EQ(Query<IDocHostUIHandler>(*from, IID_IDocHostUIHandler), handler);
        EXPECT_EQ(Query<IDocHostUIHandler2>(*from, IID_IDocHostUIHandler2), handler2);
        EXPECT_EQ(Query<IInternetSecurityManager>(*from, IID_IInternetSecurityManager), security);
        EXPECT_EQ(Query<IServiceProvider>(*from, IID_IServiceProvider), services);
        void* p = &site;
        // An interface the site lacks is refused from every entry point, with the output cleared.
        EXPECT_EQ(from->QueryInterface(IID_IDispatch, &p), E_NOINTERFACE);
        EXPECT_EQ(p, nullptr);
    }
}

// Each expected value is the code of the matching RecordingView override, so a question sent to
// the wrong one would fail.
TEST(CDocHostSite, UIHandlerAsksTheViewExceptForAccelerators)
{
    RecordingView view;
    CDocHostSite site(&view);
    auto* handler = Query<IDocHostUIHandler>(site, IID_IDocHostUIHandler);
    DOCHOSTUIINFO info;
    POINT pt;
    RECT rc;
    CString text;
    void* p = nullptr;
    IDispatch* dispatch = nullptr;
    EXPECT_EQ(handler->ShowContextMenu(0, &pt, nullptr, nullptr), 0x101);
    EXPECT_EQ(handler->GetHostInfo(&info), 0x102);
    EXPECT_EQ(info.dwFlags, 0x1234u);
    EXPECT_EQ(handler->ShowUI(0, nullptr, nullptr, nullptr, nullptr), 0x103);
    EXPECT_EQ(handler->HideUI(), 0x104);
    EXPECT_EQ(handler->UpdateUI(), 0x105);
    EXPECT_EQ(handler->EnableModeless(TRUE), 0x106);
    EXPECT_EQ(handler->OnDocWindowActivate(TRUE), 0x107);
    EXPECT_EQ(handler->OnFrameWindowActivate(TRUE), 0x108);
    EXPECT_EQ(handler->ResizeBorder(&rc, nullptr, TRUE), 0x109);
    EXPECT_EQ(handler->GetOptionKeyPath(&text, 0), 0x10B);
    EXPECT_EQ(handler->GetDropTarget(nullptr, &p), 0x10C);
    EXPECT_EQ(handler->GetExternal(&dispatch), 0x10D);
    EXPECT_EQ(handler->TranslateUrl(0, L"http://h/", &text), 0x10E);
    EXPECT_EQ(handler->FilterDataObject(nullptr, &p), 0x10F);
    // One for each call above; the accelerator call below must leave it at 14.
    EXPECT_EQ(view.calls, 14);
    const MSG msg;
    EXPECT_EQ(handler->TranslateAccelerator(&msg, nullptr, 0), E_NOTIMPL);
    EXPECT_EQ(view.calls, 14);
}

// Here S_FALSE means the question was not handled. A view is supplied only to prove that it is not
// asked.
TEST(CDocHostSite, UIHandler2AnswersSFalseAndWritesNothing)
{
    RecordingView view;
    CDocHostSite site(&view);
    auto* handler2 = Query<IDocHostUIHandler2>(site, IID_IDocHostUIHandler2);
    // The second interface derives from the first, yet it must be a separate one: a shared pointer
    // would send callers of either to the same answers.
    EXPECT_NE(static_cast<IDocHostUIHandler*>(handler2), Query<IDocHostUIHandler>(site, IID_IDocHostUIHandler));
    DOCHOSTUIINFO info;
    info.dwFlags = 0x77;
    POINT pt;
    // Shared by three calls, GetOptionKeyPath, TranslateUrl and GetOverrideKeyPath, so the one
    // check at the end covers them all.
    CString key = L"unchanged";
    void* p = &site;
    // Only compared, never called through, so it need not point to a real IDispatch.
    IDispatch* dispatch = reinterpret_cast<IDispatch*>(&site);
    const MSG msg;
    EXPECT_EQ(handler2->ShowContextMenu(0, &pt, nullptr, nullptr), S_FALSE);
    EXPECT_EQ(handler2->GetHostInfo(&info), S_FALSE);
    EXPECT_EQ(handler2->ShowUI(0, nullptr, nullptr, nullptr, nullptr), S_FALSE);
    EXPECT_EQ(handler2->HideUI(), S_FALSE);
    EXPECT_EQ(handler2->UpdateUI(), S_FALSE);
    EXPECT_EQ(handler2->EnableModeless(TRUE), S_FALSE);
    EXPECT_EQ(handler2->OnDocWindowActivate(TRUE), S_FALSE);
    EXPECT_EQ(handler2->OnFrameWindowActivate(TRUE), S_FALSE);
    EXPECT_EQ(handler2->ResizeBorder(nullptr, nullptr, TRUE), S_FALSE);
    EXPECT_EQ(handler2->TranslateAccelerator(&msg, nullptr, 0), S_FALSE);
    EXPECT_EQ(handler2->GetOptionKeyPath(&key, 0), S_FALSE);
    EXPECT_EQ(handler2->GetDropTarget(nullptr, &p), S_FALSE);
    EXPECT_EQ(handler2->GetExternal(&dispatch), S_FALSE);
    EXPECT_EQ(handler2->TranslateUrl(0, L"http://h/", &key), S_FALSE);
    EXPECT_EQ(handler2->FilterDataObject(nullptr, &p), S_FALSE);
    // The only method tried here that the first handler's test does not have.
    EXPECT_EQ(handler2->GetOverrideKeyPath(&key, 0), S_FALSE);
    EXPECT_EQ(info.dwFlags, 0x77u);
    EXPECT_EQ(key, L"unchanged");
    EXPECT_EQ(p, &site);
    EXPECT_EQ(dispatch, reinterpret_cast<IDispatch*>(&site));
    EXPECT_EQ(view.calls, 0);
}

// S_FALSE leaves the message box to the engine, and the result stays at 42 because no button was
// chosen on its behalf. Help is declined with E_NOTIMPL instead.
TEST(CDocHostSite, EngineKeepsItsOwnMessageBoxesAndHelp)
{
    CDocHostSite site(nullptr);
    auto* showUI = Query<IDocHostShowUI>(site, IID_IDocHostShowUI);
    LRESULT result = 42;
    EXPECT_EQ(showUI->ShowMessage(nullptr, L"hello", L"", MB_OK, L"", 0, &result), S_FALSE);
    EXPECT_EQ(result, 42);
    EXPECT_EQ(showUI->ShowHelp(nullptr, L"", 0, 0, POINT {}, nullptr), E_NOTIMPL);
}

// An unchanged CHtmlViewUI answers S_FALSE where the engine has a default of its own to fall back
// on, such as menus, drop target and address translation, and S_OK to plain notices such as HideUI
// or a window being activated.
TEST(CDocHostSite, PlainViewKeepsTheEngineDefaults)
{
    CHtmlViewUI view;
    CDocHostSite site(&view);
    auto* handler = Query<IDocHostUIHandler>(site, IID_IDocHostUIHandler);
    POINT pt;
    CString text;
    void* p = &site;
    IDispatch* dispatch = reinterpret_cast<IDispatch*>(&site);
    EXPECT_EQ(handler->ShowContextMenu(0, &pt, nullptr, nullptr), S_FALSE);
    EXPECT_EQ(handler->ShowUI(0, nullptr, nullptr, nullptr, nullptr), S_FALSE);
    EXPECT_EQ(handler->HideUI(), S_OK);
    EXPECT_EQ(handler->UpdateUI(), S_OK);
    EXPECT_EQ(handler->EnableModeless(FALSE), S_OK);
    EXPECT_EQ(handler->OnDocWindowActivate(FALSE), S_OK);
    EXPECT_EQ(handler->OnFrameWindowActivate(FALSE), S_OK);
    EXPECT_EQ(handler->ResizeBorder(nullptr, nullptr, FALSE), S_OK);
    EXPECT_EQ(handler->GetOptionKeyPath(&text, 0), S_FALSE);
    EXPECT_EQ(handler->GetDropTarget(nullptr, &p), S_FALSE);
    EXPECT_EQ(handler->GetExternal(&dispatch), S_FALSE);
    // Unlike the second handler, which leaves the pointer alone, this path clears it although the
    // answer is S_FALSE too.
    EXPECT_EQ(dispatch, nullptr);
    EXPECT_EQ(handler->TranslateUrl(0, L"http://h/", &text), S_FALSE);
    EXPECT_EQ(handler->FilterDataObject(nullptr, &p), S_FALSE);
}
