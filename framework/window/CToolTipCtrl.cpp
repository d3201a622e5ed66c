/*
 * Decides from relayed mouse messages when a tip appears and disappears. A move into a tool starts
 * the initial timer; when it fires, OnTimer checks the pointer again and Show hands the text to
 * the native window of the tool's top-level. Hide takes the tip down but keeps the current tool,
 * while Forget also clears the tool and the suppression, so the next move counts as a fresh entry.
 * Tools and the shown top-level are kept as handles, since those windows may be destroyed first.
 */
#include "framework/window/CToolTipCtrl.h"

#include <algorithm>

#include "framework/window/CInputRouter.h"

namespace {

constexpr UINT_PTR kInitialTimer = 1;
constexpr UINT_PTR kAutopopTimer = 2;
// Below the pointer, clear of the cursor image.
constexpr int kTipOffsetY = 20;

bool IsPress(UINT message)
{
    return message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDOWN ||
           message == WM_LBUTTONUP || message == WM_RBUTTONUP;
}

} // namespace

BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle)
{
    RECT none{0, 0, 0, 0};
    if (!CreateEx(WS_EX_TOPMOST, L"tooltips_class32", nullptr, WS_POPUP | dwStyle, none, pParentWnd, 0))
        return FALSE;
    HWND self = m_hWnd;
    // Captures the handle and not the object, so each call looks the tooltip up and does nothing
    // if it is no longer there.
    m_leaveListener = orv::CInputRouter::Instance().AddLeaveListener([self](HWND topLevel) {
        auto* tip = static_cast<CToolTipCtrl*>(CWnd::FromHandle(self));
        if (!tip || tip->m_tools.empty()) return;
        CWnd* hover = CWnd::FromHandle(tip->m_hoverHwnd);
        if (!hover || hover->GetTopLevelParent()->m_hWnd == topLevel) tip->Forget();
    });
    return TRUE;
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCWSTR lpszText, const RECT* lpRectTool, UINT_PTR nIDTool)
{
    if (!m_hWnd || !pWnd || !pWnd->m_hWnd) return FALSE;
    Tool tool;
    tool.hwnd = pWnd->m_hWnd;
    tool.id = nIDTool;
    tool.wholeClient = lpRectTool == nullptr;
    if (lpRectTool) tool.rect = *lpRectTool;
    tool.text = lpszText ? lpszText : L"";
    m_tools.push_back(tool);
    return TRUE;
}

// Forget runs first if the tool is the current one, so its tip or pending timer does not outlast
// it.
void CToolTipCtrl::DelTool(CWnd* pWnd, UINT_PTR nIDTool)
{
    if (!pWnd) return;
    HWND hwnd = pWnd->m_hWnd;
    if (m_hoverHwnd == hwnd && m_hoverId == nIDTool) Forget();
    m_tools.erase(std::remove_if(m_tools.begin(), m_tools.end(),
                                 [&](const Tool& t) { return t.hwnd == hwnd && t.id == nIDTool; }),
                  m_tools.end());
}

void CToolTipCtrl::UpdateTipText(LPCWSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool)
{
    if (!pWnd) return;
    for (Tool& t : m_tools)
        if (t.hwnd == pWnd->m_hWnd && t.id == nIDTool) t.text = lpszText ? lpszText : L"";
}

void CToolTipCtrl::SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, const RECT* lpRect)
{
    if (!pWnd) return;
    for (Tool& t : m_tools)
        if (t.hwnd == pWnd->m_hWnd && t.id == nIDTool) {
            t.wholeClient = lpRect == nullptr;
            if (lpRect) t.rect = *lpRect;
        }
}

// Tools are tested in the order they were added, so the first wins where two overlap. The result
// points into m_tools and is valid until that vector changes.
const CToolTipCtrl::Tool* CToolTipCtrl::ToolAt(HWND hwnd, POINT client) const
{
    CWnd* wnd = CWnd::FromHandle(hwnd);
    if (!wnd) return nullptr;
    RECT rc;
    wnd->GetClientRect(&rc);
    for (const Tool& t : m_tools) {
        if (t.hwnd != hwnd) continue;
        RECT area = t.wholeClient ? rc : t.rect;
        if (area.Contains(client)) return &t;
    }
    return nullptr;
}

