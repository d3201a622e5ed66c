#pragma once
// The tray back end of the GTK client. Each icon is a StatusNotifierItem
// (KDE, Xfce, GNOME with its AppIndicator extension, most Wayland panels)
// while a StatusNotifierWatcher runs, and an XEmbed tray icon while none
// does, or while the watcher has no host; it moves between the two as
// watchers and hosts come and go. With neither a host nor a tray manager the
// icon is not seen, and IsIconShown says so. Installs itself as
// the tray back end while it lives.
#include <map>
#include <memory>
#include <utility>

#include <gio/gio.h>
#include <gtk/gtk.h>

#include "framework/shell/TrayIcon.h"
#include "framework/gtk/CStatusNotifierItem.h"
#include "framework/gtk/CXEmbedTrayIcon.h"

namespace orv {

class CGtkTray : public ITrayHost {
public:
    enum class Mode {
        Absent,         // no such icon, or nowhere to show it
        Pending,        // on the bus, waiting for a watcher to take it
        StatusNotifier, // registered with a watcher that has a host
        XEmbed,         // shown as an XEmbed tray icon
    };

    CGtkTray();
    ~CGtkTray() override;
    CGtkTray(const CGtkTray&) = delete;
    CGtkTray& operator=(const CGtkTray&) = delete;

    bool AddIcon(const TrayIconState& state) override;
    bool ModifyIcon(const TrayIconState& state) override;
    void DeleteIcon(HWND owner, UINT id) override;
    UINT TrackPopupMenu(const std::vector<PopupMenuItem>& items, POINT at, HWND owner) override;
    bool IsIconShown(HWND owner, UINT id) const override;

    Mode GetMode(HWND owner, UINT id) const;
    const CStatusNotifierItem* GetStatusNotifierItem(HWND owner, UINT id) const;
    const CXEmbedTrayIcon* GetXEmbedIcon(HWND owner, UINT id) const;

private:
    struct Icon {
        HWND owner { nullptr };
        UINT id { 0 };
        CString tip;
        std::shared_ptr<const CIcon> image;
        std::unique_ptr<CStatusNotifierItem> item;
        std::unique_ptr<CXEmbedTrayIcon> xembed;
        bool shown { false }; // as last reported to the owner
    };

    GDBusConnection* SessionBus();
    // The tray manager's selection (_NET_SYSTEM_TRAY_S<n>): a new owner, or
    // none, changes whether XEmbed icons are shown. GTK lets an icon go
    // without saying so, so each change is followed by a short re-check.
    void WatchTrayManager();
    static void OnTrayManagerChanged(GtkClipboard*, GdkEvent*, void* self);
    static gboolean OnRecheck(void* self);
    void OnShown(Icon& icon, bool shown);
    static bool IsShown(const Icon& icon);
    void ReportShown(Icon& icon);
    void ShowXEmbed(Icon& icon);
    const Icon* Find(HWND owner, UINT id) const;

    ITrayHost* m_pPrevious { nullptr };
    GDBusConnection* m_pBus { nullptr };
    bool m_bBusTried { false };
    GtkClipboard* m_pTraySelection { nullptr };
    guint m_nRecheck { 0 };
    int m_nRechecksLeft { 0 };
    std::map<std::pair<HWND, UINT>, std::unique_ptr<Icon>> m_icons;
};

} // namespace orv
