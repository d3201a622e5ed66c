#include "framework/gtk/CGtkNativeChild.h"

#include <algorithm>

#include "framework/window/CWnd.h"
#include "framework/gtk/CGtkNativeWindow.h"

namespace orv::gtk {

CGtkNativeChild::CGtkNativeChild(GtkWidget* widget) : m_widget(widget)
{
    // A new widget's reference is floating; sinking makes it ours, so taking the widget out of a
    // container in Place does not destroy it.
    if (m_widget) g_object_ref_sink(m_widget);
}

CGtkNativeChild::~CGtkNativeChild()
{
    if (!m_widget) return;
    if (GtkWidget* parent = gtk_widget_get_parent(m_widget)) gtk_container_remove(GTK_CONTAINER(parent), m_widget);
    g_object_unref(m_widget);
}

void CGtkNativeChild::Place(INativeWindow* topLevel, const RECT& rect, bool visible)
{
    if (!m_widget) return;
    auto* window = static_cast<CGtkNativeWindow*>(topLevel);
    GtkWidget* container = window ? GTK_WIDGET(window->Container()) : nullptr;
    GtkWidget* parent = gtk_widget_get_parent(m_widget);
    if (parent != container) {
        // A widget can have one parent only, so it leaves the old container before it enters the
        // new one. A null top-level just takes it out.
        if (parent) gtk_container_remove(GTK_CONTAINER(parent), m_widget);
        if (container) gtk_fixed_put(GTK_FIXED(container), m_widget, rect.left, rect.top);
    }
    m_container = container;
    if (!container) return;
    gtk_fixed_move(GTK_FIXED(container), m_widget, rect.left, rect.top);
    gtk_widget_set_size_request(m_widget, std::max<LONG>(1, rect.Width()), std::max<LONG>(1, rect.Height()));
    if (visible && !rect.IsEmpty()) gtk_widget_show(m_widget);
    else gtk_widget_hide(m_widget);
}

void CGtkNativeChild::TakeFocus()
{
    if (!m_widget || !m_container) return;
    GtkWidget* target = m_widget;
    if (!gtk_widget_get_can_focus(target) && GTK_IS_BIN(target)) target = gtk_bin_get_child(GTK_BIN(target));
    if (target && gtk_widget_get_can_focus(target) && !gtk_widget_is_focus(target)) gtk_widget_grab_focus(target);
}

GtkWindow* GetGtkWindow(HWND hwnd)
{
    CWnd* wnd = CWnd::FromHandle(hwnd);
    if (!wnd) return nullptr;
    auto* native = static_cast<CGtkNativeWindow*>(wnd->GetTopLevelParent()->GetNativeWindow());
    return native ? native->Window() : nullptr;
}

GtkFixed* GetChildContainer(HWND hwnd)
{
    CWnd* wnd = CWnd::FromHandle(hwnd);
    if (!wnd) return nullptr;
    auto* native = static_cast<CGtkNativeWindow*>(wnd->GetTopLevelParent()->GetNativeWindow());
    return native ? native->Container() : nullptr;
}

bool ClipOutNativeChildren(GtkWidget* container, cairo_t* cr)
{
    GdkRectangle clip;
    if (!gdk_cairo_get_clip_rectangle(cr, &clip)) return false;
    if (!container || !gtk_widget_get_visible(container)) return true;
    cairo_region_t* left = cairo_region_create_rectangle(&clip);
    gtk_container_foreach(
        GTK_CONTAINER(container),
        [](GtkWidget* child, gpointer data) {
            if (!gtk_widget_get_visible(child) || !gtk_widget_get_mapped(child)) return;
            GtkAllocation area;
            gtk_widget_get_allocation(child, &area);
            // A widget not laid out yet has a 1 by 1 allocation and hides nothing, so it is not
            // cut out.
            if (area.width > 1 && area.height > 1) cairo_region_subtract_rectangle(static_cast<cairo_region_t*>(data), &area);
        },
        left);
    const bool uncovered = !cairo_region_is_empty(left);
    if (uncovered) {
        gdk_cairo_region(cr, left);
        cairo_clip(cr);
    }
    cairo_region_destroy(left);
    return uncovered;
}

} // namespace orv::gtk
