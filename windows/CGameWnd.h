#pragma once
// CGameWnd: the window the game runs in, the skin element "GAMEWND". Its
// client area is almost all web view (a real child, laid over the "ie" area
// and stretched with the window); a thin skinned caption band carries the
// buttons. It sizes from its edges and corners, drags from the caption band
// (or from any bare point outside the sizing zones), and toggles maximised
// with a double click on the band. F5 reloads the page. The page's script
// can set the "vip" button's text and make it flash.
//
// Closing never destroys it: it loads the close sentinel, and the view and
// the main frame retire the window once that page is in.
#include <functional>

#include "browser/CIEView.h"
#include "windows/CSkinWnd2.h"

// Hot keys the window answers (nothing registers them: most Linux desktops
// give applications no sound global key bindings).
constexpr UINT kHotKeyReload = 132; // 0x84: reload the page
constexpr UINT kHotKeyHide = 133;   // 0x85: hide the window

class CGameWnd : public CSkinWnd2 {
public:
    explicit CGameWnd(const char* skinName);
    ~CGameWnd() override;

    void OnSkinButton(const SkinButtonDesc& desc) override;
    // Loads the close sentinel; the view reports when it is in.
    void OnCloseRequest() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // Brings the window into the state m_maximized names.
    void ApplyMaximized();
    // Reloads the game on a freshly built address once it is there; without
    // one, loads fallback, or reloads the page when fallback is empty.
    void ReloadGame(const CString& fallback = {});
    // Removes the engine's cache of the first site the filter names, then
    // calls done (at once for an empty filter).
    void ClearUrlCache(const CString& filter, std::function<void()> done = {});

    CIEView m_view;
    BOOL m_maximized { FALSE };
    // The sizing zone under the pointer: 0, or HTLEFT .. HTBOTTOMRIGHT.
    int m_hitZone { 0 };

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnHotKey(UINT nHotKeyId, UINT nKey1, UINT nKey2) override;
    void OnLButtonDblClk(UINT nFlags, POINT point) override;
    void OnMouseMove(UINT nFlags, POINT point) override;
    void OnLButtonDown(UINT nFlags, POINT point) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    LRESULT OnGsName(WPARAM wParam, LPARAM lParam);
    LRESULT OnNewMsg(WPARAM wParam, LPARAM lParam);

private:
    // Puts the view over the "ie" area, stretched by the window's growth.
    void PlaceView();
    void ShowButton(const wchar_t* name, int nCmdShow);
};
