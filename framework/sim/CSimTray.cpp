/*
 * Stands in for the desktop's notification area with a map of icon states keyed by owner window
 * and icon id. Calls from the client change that map, while the click and choose methods act as
 * the user and post events back to the icon's owner. Whether icons can be added and whether a host
 * draws them are separate flags, so an icon can be stored and still not be shown.
 */
#include "framework/sim/CSimTray.h"

#include <algorithm>

namespace orv {

CSimTray::CSimTray()
    : m_pPrevious(SetTrayHost(this))
{
}

CSimTray::~CSimTray()
{
    // Hands back only while this tray is still the installed host; one installed later stays in
    // place.
    if (GetTrayHost() == this) SetTrayHost(m_pPrevious);
}

bool CSimTray::AddIcon(const TrayIconState& state)
{
    if (!m_bAvailable) return false;
    m_icons[{state.owner, state.id}] = state;
    return true;
}

bool CSimTray::ModifyIcon(const TrayIconState& state)
{
    auto it = m_icons.find({state.owner, state.id});
    if (it == m_icons.end()) return false;
    it->second = state;
    return true;
}

void CSimTray::DeleteIcon(HWND owner, UINT id)
{
    m_icons.erase({owner, id});
}

UINT CSimTray::TrackPopupMenu(const std::vector<PopupMenuItem>& items, POINT at, HWND owner)
{
    ++m_nPopups;
    m_lastPopupItems = items;
    m_lastPopupPoint = at;
    m_lastPopupOwner = owner;
    if (m_answers.empty()) return 0;
    const UINT answer = m_answers.front();
    // The answer is used up even if this menu can't offer it. With 7 and 9 scripted and item 7
    // grayed, this pop-up returns 0 and the next one gets 9.
    m_answers.pop_front();
    // Only an enabled item of this menu can be chosen; anything else leaves it dismissed.
    const bool offered = std::any_of(items.begin(), items.end(), [answer](const PopupMenuItem& item) {
        return !item.separator && !item.grayed && item.id == answer;
    });
    return offered ? answer : 0;
}

bool CSimTray::IsIconShown(HWND owner, UINT id) const
{
    return m_bHostShowing && Icon(owner, id) != nullptr;
}

void CSimTray::SetHostShowing(bool showing)
{
    if (showing == m_bHostShowing) return;
    m_bHostShowing = showing;
    // The flag is already changed here, so IsIconShown gives the new answer to an owner that asks.
    for (const auto& icon : m_icons) PostTrayShownChanged(icon.first.first, icon.first.second);
}

const TrayIconState* CSimTray::Icon(HWND owner, UINT id) const
{
    auto it = m_icons.find({owner, id});
    return it == m_icons.end() ? nullptr : &it->second;
}

bool CSimTray::LeftClick(HWND owner, UINT id)
{
    return IsIconShown(owner, id) && PostTrayEvent(owner, id, WM_LBUTTONDOWN);
}

bool CSimTray::RightClick(HWND owner, UINT id)
{
    return IsIconShown(owner, id) && PostTrayEvent(owner, id, WM_RBUTTONDOWN);
}

bool CSimTray::ChooseMenuItem(HWND owner, UINT id, UINT command)
{
    const TrayIconState* icon = Icon(owner, id);
    if (!icon || !m_bHostShowing) return false;
    const bool offered = std::any_of(icon->menu.begin(), icon->menu.end(), [command](const PopupMenuItem& item) {
        return !item.separator && !item.grayed && item.id == command;
    });
    return offered && PostTrayCommand(owner, id, command);
}

} // namespace orv
