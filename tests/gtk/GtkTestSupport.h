#pragma once
// Helpers for tests of the real back end: the toolkit comes up once for the
// whole program (GtkEnvironment.cpp); these pump its loop and read the screen.
#include <gtk/gtk.h>

#include "framework/gtk/CGtkNativeChild.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

namespace orv::gtktest {

// Runs the main loop until pred holds or the time is up; returns pred().
// Between looks it waits in the loop itself, as the client does: a sleep
// there would hold every synchronous question of the web process (a page's
// window.open, say) for its length.
inline bool PumpUntil(const std::function<bool()>& pred, int timeoutMs = 3000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Wakes the wait now and then to look at pred and the clock; below the
    // toolkit's redraw, so that a slow pred cannot keep the paint from running.
    const guint tick = g_timeout_add_full(G_PRIORITY_LOW, 5, [](gpointer) { return gboolean(G_SOURCE_CONTINUE); },
                                          nullptr, nullptr);
    bool held = pred();
    while (!held && std::chrono::steady_clock::now() <= end) {
        gtk_main_iteration_do(TRUE);
        while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
        held = pred();
    }
    g_source_remove(tick);
    return held;
}

inline void PumpFor(int ms)
{
    PumpUntil([] { return false; }, ms);
}

// Where the X server has a top-level window (empty while it is not shown).
inline RECT NativeGeometry(HWND hwnd)
{
    GtkWindow* window = orv::gtk::GetGtkWindow(hwnd);
    GdkWindow* w = window ? gtk_widget_get_window(GTK_WIDGET(window)) : nullptr;
    if (!w || !gdk_window_is_visible(w)) return {};
    int x = 0, y = 0;
    gdk_window_get_origin(w, &x, &y);
    return {x, y, x + gdk_window_get_width(w), y + gdk_window_get_height(w)};
}

// Pixel of the screen as 0x00RRGGBB.
inline std::uint32_t ScreenPixel(int x, int y)
{
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, 1, 1);
    if (!shot) return 0xFFFFFFFFu;
    const guchar* p = gdk_pixbuf_read_pixels(shot);
    std::uint32_t rgb = (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
    g_object_unref(shot);
    return rgb;
}

inline bool SaveScreenshot(const std::string& path, int x, int y, int w, int h)
{
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, w, h);
    if (!shot) return false;
    bool ok = gdk_pixbuf_save(shot, path.c_str(), "png", nullptr, nullptr);
    g_object_unref(shot);
    return ok;
}

// Real input through the X server's test extension (xdotool), for example
// "mousemove 450 340 mousedown 1". Returns whether xdotool ran.
inline bool Xdo(const std::string& commands)
{
    std::string line = "xdotool " + commands + " >/dev/null 2>&1";
    return std::system(line.c_str()) == 0;
}

} // namespace orv::gtktest
