#pragma once
// The tray back end of the GTK client. Each icon is a StatusNotifierItem
// (KDE, Xfce, GNOME with its AppIndicator extension, most Wayland panels)
// while a StatusNotifierWatcher runs, and an XEmbed tray icon while none
// does; it moves between the two as watchers come and go. With neither a
// watcher nor a tray manager the icon is simply not seen. Installs itself as
// the tray back end while it lives.
#include <map>
#include <memory>
#include <utility>

#include <gio/gio.h>

#include "framework/shell/TrayIcon.h"
#include "framework/gtk/CStatusNotifierItem.h"
#include "framework/gtk/CXEmbedTrayIcon.h"

namespace orv {

class CGtkTray : public ITrayHost {
public:
    enum class Mode {
        Absent,         // no such icon, or nowhere to show it
        Pending,        // on the bus, waiting for a watcher to take it
        StatusNotifier, // registered with a watcher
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
    };

    GDBusConnection* SessionBus();
    void OnRegistered(Icon& icon, bool registered);
    void ShowXEmbed(Icon& icon);
    const Icon* Find(HWND owner, UINT id) const;

    ITrayHost* m_pPrevious { nullptr };
    GDBusConnection* m_pBus { nullptr };
    bool m_bBusTried { false };
    std::map<std::pair<HWND, UINT>, std::unique_ptr<Icon>> m_icons;
};

} // namespace orv
