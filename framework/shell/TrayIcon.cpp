/*
 * Keeps the state of each tray icon in one function-local table, keyed by owner window and icon
 * id, and passes changes on to the installed host. Requests come in through Shell_NotifyIconW,
 * which updates the table and calls the host; events go the other way, looked up in the table and
 * posted to the owner's message queue. A host must be installed before the first icon is added,
 * since requests fail without one.
 */
#include "framework/shell/TrayIcon.h"

#include <algorithm>
#include <cwchar>
#include <map>
#include <utility>

#include "framework/core/MessageQueue.h"

namespace orv {

namespace {

struct TrayIcons {
    ITrayHost* host { nullptr };
    std::map<std::pair<HWND, UINT>, TrayIconState> icons;
};

TrayIcons& GetTrayIcons()
{
    static TrayIcons tray;
    return tray;
}

// The tip field need not be terminated: read at most what it holds.
CString TipOf(const NOTIFYICONDATAW& data)
{
    const std::size_t length = wcsnlen(data.szTip, kMaxTrayTipLength);
    return CString(data.szTip, length);
}

// Only fields whose flag is set are taken over, so a modify with NIF_TIP alone keeps the earlier
// icon and callback message. NIF_ICON with a handle that yields no icon clears the picture.
void ApplyFields(TrayIconState& state, const NOTIFYICONDATAW& data)
{
    if (data.uFlags & NIF_MESSAGE) state.callbackMessage = data.uCallbackMessage;
    if (data.uFlags & NIF_TIP) state.tip = TipOf(data);
    if (data.uFlags & NIF_ICON) {
        const CIcon* icon = CIcon::FromHandle(data.hIcon);
        state.icon = icon ? std::make_shared<const CIcon>(*icon) : nullptr;
    }
}

} // namespace

// A tip of 200 characters is cut to 127, and the terminator lands at index 127, the last of the
// field's 128.
void SetNotifyIconTip(NOTIFYICONDATAW& data, const CString& tip)
{
    const std::size_t length = std::min(tip.size(), kMaxTrayTipLength);
    std::wmemcpy(data.szTip, tip.data(), length);
    data.szTip[length] = L'\0';
}

// The table is cleared without DeleteIcon calls, so owners must add their icons again under the
// new host.
ITrayHost* SetTrayHost(ITrayHost* host)
{
    auto& tray = GetTrayIcons();
    tray.icons.clear();
    return std::exchange(tray.host, host);
}

ITrayHost* GetTrayHost()
{
    return GetTrayIcons().host;
}

bool SetNotifyIconMenu(HWND owner, UINT id, const CMenu& popup)
{
    auto& tray = GetTrayIcons();
    auto it = tray.icons.find({owner, id});
    if (it == tray.icons.end() || !tray.host) return false;
    it->second.menu = popup.GetPopupItems();
    tray.host->ModifyIcon(it->second);
    return true;
}

// The pointer refers into the map: it stays valid while other icons come and go, but not past this
// icon's deletion or a change of host.
const TrayIconState* FindTrayIcon(HWND owner, UINT id)
{
    auto& tray = GetTrayIcons();
    auto it = tray.icons.find({owner, id});
    return it == tray.icons.end() ? nullptr : &it->second;
}

bool PostTrayEvent(HWND owner, UINT id, UINT mouseMessage)
{
    const TrayIconState* state = FindTrayIcon(owner, id);
    if (!state || state->callbackMessage == 0) return false;
    return PostMessage(owner, state->callbackMessage, WPARAM(id), LPARAM(mouseMessage));
}

// Unlike a mouse event, a command needs no callback message, as it travels as WM_COMMAND.
bool PostTrayCommand(HWND owner, UINT id, UINT command)
{
    if (!FindTrayIcon(owner, id)) return false;
    return PostMessage(owner, WM_COMMAND, WPARAM(command), 0);
}

bool PostTrayShownChanged(HWND owner, UINT id)
{
    return PostTrayEvent(owner, id, kTrayShownChanged);
}

bool IsNotifyIconShown(HWND owner, UINT id)
{
    auto& tray = GetTrayIcons();
    return tray.host && FindTrayIcon(owner, id) && tray.host->IsIconShown(owner, id);
}

bool IsAnyNotifyIconShown()
{
    auto& tray = GetTrayIcons();
    return std::any_of(tray.icons.begin(), tray.icons.end(),
                       [&](const auto& icon) { return IsNotifyIconShown(icon.first.first, icon.first.second); });
}

} // namespace orv

BOOL Shell_NotifyIconW(DWORD message, NOTIFYICONDATAW* data)
{
    auto& tray = orv::GetTrayIcons();
    if (!data || !data->hWnd || !tray.host) return FALSE;
    const std::pair<HWND, UINT> key {data->hWnd, data->uID};
    auto it = tray.icons.find(key);
    switch (message) {
    case NIM_ADD: {
        if (it != tray.icons.end()) return FALSE;
        orv::TrayIconState state;
        state.owner = data->hWnd;
        state.id = data->uID;
        orv::ApplyFields(state, *data);
        // Stored only once the host accepts, so a refused icon leaves no entry and can be added
        // again.
        if (!tray.host->AddIcon(state)) return FALSE;
        tray.icons.emplace(key, std::move(state));
        return TRUE;
    }
    case NIM_MODIFY:
        if (it == tray.icons.end()) return FALSE;
        orv::ApplyFields(it->second, *data);
        return tray.host->ModifyIcon(it->second) ? TRUE : FALSE;
    case NIM_DELETE:
        if (it == tray.icons.end()) return FALSE;
        // Erased first, so a lookup made during DeleteIcon no longer finds the icon; key is a
        // local copy and outlives the entry.
        tray.icons.erase(it);
        tray.host->DeleteIcon(key.first, key.second);
        return TRUE;
    default:
        return FALSE;
    }
}
