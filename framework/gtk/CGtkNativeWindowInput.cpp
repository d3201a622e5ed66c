#include "framework/gtk/CGtkNativeWindow.h"

#include <algorithm>
#include <cmath>

#include "framework/window/DragGeometry.h"

#include <gdk/gdkx.h>
#undef CursorShape  // X11's, not the framework's

// The native window's input: keys and buttons handed to the framework, and
// the move and resize loops (the desktop's, or our own where none runs them).

namespace orv::gtk {

namespace {

// Returns 0 for a key that has no mapping here, which OnKey takes as a sign to leave the event to
// GTK. The function keys are consecutive in both numberings, so F5 becomes VK_F1 + 4.
UINT VirtualKey(guint keyval)
{
    if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F24) return VK_F1 + (keyval - GDK_KEY_F1);
    switch (keyval) {
    case GDK_KEY_Escape: return VK_ESCAPE;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter: return VK_RETURN;
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab: return VK_TAB;
    case GDK_KEY_BackSpace: return VK_BACK;
    case GDK_KEY_Delete: return VK_DELETE;
    case GDK_KEY_space: return VK_SPACE;
    case GDK_KEY_Left: return VK_LEFT;
    case GDK_KEY_Up: return VK_UP;
    case GDK_KEY_Right: return VK_RIGHT;
    case GDK_KEY_Down: return VK_DOWN;
    case GDK_KEY_Shift_L:
    case GDK_KEY_Shift_R: return VK_SHIFT;
    case GDK_KEY_Control_L:
    case GDK_KEY_Control_R: return VK_CONTROL;
    case GDK_KEY_Alt_L:
    case GDK_KEY_Alt_R: return VK_MENU;
    case GDK_KEY_Page_Up: return 0x21;
    case GDK_KEY_Page_Down: return 0x22;
    case GDK_KEY_End: return 0x23;
    case GDK_KEY_Home: return 0x24;
    case GDK_KEY_Insert: return 0x2D;
    default: break;
    }
    // Letters fold to upper case, so 'a' and 'A' both give 0x41 and a key keeps its code whether
    // or not Shift is held.
    guint upper = gdk_keyval_to_upper(keyval);
    if ((upper >= 'A' && upper <= 'Z') || (upper >= '0' && upper <= '9')) return UINT(upper);
    return 0;
}

UINT KeyFlags(guint state)
{
    UINT flags = 0;
    if (state & GDK_BUTTON1_MASK) flags |= MK_LBUTTON;
    if (state & GDK_BUTTON3_MASK) flags |= MK_RBUTTON;
    return flags;
}

// The default covers the bottom right corner and also any value that is not a WMSZ_* edge.
GdkWindowEdge EdgeOf(int edge)
{
    switch (edge) {
    case WMSZ_LEFT: return GDK_WINDOW_EDGE_WEST;
    case WMSZ_RIGHT: return GDK_WINDOW_EDGE_EAST;
    case WMSZ_TOP: return GDK_WINDOW_EDGE_NORTH;
    case WMSZ_TOPLEFT: return GDK_WINDOW_EDGE_NORTH_WEST;
    case WMSZ_TOPRIGHT: return GDK_WINDOW_EDGE_NORTH_EAST;
    case WMSZ_BOTTOM: return GDK_WINDOW_EDGE_SOUTH;
    case WMSZ_BOTTOMLEFT: return GDK_WINDOW_EDGE_SOUTH_WEST;
    default: return GDK_WINDOW_EDGE_SOUTH_EAST;
    }
}

} // namespace

CGtkNativeWindow::LoopStart CGtkNativeWindow::StartLoop()
{
    // The press in progress, or else the pointer where it is now.
    LoopStart start { m_pressButton ? m_pressButton : 1, m_pressRootX, m_pressRootY, m_pressTime };
    // With no button down the stored root position belongs to an earlier press, so the pointer is
    // queried instead and button 1 stands in.
    if (!m_pressButton) {
        GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(m_window));
        gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &start.x, &start.y);
        start.time = GDK_CURRENT_TIME;
    }
    // The delegate is told before either kind of loop begins, because the loop takes over the
    // pointer and the framework may not get the button's release.
    m_delegate->OnNativeCaptureLost();
    return start;
}

void CGtkNativeWindow::BeginMoveLoop()
{
    const LoopStart start = StartLoop();
    if (!DesktopRunsLoops()) BeginOwnLoop(0, start);
    else gtk_window_begin_move_drag(Window(), gint(start.button), start.x, start.y, start.time);
}

void CGtkNativeWindow::BeginResizeLoop(int edge)
{
    const LoopStart start = StartLoop();
    if (!DesktopRunsLoops()) BeginOwnLoop(edge, start);
    else gtk_window_begin_resize_drag(Window(), EdgeOf(edge), gint(start.button), start.x, start.y, start.time);
}

