#pragma once
// The icon in an XEmbed system tray (X11 panels without a
// StatusNotifierWatcher). Left click activates, right click asks for the menu.
// Where no tray manager runs, the icon simply stays unembedded and unseen.
#include <functional>
#include <memory>
#include <string>

#include <gtk/gtk.h>

#include "framework/draw/CIcon.h"

namespace orv {

class CXEmbedTrayIcon {
public:
    using MouseHandler = std::function<void(UINT mouseMessage)>;

    // Shown at once; set its tip and icon before the main loop runs again.
    // Null when the display cannot have one (no display, or not X11).
    static std::unique_ptr<CXEmbedTrayIcon> Create(MouseHandler onMouse);
    ~CXEmbedTrayIcon();
    CXEmbedTrayIcon(const CXEmbedTrayIcon&) = delete;
    CXEmbedTrayIcon& operator=(const CXEmbedTrayIcon&) = delete;

    void SetVisible(bool visible);
    bool IsVisible() const;
    // True once a tray manager has taken the icon in.
    bool IsEmbedded() const;
    // Where the icon is on screen; false while it is not embedded.
    bool GetScreenArea(RECT& area) const;
    void SetTip(const CString& tip);
    void SetIcon(std::shared_ptr<const CIcon> icon);
    // Called when a tray manager takes the icon in or lets it go (its
    // _NET_SYSTEM_TRAY_S<n> selection got a new owner, or none).
    void SetEmbeddedHandler(std::function<void()> onEmbedded) { m_onEmbedded = std::move(onEmbedded); }

private:
    explicit CXEmbedTrayIcon(MouseHandler onMouse);

    static void OnActivate(GObject*, void* self);
    static void OnPopupMenu(GObject*, guint button, guint time, void* self);
    static gboolean OnSizeChanged(GObject*, gint size, void* self);
    static void OnEmbeddedChanged(GObject*, GParamSpec*, void* self);
    void ShowFrame(int size);

    MouseHandler m_onMouse;
    std::function<void()> m_onEmbedded;
    GObject* m_pIcon { nullptr }; // the GtkStatusIcon
    std::shared_ptr<const CIcon> m_pImage;
    int m_nSize { 0 };
};

} // namespace orv
