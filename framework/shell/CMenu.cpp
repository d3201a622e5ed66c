/*
 * Builds menus as trees of items, from XML resources or call by call, and shows them through the
 * tray host. LoadMenu parses the resource and adds each entry through AppendMenu, the same way a
 * caller would. Each menu owns its sub-menus, so clearing its items frees the whole tree below.
 * Items can be added only after CreatePopupMenu or LoadMenu has marked the menu as created.
 */
#include "framework/shell/CMenu.h"

#include <string>

#include <tinyxml.h>

#include "framework/core/MessageQueue.h"
#include "framework/system/Resources.h"
#include "framework/core/Text.h"
#include "framework/shell/TrayIcon.h"
#include "framework/system/XmlText.h"

namespace {

// Fills `menu` from the children of `element`; false on an element that is
// not a menu entry, so that a broken resource is refused as a whole.
bool ParseItems(const TiXmlElement* element, CMenu& menu)
{
    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        const std::string name = child->ValueStr();
        const char* text = child->Attribute("text");
        const CString label = orv::Utf8ToWide(text ? text : "");
        if (name == "SEPARATOR") {
            menu.AppendMenu(MF_SEPARATOR);
        } else if (name == "MENUITEM") {
            int id = 0;
            // Ids must fit 16 bits, and 0 is refused because TrackPopupMenu reads it as nothing
            // chosen.
            if (child->QueryIntAttribute("id", &id) != TIXML_SUCCESS || id <= 0 || id > 0xFFFF) return false;
            const char* grayed = child->Attribute("grayed");
            const UINT flags = MF_STRING | (grayed && std::string(grayed) == "true" ? MF_GRAYED : 0);
            menu.AppendMenu(flags, UINT_PTR(id), label);
        } else if (name == "POPUP") {
            auto popup = std::make_unique<CMenu>();
            popup->CreatePopupMenu();
            // On failure the unique_ptr still owns the half-filled sub-menu and frees it;
            // ownership passes on only with the release below.
            if (!ParseItems(child, *popup)) return false;
            menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(popup.release()), label);
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

BOOL CMenu::LoadMenu(UINT id)
{
    DestroyMenu();
    const orv::ResourceBytes bytes = orv::FindResource("MENU", int(id));
    if (!bytes.data) return FALSE;
    TiXmlDocument doc;
    orv::ParseXmlText(doc, std::string_view(reinterpret_cast<const char*>(bytes.data), bytes.size), TIXML_ENCODING_UTF8);
    const TiXmlElement* root = doc.RootElement();
    if (doc.Error() || !root || root->ValueStr() != "MENU") return FALSE;
    // Must come before ParseItems, since AppendMenu refuses items while the menu is not created.
    m_bCreated = true;
    if (!ParseItems(root, *this)) {
        // Drops the entries read before the faulty one. The earlier content is gone too, as it was
        // cleared at the start.
        DestroyMenu();
        return FALSE;
    }
    return TRUE;
}

BOOL CMenu::CreatePopupMenu()
{
    if (m_bCreated) return FALSE;
    m_bCreated = true;
    return TRUE;
}

// MF_POPUP takes ownership of the sub-menu passed (as a pointer) in `id`.
BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, const CString& text)
{
    if (!m_bCreated) {
        // Ownership passes even when the call fails, so the sub-menu is freed here and the caller
        // must not use it again.
        if (flags & MF_POPUP) delete reinterpret_cast<CMenu*>(id);
        return FALSE;
    }
    Item item;
    item.flags = flags;
    if (flags & MF_POPUP) {
        item.popup.reset(reinterpret_cast<CMenu*>(id));
        if (!item.popup) return FALSE;
    } else if (!(flags & MF_SEPARATOR)) {
        item.id = UINT(id);
    }
    if (!(flags & MF_SEPARATOR)) item.text = text;
    m_items.push_back(std::move(item));
    return TRUE;
}

BOOL CMenu::DestroyMenu()
{
    const bool was = m_bCreated;
    m_items.clear();
    m_bCreated = false;
    return was ? TRUE : FALSE;
}

int CMenu::GetMenuItemCount() const
{
    return m_bCreated ? int(m_items.size()) : -1;
}

UINT CMenu::GetMenuItemID(int pos) const
{
    // The position is checked first, so the sub-menu test never reads outside the list.
    if (pos < 0 || pos >= int(m_items.size()) || m_items[pos].popup) return UINT(-1);
    return m_items[pos].id;
}

CString CMenu::GetMenuString(int pos) const
{
    if (pos < 0 || pos >= int(m_items.size())) return {};
    return m_items[pos].text;
}

CMenu* CMenu::GetSubMenu(int pos) const
{
    if (pos < 0 || pos >= int(m_items.size())) return nullptr;
    // The sub-menu stays owned by this menu; the pointer ends with DestroyMenu or a new LoadMenu.
    return m_items[pos].popup.get();
}

std::vector<orv::PopupMenuItem> CMenu::GetPopupItems() const
{
    std::vector<orv::PopupMenuItem> items;
    for (const Item& item : m_items) {
        // Leaving out sub-menus shifts positions: with A, a sub-menu and B, B is at 2 in the menu
        // but at 1 in this list. Match entries by id.
        if (item.popup) continue;
        orv::PopupMenuItem entry;
        entry.separator = (item.flags & MF_SEPARATOR) != 0;
        entry.grayed = (item.flags & MF_GRAYED) != 0;
        entry.id = item.id;
        entry.text = item.text;
        items.push_back(std::move(entry));
    }
    return items;
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, HWND owner, const RECT*) const
{
    orv::ITrayHost* host = orv::GetTrayHost();
    if (!m_bCreated || !host) return FALSE;
    const UINT command = host->TrackPopupMenu(GetPopupItems(), POINT{x, y}, owner);
    // This comes before the test for 0, so a dismissed menu answers 0 and nothing is posted.
    if (flags & TPM_RETURNCMD) return BOOL(command);
    if (command == 0) return FALSE;
    if (!(flags & TPM_NONOTIFY)) PostMessage(owner, WM_COMMAND, WPARAM(command), 0);
    return TRUE;
}