bool CGtkNativeWindow::DesktopRunsLoops() const
{
    GdkScreen* screen = gtk_widget_get_screen(m_window);
    // GDK's stand-in for a missing window manager lets a window be sized
    // below its minimum and moves it on a left or top edge drag: ours keeps
    // the limits and the work area.
    if (GDK_IS_X11_SCREEN(screen))
        return gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_WM_MOVERESIZE"));
    return true;
}

// On X11 the vertical hint alone is tested and stands for both directions; other backends are
// taken to maximise by themselves.
bool CGtkNativeWindow::DesktopMaximizes() const
{
    GdkScreen* screen = gtk_widget_get_screen(m_window);
    if (GDK_IS_X11_SCREEN(screen))
        return gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_WM_STATE_MAXIMIZED_VERT"));
    return true;
}

void CGtkNativeWindow::BeginOwnLoop(int edge, const LoopStart& start)
{
    GdkWindow* gdkWindow = gtk_widget_get_window(m_window);
    // There is no GDK window before the widget is realized. A second call during a loop is
    // ignored, so the first start rectangle and pointer stay in force.
    if (!gdkWindow || m_loop.active) return;
    // Without a press in progress there is nothing to drag with.
    if (!m_pressButton) return;
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(m_window));
    // Owner events are off, so pointer events are reported against this window even over a native
    // child, and OwnEvent accepts them. If the grab fails, m_loop is left inactive.
    if (gdk_seat_grab(seat, gdkWindow, GDK_SEAT_CAPABILITY_ALL_POINTING, FALSE, nullptr, nullptr, nullptr,
                      nullptr) != GDK_GRAB_SUCCESS)
        return;
    m_loop = {true, edge, CurrentGeometry(), {start.x, start.y}};
}

void CGtkNativeWindow::OwnLoopTo(double rootX, double rootY)
{
    // Travel is measured from the loop's start, not from the last motion, so rounding and clamping
    // do not add up. With a start at x 500, a pointer at 530.4 rounds to 530 and gives a travel of
    // 30.
    POINT travel{LONG(std::lround(rootX)) - m_loop.pointer.x, LONG(std::lround(rootY)) - m_loop.pointer.y};
    RECT to = orv::DragRect(m_loop.start, m_loop.edge, travel, m_hints.minTrack, m_hints.maxTrack, GetWorkArea());
    // Motion that leaves the bounds as last reported, such as pulling further against a size
    // limit, asks for nothing new.
    if (to == m_reported) return;
    PlaceAt(to);
    // The loop decides the bounds: the framework hears them now, as it does
    // from a window manager's loop.
    ReportGeometry(to);
}

void CGtkNativeWindow::EndOwnLoop()
{
    m_loop.active = false;
    // OnButtonRelease returns before its own reset when a loop is active, so the press has to be
    // cleared here.
    m_pressButton = 0;
    gdk_seat_ungrab(gdk_display_get_default_seat(gtk_widget_get_display(m_window)));
}

// Native children can have GDK windows of their own, whose events may propagate up here with
// coordinates relative to the child. The mouse handlers use this test to drop them.
bool CGtkNativeWindow::OwnEvent(GdkWindow* window) const { return window == gtk_widget_get_window(m_window); }

gboolean CGtkNativeWindow::OnButtonPress(GtkWidget*, GdkEventButton* event, gpointer self)
{
    auto* w = static_cast<CGtkNativeWindow*>(self);
    // GDK sends extra double and triple press events beside the plain ones; they are skipped
    // because double clicks are worked out below.
    if (!w->OwnEvent(event->window) || event->type != GDK_BUTTON_PRESS) return FALSE;
    if (event->button != 1 && event->button != 3) return FALSE;
    w->m_pressButton = event->button;
    w->m_pressRootX = int(std::lround(event->x_root));
    w->m_pressRootY = int(std::lround(event->y_root));
    w->m_pressTime = event->time;
    // Floor, not a cast, keeps a point just outside the window outside: -0.5 becomes -1, where a
    // cast would give 0.
    POINT client{LONG(std::floor(event->x)), LONG(std::floor(event->y))};
    UINT message = WM_RBUTTONDOWN;
    if (event->button == 1) {
        gint doubleTime = 400, distance = 5;
        g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &doubleTime, "gtk-double-click-distance",
                     &distance, nullptr);
        // A double click cannot be the first half of another. With a 400 ms limit, presses in one
        // spot at 0, 200, 400 and 600 ms give down, double, down, double. The unsigned subtraction
        // stays right when the event clock wraps.
        bool isDouble = !w->m_lastWasDouble && event->time - w->m_lastClickTime <= guint32(doubleTime) &&
                        std::abs(event->x_root - w->m_lastClickX) <= distance &&
                        std::abs(event->y_root - w->m_lastClickY) <= distance;
        w->m_lastWasDouble = isDouble;
        w->m_lastClickTime = event->time;
        w->m_lastClickX = event->x_root;
        w->m_lastClickY = event->y_root;
        message = isDouble ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
    }
    // GDK's state describes the buttons just before the event, so a press has to add its own
    // button and a release, below, has to take its own away.
    UINT flags = KeyFlags(event->state) | (event->button == 1 ? MK_LBUTTON : MK_RBUTTON);
    w->m_delegate->OnNativeMouse(message, client, flags);
    return TRUE;
}

