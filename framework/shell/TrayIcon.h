#pragma once
// The notification-area ("tray") icon. The calls are shaped like the shell's
// so that the main frame reads as it always has; what a desktop offers is the
// business of the back end (ITrayHost). Events come back to the owner window
// as its callback message: wParam the icon id, lParam WM_LBUTTONDOWN for a
// left click (activation) or WM_RBUTTONDOWN for a context-menu request.
// User-interface thread only.
#include <memory>
#include <vector>

#include "framework/draw/CIcon.h"
#include "framework/shell/CMenu.h"
#include "framework/core/Types.h"

constexpr DWORD NIM_ADD = 0x00000000u;
constexpr DWORD NIM_MODIFY = 0x00000001u;
constexpr DWORD NIM_DELETE = 0x00000002u;

constexpr UINT NIF_MESSAGE = 0x00000001u;
constexpr UINT NIF_ICON = 0x00000002u;
constexpr UINT NIF_TIP = 0x00000004u;

struct NOTIFYICONDATAW {
    DWORD cbSize { sizeof(NOTIFYICONDATAW) };
    HWND hWnd { nullptr };
    UINT uID { 0 };
    UINT uFlags { 0 };
    UINT uCallbackMessage { 0 };
    HICON hIcon { nullptr };
    wchar_t szTip[128] {}; // at most 127 characters and the terminating zero
};

BOOL Shell_NotifyIconW(DWORD message, NOTIFYICONDATAW* data);

namespace orv {

constexpr std::size_t kMaxTrayTipLength = 127;

// Copies `tip` into the data's tip field, cut to the 127 characters it holds.
void SetNotifyIconTip(NOTIFYICONDATAW& data, const CString& tip);

// What a back end shows for one icon (the shell's flags already applied).
struct TrayIconState {
    HWND owner { nullptr };
    UINT id { 0 };
    UINT callbackMessage { 0 }; // 0: no events are delivered
    CString tip;
    std::shared_ptr<const CIcon> icon; // a copy: the caller may destroy its own
    std::vector<PopupMenuItem> menu;
};

// The narrow interface a back end implements.
class ITrayHost {
public:
    virtual ~ITrayHost() = default;
    // false: the desktop has no way to show it (the shell call then fails).
    virtual bool AddIcon(const TrayIconState& state) = 0;
    virtual bool ModifyIcon(const TrayIconState& state) = 0;
    virtual void DeleteIcon(HWND owner, UINT id) = 0;
    // Modal pop-up menu at the pointer: the chosen command, or 0 when dismissed.
    virtual UINT TrackPopupMenu(const std::vector<PopupMenuItem>& items, POINT at, HWND owner) = 0;
    // Whether a host (a panel's tray) shows the icon now: an icon can be
    // added where nothing draws it. A back end reports changes with
    // PostTrayShownChanged.
    virtual bool IsIconShown(HWND owner, UINT id) const = 0;
};

// The callback message's lParam when a host began or stopped showing the
// icon (a panel started, quit, or its tray was switched off).
constexpr UINT kTrayShownChanged = WM_USER + 0x40;

// Installs the back end (not owned); returns the previous one. The icons of
// the previous back end are forgotten: it removes its own when it goes.
ITrayHost* SetTrayHost(ITrayHost* host);
ITrayHost* GetTrayHost();

// The menu that desktops which draw tray menus themselves show for this icon;
// an item chosen there reaches the owner as WM_COMMAND (wParam the command
// id, lParam 0). false when there is no such icon.
bool SetNotifyIconMenu(HWND owner, UINT id, const CMenu& popup);

// For back ends: deliver a mouse event of the icon to its owner (as the
// callback message) or a command chosen in its menu (as WM_COMMAND). false
// when there is no such icon or it has no callback message.
bool PostTrayEvent(HWND owner, UINT id, UINT mouseMessage);
bool PostTrayCommand(HWND owner, UINT id, UINT command);

bool PostTrayShownChanged(HWND owner, UINT id);

// Whether a host shows this icon, or any icon of the program, right now.
// Where none does, hiding a window to the tray would leave no way back to it.
bool IsNotifyIconShown(HWND owner, UINT id);
bool IsAnyNotifyIconShown();

// The state of an icon added through Shell_NotifyIconW, or null.
const TrayIconState* FindTrayIcon(HWND owner, UINT id);

} // namespace orv
