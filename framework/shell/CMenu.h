#pragma once
// Menus loaded from menu resources or built item by item, and the pop-up
// menu that returns the chosen command. Items carry command ids; a chosen
// item reaches the owner as WM_COMMAND with that id.
#include <memory>
#include <vector>

#include "framework/core/Types.h"

constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_SEPARATOR = 0x0800;

constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;

namespace orv {

// One entry of a pop-up as back ends show it (sub-menus are not shown there).
struct PopupMenuItem {
    UINT id { 0 };
    CString text;
    bool separator { false };
    bool grayed { false };
    bool operator==(const PopupMenuItem&) const = default;
};

} // namespace orv

class CMenu {
public:
    CMenu() = default;
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    // Menu resource `id` (type "MENU"): <MENU> with <POPUP text> holding
    // <MENUITEM id text [grayed]> and <SEPARATOR/>, item texts in UTF-8.
    BOOL LoadMenu(UINT id);
    BOOL CreatePopupMenu();
    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, const CString& text = {});
    BOOL DestroyMenu();
    bool IsMenu() const { return m_bCreated; }

    int GetMenuItemCount() const;
    // The command id; 0 for a separator, UINT(-1) for a sub-menu or no such item.
    UINT GetMenuItemID(int pos) const;
    CString GetMenuString(int pos) const;
    CMenu* GetSubMenu(int pos) const;

    // Shows the menu at the pointer and waits until an item is chosen or the
    // menu is dismissed. With TPM_RETURNCMD the answer is the chosen command
    // or 0; otherwise the command is posted to `owner` and the answer is
    // TRUE when one was chosen. x and y are where the pointer was clicked.
    BOOL TrackPopupMenu(UINT flags, int x, int y, HWND owner, const RECT* rect = nullptr) const;

    // The items of this menu as back ends show them.
    std::vector<orv::PopupMenuItem> GetPopupItems() const;

private:
    struct Item {
        UINT flags { MF_STRING };
        UINT id { 0 };
        CString text;
        std::unique_ptr<CMenu> popup;
    };

    std::vector<Item> m_items;
    bool m_bCreated { false };
};
