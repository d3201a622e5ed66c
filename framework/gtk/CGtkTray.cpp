/*
 * Keeps the tray icons of the program and chooses, icon by icon, between a StatusNotifierItem on
 * the session bus and an XEmbed icon. AddIcon tries the bus first; the item's later answers reach
 * OnShown, which brings up or hides the XEmbed copy. Changes of the tray manager and of embedding
 * lead to ReportShown, which tells the owner when visibility really changed. Clicks and commands
 * are posted under owner and id. Everything runs on the main context.
 */
#include "framework/gtk/CGtkTray.h"

#include <string>

#include <gdk/gdkx.h>

#include "framework/gtk/CGtkPopupMenu.h"

namespace orv {

CGtkTray::CGtkTray()
    : m_pPrevious(SetTrayHost(this))
{
}

CGtkTray::~CGtkTray()
{
    // The signal and the timer go first, as both callbacks walk m_icons.
    if (m_pTraySelection) g_signal_handlers_disconnect_by_data(m_pTraySelection, this);
    if (m_nRecheck) g_source_remove(m_nRecheck);
    m_icons.clear();
    if (m_pBus) g_object_unref(m_pBus);
    // If another host has been installed since, it is left in place.
    if (GetTrayHost() == this) SetTrayHost(m_pPrevious);
}

// Connects on first use and tries just once. A failure is remembered as null, so later icons go
// straight to XEmbed without another blocking attempt.
GDBusConnection* CGtkTray::SessionBus()
{
    if (!m_bBusTried) {
        m_bBusTried = true;
        m_pBus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    }
    return m_pBus;
}

void CGtkTray::WatchTrayManager()
{
    if (m_pTraySelection) return;
    GdkScreen* screen = gdk_screen_get_default();
    GdkDisplay* display = gdk_display_get_default();
    if (!screen || !display) return;
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(gdk_x11_screen_get_screen_number(screen));
    // GTK's clipboard object can stand for any X selection, and its owner-change signal reports
    // when a tray manager takes or drops this one. For screen 0 the name is _NET_SYSTEM_TRAY_S0.
    m_pTraySelection = gtk_clipboard_get_for_display(display, gdk_atom_intern(name.c_str(), FALSE));
    if (m_pTraySelection)
        g_signal_connect(m_pTraySelection, "owner-change", G_CALLBACK(&CGtkTray::OnTrayManagerChanged), this);
}

void CGtkTray::OnTrayManagerChanged(GtkClipboard*, GdkEvent*, void* self)
{
    auto* tray = static_cast<CGtkTray*>(self);
    constexpr guint kRecheckMs = 100;
    constexpr int kRechecks = 30;
    // Thirty checks at 100 ms cover about three seconds. A further change in that time refills the
    // count but keeps the running timer.
    tray->m_nRechecksLeft = kRechecks;
    if (!tray->m_nRecheck) tray->m_nRecheck = g_timeout_add(kRecheckMs, &CGtkTray::OnRecheck, tray);
    for (auto& entry : tray->m_icons) tray->ReportShown(*entry.second);
}

gboolean CGtkTray::OnRecheck(void* self)
{
    auto* tray = static_cast<CGtkTray*>(self);
    for (auto& entry : tray->m_icons) tray->ReportShown(*entry.second);
    if (--tray->m_nRechecksLeft > 0) return G_SOURCE_CONTINUE;
    // Cleared because the source ends here: the destructor must not remove it again, and the next
    // change has to be able to start a new one.
    tray->m_nRecheck = 0;
    return G_SOURCE_REMOVE;
}

// True means that the icon is kept, not that it can be seen yet: the watcher answers later. It
// fails when neither kind of icon could be made.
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
        // The raw pointer stays good because the Icon lives on the heap, and moving its unique_ptr
        // into m_icons does not move it. The Icon also owns the item that makes this call.
        handlers.onShown = [this, raw](bool shown) { OnShown(*raw, shown); };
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
    // Compares the pointers, not the pixels: the same CIcon object is not sent again.
    const bool newImage = icon.image != state.icon;
    icon.tip = state.tip;
    icon.image = state.icon;
    if (icon.item) {
        icon.item->SetTip(icon.tip);
        if (newImage) icon.item->SetIcon(icon.image);
        icon.item->SetMenu(state.menu);
    }
    // A hidden XEmbed icon is updated too, since ShowXEmbed later makes it visible without setting
    // tip or image again.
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
    // The menu opens at the pointer, so the given position and owner are not used.
    return CGtkPopupMenu::Track(items);
}

void CGtkTray::OnShown(Icon& icon, bool shown)
{
    if (shown) {
        // Hidden and not destroyed, so that it can return quickly if the watcher or its host goes
        // away.
        if (icon.xembed) icon.xembed->SetVisible(false);
    } else {
        ShowXEmbed(icon);
    }
    ReportShown(icon);
}

// An XEmbed icon counts only once a tray has embedded it; being visible is not enough.
bool CGtkTray::IsShown(const Icon& icon)
{
    if (icon.item && icon.item->IsShown()) return true;
    return icon.xembed && icon.xembed->IsVisible() && icon.xembed->IsEmbedded();
}

void CGtkTray::ReportShown(Icon& icon)
{
    const bool shown = IsShown(icon);
    if (shown == icon.shown) return;
    icon.shown = shown;
    PostTrayShownChanged(icon.owner, icon.id);
}

bool CGtkTray::IsIconShown(HWND owner, UINT id) const
{
    const Icon* icon = Find(owner, id);
    return icon && IsShown(*icon);
}

void CGtkTray::ShowXEmbed(Icon& icon)
{
    if (!icon.xembed) {
        const HWND owner = icon.owner;
        const UINT id = icon.id;
        icon.xembed = CXEmbedTrayIcon::Create([owner, id](UINT mouse) { PostTrayEvent(owner, id, mouse); });
        if (!icon.xembed) return;
        // The reference to icon is valid for as long as the handler can run, because the Icon owns
        // the XEmbed object that holds it.
        icon.xembed->SetEmbeddedHandler([this, &icon] { ReportShown(icon); });
        WatchTrayManager();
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

// Tells which route is in use, which is less strict than IsShown: XEmbed is returned for a visible
// icon even before a tray has embedded it.
CGtkTray::Mode CGtkTray::GetMode(HWND owner, UINT id) const
{
    const Icon* icon = Find(owner, id);
    if (!icon) return Mode::Absent;
    if (icon->item && icon->item->IsShown()) return Mode::StatusNotifier;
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
