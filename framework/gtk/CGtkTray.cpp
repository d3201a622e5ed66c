#include "framework/gtk/CGtkTray.h"

#include "framework/gtk/CGtkPopupMenu.h"

namespace orv {

CGtkTray::CGtkTray()
    : m_pPrevious(SetTrayHost(this))
{
}

CGtkTray::~CGtkTray()
{
    m_icons.clear();
    if (m_pBus) g_object_unref(m_pBus);
    if (GetTrayHost() == this) SetTrayHost(m_pPrevious);
}

GDBusConnection* CGtkTray::SessionBus()
{
    if (!m_bBusTried) {
        m_bBusTried = true;
        m_pBus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    }
    return m_pBus;
}

bool CGtkTray::AddIcon(const TrayIconState& state)
{
    auto icon = std::make_unique<Icon>();
    Icon* raw = icon.get();
    raw->owner = state.owner;
    raw->id = state.id;
    raw->tip = state.tip;
    raw->image = state.icon;
    const HWND owner = state.owner;
    const UINT id = state.id;

    if (GDBusConnection* bus = SessionBus()) {
        CStatusNotifierItem::Handlers handlers;
        handlers.onMouse = [owner, id](UINT mouse) { PostTrayEvent(owner, id, mouse); };
        handlers.onCommand = [owner, id](UINT command) { PostTrayCommand(owner, id, command); };
        handlers.onRegistered = [this, raw](bool registered) { OnRegistered(*raw, registered); };
        raw->item = std::make_unique<CStatusNotifierItem>(bus, std::move(handlers));
        // Only one item per connection can be exported; a second icon goes to the XEmbed tray.
        if (!raw->item->IsExported()) raw->item.reset();
    }
    if (raw->item) {
        raw->item->SetTip(raw->tip);
        raw->item->SetIcon(raw->image);
        raw->item->SetMenu(state.menu);
    } else {
        ShowXEmbed(*raw);
        if (!raw->xembed) return false;
    }
    m_icons[{owner, id}] = std::move(icon);
    return true;
}

bool CGtkTray::ModifyIcon(const TrayIconState& state)
{
    auto it = m_icons.find({state.owner, state.id});
    if (it == m_icons.end()) return false;
    Icon& icon = *it->second;
    const bool newImage = icon.image != state.icon;
    icon.tip = state.tip;
    icon.image = state.icon;
    if (icon.item) {
        icon.item->SetTip(icon.tip);
        if (newImage) icon.item->SetIcon(icon.image);
        icon.item->SetMenu(state.menu);
    }
    if (icon.xembed) {
        icon.xembed->SetTip(icon.tip);
        if (newImage) icon.xembed->SetIcon(icon.image);
    }
    return true;
}

void CGtkTray::DeleteIcon(HWND owner, UINT id)
{
    m_icons.erase({owner, id});
}

UINT CGtkTray::TrackPopupMenu(const std::vector<PopupMenuItem>& items, POINT, HWND)
{
    return CGtkPopupMenu::Track(items);
}

void CGtkTray::OnRegistered(Icon& icon, bool registered)
{
    if (registered) {
        if (icon.xembed) icon.xembed->SetVisible(false);
    } else {
        ShowXEmbed(icon);
    }
}

void CGtkTray::ShowXEmbed(Icon& icon)
{
    if (!icon.xembed) {
        const HWND owner = icon.owner;
        const UINT id = icon.id;
        icon.xembed = CXEmbedTrayIcon::Create([owner, id](UINT mouse) { PostTrayEvent(owner, id, mouse); });
        if (!icon.xembed) return;
        icon.xembed->SetTip(icon.tip);
        icon.xembed->SetIcon(icon.image);
        return;
    }
    icon.xembed->SetVisible(true);
}

const CGtkTray::Icon* CGtkTray::Find(HWND owner, UINT id) const
{
    auto it = m_icons.find({owner, id});
    return it == m_icons.end() ? nullptr : it->second.get();
}

CGtkTray::Mode CGtkTray::GetMode(HWND owner, UINT id) const
{
    const Icon* icon = Find(owner, id);
    if (!icon) return Mode::Absent;
    if (icon->item && icon->item->IsRegistered()) return Mode::StatusNotifier;
    if (icon->xembed && icon->xembed->IsVisible()) return Mode::XEmbed;
    return icon->item ? Mode::Pending : Mode::Absent;
}

const CStatusNotifierItem* CGtkTray::GetStatusNotifierItem(HWND owner, UINT id) const
{
    const Icon* icon = Find(owner, id);
    return icon ? icon->item.get() : nullptr;
}

const CXEmbedTrayIcon* CGtkTray::GetXEmbedIcon(HWND owner, UINT id) const
{
    const Icon* icon = Find(owner, id);
    return icon ? icon->xembed.get() : nullptr;
}

} // namespace orv