void CToolTipCtrl::RelayEvent(MSG* pMsg)
{
    if (!pMsg || !m_hWnd || !m_active) return;
    if (pMsg->message == WM_MOUSEMOVE) {
        const Tool* tool = ToolAt(pMsg->hwnd, {GET_X_LPARAM(pMsg->lParam), GET_Y_LPARAM(pMsg->lParam)});
        if (!tool) {
            Forget();
            return;
        }
        // Returning here keeps small moves inside a tool from restarting the delay, and keeps a
        // tip hidden by a press from coming back.
        if (tool->hwnd == m_hoverHwnd && tool->id == m_hoverId) return;  // waiting, shown or pressed
        Forget();
        m_hoverHwnd = tool->hwnd;
        m_hoverId = tool->id;
        SetTimer(kInitialTimer, m_initialMs);
    } else if (IsPress(pMsg->message)) {
        // A press puts the tip away until the pointer enters a tool anew.
        Hide();
        KillTimer(kInitialTimer);
        if (m_hoverHwnd) m_suppressed = true;
    } else if (pMsg->message == WM_MOUSELEAVE) {
        if (pMsg->hwnd == m_hoverHwnd) Forget();
    }
}

void CToolTipCtrl::OnTimer(UINT_PTR nIDEvent)
{
    // Window timers repeat, so killing the timer at once makes both of them fire a single time per
    // start.
    KillTimer(nIDEvent);
    if (nIDEvent == kAutopopTimer) {
        Hide();
        // Without this flag nothing would record that the tip has had its time; it holds until
        // Forget runs.
        m_suppressed = true;
        return;
    }
    if (nIDEvent != kInitialTimer || m_suppressed) return;
    CWnd* wnd = CWnd::FromHandle(m_hoverHwnd);
    if (!wnd || !wnd->IsWindowVisible()) return;
    // The pointer must still be in the tool.
    POINT pt;
    ::GetCursorPos(&pt);
    wnd->ScreenToClient(&pt);
    const Tool* tool = ToolAt(m_hoverHwnd, pt);
    // The tool found now may be another one of the same window, so the id is compared with the one
    // that started the wait.
    if (!tool || tool->id != m_hoverId || tool->text.empty()) return;
    Show(*tool);
}

void CToolTipCtrl::Show(const Tool& tool)
{
    CWnd* wnd = CWnd::FromHandle(tool.hwnd);
    if (!wnd) return;
    CWnd* top = wnd->GetTopLevelParent();
    if (!top->GetNativeWindow()) return;
    POINT at;
    ::GetCursorPos(&at);
    at.y += kTipOffsetY;
    // Remembered so that Hide addresses the top-level that shows the tip, even if the tool has
    // been deleted or changed by then.
    m_shownOn = top->m_hWnd;
    m_shownText = tool.text;
    top->GetNativeWindow()->ShowTooltip(m_shownText, at);
    SetTimer(kAutopopTimer, m_autopopMs);
}

void CToolTipCtrl::Hide()
{
    KillTimer(kAutopopTimer);
    if (CWnd* top = CWnd::FromHandle(m_shownOn))
        if (top->GetNativeWindow()) top->GetNativeWindow()->ShowTooltip(L"", POINT{});
    m_shownOn = nullptr;
    m_shownText.clear();
}

void CToolTipCtrl::Forget()
{
    Hide();
    KillTimer(kInitialTimer);
    m_hoverHwnd = nullptr;
    m_hoverId = 0;
    m_suppressed = false;
}

void CToolTipCtrl::Activate(BOOL bActivate)
{
    m_active = bActivate != FALSE;
    if (!m_active) Forget();
}

void CToolTipCtrl::SetDelayTime(DWORD dwDuration, int iTime)
{
    // Negative times count as zero.
    UINT ms = UINT(std::max(0, iTime));
    switch (dwDuration) {
    case TTDT_AUTOMATIC:
        m_initialMs = ms;
        // The automatic setting derives both delays from one value: 300 gives an initial delay of
        // 300 and a display time of 3000.
        m_autopopMs = ms * 10;
        break;
    case TTDT_INITIAL: m_initialMs = ms; break;
    case TTDT_AUTOPOP: m_autopopMs = ms; break;
    default: break;
    }
}

void CToolTipCtrl::Pop() { Forget(); }

LRESULT CToolTipCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == TTM_RELAYEVENT) {
        RelayEvent(reinterpret_cast<MSG*>(lParam));
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void CToolTipCtrl::OnDestroy()
{
    Forget();
    // Listener keys start at 1, so 0 means none is registered. Removing it stops further calls for
    // this tooltip.
    if (m_leaveListener) orv::CInputRouter::Instance().RemoveLeaveListener(m_leaveListener);
    m_leaveListener = 0;
    CWnd::OnDestroy();
}
