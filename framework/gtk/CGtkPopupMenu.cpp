#include "framework/gtk/CGtkPopupMenu.h"

#include <gdk/gdkx.h>

#include "framework/gtk/CDbusMenu.h"

namespace orv {

namespace {

GtkMenu* g_pCurrent = nullptr;
constexpr const char* kCommandKey = "orv-command";

// Menus want the event that opened them; the click that asked for this one
// came through the message queue and is gone, so a press at the pointer
// stands in for it.
GdkEvent* NewTriggerEvent(GdkDisplay* display)
{
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    GdkWindow* root = gdk_screen_get_root_window(gdk_display_get_default_screen(display));
    if (!pointer || !root) return nullptr;
    GdkEvent* event = gdk_event_new(GDK_BUTTON_PRESS);
    event->button.window = GDK_WINDOW(g_object_ref(root));
    event->button.send_event = TRUE;
    event->button.time = GDK_CURRENT_TIME;
    event->button.button = GDK_BUTTON_SECONDARY;
    gdouble x = 0;
    gdouble y = 0;
    gdk_window_get_device_position_double(root, pointer, &x, &y, nullptr);
    event->button.x = event->button.x_root = x;
    event->button.y = event->button.y_root = y;
    gdk_event_set_device(event, pointer);
    return event;
}

gboolean QuitLoop(void* loop)
{
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

} // namespace

GtkMenu* CGtkPopupMenu::Current()
{
    return g_pCurrent;
}

void CGtkPopupMenu::OnItemActivate(GtkMenuItem* item, void* result)
{
    *static_cast<UINT*>(result) = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(item), kCommandKey));
}

void CGtkPopupMenu::OnDeactivate(GtkMenuShell*, void* loop)
{
    // The chosen item is activated right after the menu deactivates, in the
    // same call: end the wait only once that has run.
    g_idle_add_full(G_PRIORITY_HIGH_IDLE, &QuitLoop, g_main_loop_ref(static_cast<GMainLoop*>(loop)),
                    reinterpret_cast<GDestroyNotify>(&g_main_loop_unref));
}

UINT CGtkPopupMenu::Track(const std::vector<PopupMenuItem>& items)
{
    GdkDisplay* display = gdk_display_get_default();
    if (g_pCurrent || items.empty() || !display || !GDK_IS_X11_DISPLAY(display)) return 0;

    UINT result = 0;
    GtkWidget* menu = gtk_menu_new();
    g_object_ref_sink(menu);
    for (const PopupMenuItem& item : items) {
        GtkWidget* widget = nullptr;
        if (item.separator) {
            widget = gtk_separator_menu_item_new();
        } else {
            widget = gtk_menu_item_new_with_mnemonic(CDbusMenu::MnemonicLabel(item.text).c_str());
            gtk_widget_set_sensitive(widget, !item.grayed);
            g_object_set_data(G_OBJECT(widget), kCommandKey, GUINT_TO_POINTER(item.id));
            g_signal_connect(widget, "activate", G_CALLBACK(&CGtkPopupMenu::OnItemActivate), &result);
        }
        gtk_widget_show(widget);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
    }

    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    const gulong deactivate = g_signal_connect(menu, "deactivate", G_CALLBACK(&CGtkPopupMenu::OnDeactivate), loop);
    GdkEvent* trigger = NewTriggerEvent(display);
    if (trigger) {
        gtk_menu_popup_at_pointer(GTK_MENU(menu), trigger);
        gdk_event_free(trigger);
    }
    // A menu that could not take the pointer is not shown and never deactivates.
    if (trigger && gtk_widget_get_visible(menu)) {
        g_pCurrent = GTK_MENU(menu);
        g_main_loop_run(loop);
        g_pCurrent = nullptr;
    }
    g_signal_handler_disconnect(menu, deactivate);
    // Items must not write into `result` once this returns.
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* child = children; child; child = child->next) g_signal_handlers_disconnect_by_data(child->data, &result);
    g_list_free(children);
    gtk_widget_destroy(menu);
    g_object_unref(menu);
    g_main_loop_unref(loop);
    return result;
}

} // namespace orv
