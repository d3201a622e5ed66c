#pragma once
// Headless tray: keeps the icons the client shows, lets a test click them or
// choose in the menu a desktop would draw, and answers pop-up menus with the
// command the test scripted. Installs itself as the tray back end while it lives.
#include <deque>
#include <map>
#include <utility>
#include <vector>

#include "framework/shell/TrayIcon.h"

namespace orv {

class CSimTray : public ITrayHost {
public:
    CSimTray();
    ~CSimTray() override;
    CSimTray(const CSimTray&) = delete;
    CSimTray& operator=(const CSimTray&) = delete;

    bool AddIcon(const TrayIconState& state) override;
    bool ModifyIcon(const TrayIconState& state) override;
    void DeleteIcon(HWND owner, UINT id) override;
    UINT TrackPopupMenu(const std::vector<PopupMenuItem>& items, POINT at, HWND owner) override;
    bool IsIconShown(HWND owner, UINT id) const override;

    // A desktop without a notification area: adding an icon fails.
    void SetAvailable(bool available) { m_bAvailable = available; }
    // Whether a host draws the icons (a panel with a tray runs); a change is
    // reported to each icon's owner. Icons are added either way.
    void SetHostShowing(bool showing);

    // What the notification area shows; null when the icon is not there.
    const TrayIconState* Icon(HWND owner, UINT id) const;
    bool IsVisible(HWND owner, UINT id) const { return Icon(owner, id) != nullptr; }
    std::size_t IconCount() const { return m_icons.size(); }

    // The user clicks the icon; false when no host shows it.
    bool LeftClick(HWND owner, UINT id);
    bool RightClick(HWND owner, UINT id);
    // The user chooses an item of the menu that the desktop draws for the icon.
    bool ChooseMenuItem(HWND owner, UINT id, UINT command);

    // Answers of the next pop-up menus, in order; a pop-up without a scripted
    // answer is dismissed (0).
    void ScriptMenuAnswer(UINT command) { m_answers.push_back(command); }
    int PopupCount() const { return m_nPopups; }
    const std::vector<PopupMenuItem>& LastPopupItems() const { return m_lastPopupItems; }
    POINT LastPopupPoint() const { return m_lastPopupPoint; }
    HWND LastPopupOwner() const { return m_lastPopupOwner; }

private:
    ITrayHost* m_pPrevious { nullptr };
    bool m_bAvailable { true };
    bool m_bHostShowing { true };
    std::map<std::pair<HWND, UINT>, TrayIconState> m_icons;
    std::deque<UINT> m_answers;
    int m_nPopups { 0 };
    std::vector<PopupMenuItem> m_lastPopupItems;
    POINT m_lastPopupPoint;
    HWND m_lastPopupOwner { nullptr };
};

} // namespace orv