gboolean CGtkNativeWindow::OnButtonRelease(GtkWidget*, GdkEventButton* event, gpointer self)
{
    auto* w = static_cast<CGtkNativeWindow*>(self);
    if (!w->OwnEvent(event->window)) return FALSE;
    if (w->m_loop.active) {
        // The loop's release is its own, as a window manager's would be.
        if (event->button == w->m_pressButton) w->EndOwnLoop();
        return TRUE;
    }
    if (event->button != 1 && event->button != 3) return FALSE;
    // Releasing the other button leaves the noted press in place for a later loop.
    if (w->m_pressButton == event->button) w->m_pressButton = 0;
    POINT client{LONG(std::floor(event->x)), LONG(std::floor(event->y))};
    UINT flags = KeyFlags(event->state) & ~(event->button == 1 ? MK_LBUTTON : MK_RBUTTON);
    w->m_delegate->OnNativeMouse(event->button == 1 ? WM_LBUTTONUP : WM_RBUTTONUP, client, flags);
    return TRUE;
}

gboolean CGtkNativeWindow::OnMotion(GtkWidget*, GdkEventMotion* event, gpointer self)
{
    auto* w = static_cast<CGtkNativeWindow*>(self);
    if (!w->OwnEvent(event->window)) return FALSE;
    if (w->m_loop.active) {
        w->OwnLoopTo(event->x_root, event->y_root);
        return TRUE;
    }
    POINT client{LONG(std::floor(event->x)), LONG(std::floor(event->y))};
    w->m_delegate->OnNativeMouse(WM_MOUSEMOVE, client, KeyFlags(event->state));
    return TRUE;
}

gboolean CGtkNativeWindow::OnLeave(GtkWidget*, GdkEventCrossing* event, gpointer self)
{
    auto* w = static_cast<CGtkNativeWindow*>(self);
    // Into a native child (a web view) counts: our windows no longer have the pointer.
    if (w->OwnEvent(event->window)) w->m_delegate->OnNativeMouseLeave();
    return FALSE;
}

gboolean CGtkNativeWindow::OnKey(GtkWidget*, GdkEventKey* event, gpointer self)
{
    auto* w = static_cast<CGtkNativeWindow*>(self);
    UINT vk = VirtualKey(event->keyval);
    if (!vk) return FALSE;
    // A focus widget inside the window means a native child would receive this key; the delegate
    // is told so that it can decide. Its true result stops GTK from passing the key on, false lets
    // it through.
    bool toNativeChild = gtk_window_get_focus(w->Window()) != nullptr;
    UINT message = event->type == GDK_KEY_PRESS ? WM_KEYDOWN : WM_KEYUP;
    return w->m_delegate->OnNativeKey(message, vk, toNativeChild) ? TRUE : FALSE;
}

gboolean CGtkNativeWindow::OnFocusIn(GtkWidget*, GdkEventFocus*, gpointer self)
{
    s_focused = static_cast<CGtkNativeWindow*>(self);
    s_focused->m_delegate->OnNativeFocusChanged(true);
    return FALSE;
}

gboolean CGtkNativeWindow::OnFocusOut(GtkWidget*, GdkEventFocus*, gpointer self)
{
    if (s_focused == self) s_focused = nullptr;
    static_cast<CGtkNativeWindow*>(self)->m_delegate->OnNativeFocusChanged(false);
    return FALSE;
}

gboolean CGtkNativeWindow::OnGrabBroken(GtkWidget*, GdkEvent*, gpointer self)
{
    auto* w = static_cast<CGtkNativeWindow*>(self);
    // EndOwnLoop is not used, since it would release a grab that no longer exists. The delegate is
    // told whether or not a loop was running.
    if (w->m_loop.active) w->m_loop.active = false;  // the grab is gone already
    w->m_delegate->OnNativeCaptureLost();
    return FALSE;
}

} // namespace orv::gtk
