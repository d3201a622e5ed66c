#include "framework/gtk/CGtkNativeChild.h"

#include <algorithm>

#include "framework/window/CWnd.h"
#include "framework/gtk/CGtkNativeWindow.h"

namespace orv::gtk {

CGtkNativeChild::CGtkNativeChild(GtkWidget* widget) : m_widget(widget)
{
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

} // namespace orv::gtk
