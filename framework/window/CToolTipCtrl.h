#pragma once
// CToolTipCtrl: tips for areas of windows.
//
// A tool is an area (client coordinates) of one window with a text. The
// owner relays the messages of its windows (RelayEvent, or TTM_RELAYEVENT
// with the MSG in lParam); when the pointer rests in a tool for the initial
// delay, the tip text shows near the pointer, until the pointer leaves the
// tool, a button is pressed, or the pop-down delay passes. The tooltip's
// window has no native window of its own: the owner's top-level shows it.
#include <vector>

#include "framework/window/CWnd.h"

constexpr DWORD TTDT_AUTOMATIC = 0;
constexpr DWORD TTDT_RESHOW = 1;
constexpr DWORD TTDT_AUTOPOP = 2;
constexpr DWORD TTDT_INITIAL = 3;

class CToolTipCtrl : public CWnd {
public:
    CToolTipCtrl() = default;

    using CWnd::Create;
    virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0);
    // rect null: the whole client area of pWnd, as it is when the pointer comes.
    BOOL AddTool(CWnd* pWnd, LPCWSTR lpszText, const RECT* lpRectTool = nullptr, UINT_PTR nIDTool = 0);
    BOOL AddTool(CWnd* pWnd, const CString& text, const RECT* lpRectTool = nullptr, UINT_PTR nIDTool = 0)
    {
        return AddTool(pWnd, text.c_str(), lpRectTool, nIDTool);
    }
    void DelTool(CWnd* pWnd, UINT_PTR nIDTool = 0);
    void UpdateTipText(LPCWSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool = 0);
    void SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, const RECT* lpRect);
    int GetToolCount() const { return int(m_tools.size()); }
    void RelayEvent(MSG* pMsg);
    void Activate(BOOL bActivate);
    void SetDelayTime(DWORD dwDuration, int iTime);
    void Pop();
    // The text shown now; empty when no tip is up.
    const CString& GetShownText() const { return m_shownText; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnDestroy() override;

private:
    struct Tool {
        HWND hwnd = nullptr;
        UINT_PTR id = 0;
        bool wholeClient = true;
        RECT rect;
        CString text;
    };
    const Tool* ToolAt(HWND hwnd, POINT client) const;
    void Show(const Tool& tool);
    void Hide();
    void Forget();

    std::vector<Tool> m_tools;
    HWND m_hoverHwnd { nullptr };     // tool the pointer is in (waiting or shown)
    UINT_PTR m_hoverId { 0 };
    bool m_suppressed { false };      // a press hid it: wait until the pointer leaves the tool
    bool m_active { true };
    UINT m_initialMs { 500 };
    UINT m_autopopMs { 5000 };
    HWND m_shownOn { nullptr };       // top-level showing the tip
    CString m_shownText;
    int m_leaveListener { 0 };
};
