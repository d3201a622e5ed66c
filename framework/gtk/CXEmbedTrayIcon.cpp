/*
 * Wraps a GtkStatusIcon and turns its signals into mouse-message and embedding callbacks. Create
 * lets an object come into being only on an X11 display; the constructor then connects the signals
 * with the object itself as their data, and the destructor has to cut them again. SetIcon and the
 * size-changed signal both end in ShowFrame, which picks from the one kept image, so a picture set
 * before the tray has told its size is drawn afresh once it does.
 */
#include "framework/gtk/CXEmbedTrayIcon.h"

#include <gdk/gdkx.h>

#include "framework/core/Text.h"

namespace orv {

namespace {

// Straight ARGB bytes to the RGBA rows of a pixbuf.
GdkPixbuf* PixbufOf(const IconFrame& frame)
{
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, frame.width, frame.height);
    if (!pixbuf) return nullptr;
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            // The source rows are packed while the pixbuf's rows lie stride bytes apart, so each
            // side has its own offset. At width 16, pixel (2, 1) starts at source byte (1 * 16 +
            // 2) * 4 = 72.
            const unsigned char* src = &frame.argb[(std::size_t(y) * frame.width + x) * 4];
            guchar* dst = pixels + std::size_t(y) * stride + std::size_t(x) * 4;
            dst[0] = src[1];
            dst[1] = src[2];
            dst[2] = src[3];
            dst[3] = src[0];
        }
    }
    return pixbuf;
}

} // namespace

// GtkStatusIcon is deprecated, yet it is the one way into an XEmbed tray.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

std::unique_ptr<CXEmbedTrayIcon> CXEmbedTrayIcon::Create(MouseHandler onMouse)
{
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return nullptr;
    return std::unique_ptr<CXEmbedTrayIcon>(new CXEmbedTrayIcon(std::move(onMouse)));
}

CXEmbedTrayIcon::CXEmbedTrayIcon(MouseHandler onMouse)
    : m_onMouse(std::move(onMouse))
    // Made visible: one made hidden docks, then re-creates its window when shown.
    // The tray draws it only from the next main loop turn, once the picture is set.
    , m_pIcon(G_OBJECT(gtk_status_icon_new()))
{
    // No gtk_status_icon_set_name: it re-creates the docked window (the class
    // name comes from the program name anyway).
    g_signal_connect(m_pIcon, "activate", G_CALLBACK(&CXEmbedTrayIcon::OnActivate), this);
    g_signal_connect(m_pIcon, "popup-menu", G_CALLBACK(&CXEmbedTrayIcon::OnPopupMenu), this);
    g_signal_connect(m_pIcon, "size-changed", G_CALLBACK(&CXEmbedTrayIcon::OnSizeChanged), this);
    g_signal_connect(m_pIcon, "notify::embedded", G_CALLBACK(&CXEmbedTrayIcon::OnEmbeddedChanged), this);
}

CXEmbedTrayIcon::~CXEmbedTrayIcon()
{
    // Comes before the hiding, which can change the embedded property and would otherwise call
    // back into an object that is being destroyed.
    g_signal_handlers_disconnect_by_data(m_pIcon, this);
    gtk_status_icon_set_visible(GTK_STATUS_ICON(m_pIcon), FALSE);
    g_object_unref(m_pIcon);
}

void CXEmbedTrayIcon::SetVisible(bool visible)
{
    gtk_status_icon_set_visible(GTK_STATUS_ICON(m_pIcon), visible);
}

bool CXEmbedTrayIcon::IsVisible() const
{
    return gtk_status_icon_get_visible(GTK_STATUS_ICON(m_pIcon));
}

bool CXEmbedTrayIcon::IsEmbedded() const
{
    return gtk_status_icon_is_embedded(GTK_STATUS_ICON(m_pIcon));
}

bool CXEmbedTrayIcon::GetScreenArea(RECT& area) const
{
    GdkRectangle r {};
    if (!IsEmbedded() || !gtk_status_icon_get_geometry(GTK_STATUS_ICON(m_pIcon), nullptr, &r, nullptr)) return false;
    // Right and bottom lie one past the icon: x 100 with width 24 gives right 124.
    area = RECT {r.x, r.y, r.x + r.width, r.y + r.height};
    return true;
}

void CXEmbedTrayIcon::SetTip(const CString& tip)
{
    const std::string text = WideToUtf8(tip);
    gtk_status_icon_set_tooltip_text(GTK_STATUS_ICON(m_pIcon), text.c_str());
    gtk_status_icon_set_title(GTK_STATUS_ICON(m_pIcon), text.c_str());
}

void CXEmbedTrayIcon::SetIcon(std::shared_ptr<const CIcon> icon)
{
    m_pImage = std::move(icon);
    // 22 pixels stand in until the first size-changed signal has given the real size.
    ShowFrame(m_nSize > 0 ? m_nSize : 22);
}

void CXEmbedTrayIcon::ShowFrame(int size)
{
    const IconFrame* frame = m_pImage ? m_pImage->BestFrame(size) : nullptr;
    // Without an image or a fitting frame the tray keeps the picture it had.
    if (!frame) return;
    GdkPixbuf* pixbuf = PixbufOf(*frame);
    if (!pixbuf) return;
    gtk_status_icon_set_from_pixbuf(GTK_STATUS_ICON(m_pIcon), pixbuf);
    // The status icon holds its own reference to the pixbuf, so the one from PixbufOf is given
    // back here.
    g_object_unref(pixbuf);
}

G_GNUC_END_IGNORE_DEPRECATIONS

void CXEmbedTrayIcon::OnActivate(GObject*, void* self)
{
    auto* tray = static_cast<CXEmbedTrayIcon*>(self);
    if (tray->m_onMouse) tray->m_onMouse(WM_LBUTTONDOWN);
}

void CXEmbedTrayIcon::OnPopupMenu(GObject*, guint, guint, void* self)
{
    auto* tray = static_cast<CXEmbedTrayIcon*>(self);
    if (tray->m_onMouse) tray->m_onMouse(WM_RBUTTONDOWN);
}

void CXEmbedTrayIcon::OnEmbeddedChanged(GObject*, GParamSpec*, void* self)
{
    auto* tray = static_cast<CXEmbedTrayIcon*>(self);
    if (tray->m_onEmbedded) tray->m_onEmbedded();
}

gboolean CXEmbedTrayIcon::OnSizeChanged(GObject*, gint size, void* self)
{
    auto* tray = static_cast<CXEmbedTrayIcon*>(self);
    tray->m_nSize = size;
    tray->ShowFrame(size);
    // TRUE tells GTK that the picture was already updated for this size, so it does not scale the
    // old one.
    return TRUE;
}

} // namespace orv
