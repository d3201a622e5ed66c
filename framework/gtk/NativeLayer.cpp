/*
 * Keeps one widget inside the native layer of whichever top-level window the framework names.
 * Place does the work on each call: it looks up the layer, moves the widget there if its parent
 * differs, then sets its position, size and visibility. With no window or no layer the widget is
 * left without a parent and hidden.
 */
#include "framework/gtk/NativeLayer.h"

#include <algorithm>

namespace orv {

namespace {

class CGtkNativeChild : public INativeChild {
public:
    explicit CGtkNativeChild(GtkWidget* widget) : m_widget(GTK_WIDGET(g_object_ref(widget)))
    {
        // The reference held here keeps the object's memory but does not stop a destroy, so the
        // flag tells Place to leave a destroyed widget alone.
        g_signal_connect(m_widget, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
            static_cast<CGtkNativeChild*>(self)->m_destroyed = true;
        }), this);
    }
    ~CGtkNativeChild() override
    {
        g_signal_handlers_disconnect_by_data(m_widget, this);
        if (GtkWidget* parent = gtk_widget_get_parent(m_widget)) gtk_container_remove(GTK_CONTAINER(parent), m_widget);
        g_object_unref(m_widget);
    }
    CGtkNativeChild(const CGtkNativeChild&) = delete;
    CGtkNativeChild& operator=(const CGtkNativeChild&) = delete;

    void Place(INativeWindow* topLevel, const RECT& rect, bool visible) override
    {
        if (m_destroyed) return; // its web view is gone
        GtkWidget* window = topLevel ? static_cast<GtkWidget*>(topLevel->NativeHandle()) : nullptr;
        GtkWidget* layer = window ? static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(window), kNativeLayerKey)) : nullptr;
        if (layer && !GTK_IS_FIXED(layer)) layer = nullptr;
        GtkWidget* parent = gtk_widget_get_parent(m_widget);
        if (parent != layer) {
            // Removal drops the container's reference; the one taken in the constructor keeps the
            // widget alive between two parents.
            if (parent) gtk_container_remove(GTK_CONTAINER(parent), m_widget);
            if (layer) gtk_fixed_put(GTK_FIXED(layer), m_widget, rect.left, rect.top);
        } else if (layer) {
            gtk_fixed_move(GTK_FIXED(layer), m_widget, rect.left, rect.top);
        }
        // Clamped because GTK reads -1 as no request: a width of -1 would give the natural size
        // instead of 0.
        gtk_widget_set_size_request(m_widget, std::max(0, int(rect.Width())), std::max(0, int(rect.Height())));
        gtk_widget_set_visible(m_widget, layer && visible && !rect.IsEmpty());
    }

private:
    GtkWidget* m_widget;
    bool m_destroyed = false;
};

} // namespace

std::unique_ptr<INativeChild> CreateGtkNativeChild(GtkWidget* widget)
{
    return std::make_unique<CGtkNativeChild>(widget);
}

} // namespace orv
