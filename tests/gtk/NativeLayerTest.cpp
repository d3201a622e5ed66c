/*
 * Checks how a native child widget is placed into, moved between and taken out of top-level
 * windows. Each LayeredWindow offers a real GTK window with a fixed layer, and the test drives one
 * child through a sequence of Place calls, reading the result back from the widget's parent,
 * visibility and allocation. The steps depend on each other: one widget is reused throughout, and
 * it is destroyed only at the end. Parent and visibility are checked right after the call, while
 * sizes need the main loop to run.
 */
#include <gtest/gtest.h>

#include "framework/gtk/NativeLayer.h"
#include "tests/gtk/support/GtkTestLoop.h"

namespace {

// Just enough of a native top-level: a GtkWindow with a GtkFixed layer over its content.
class LayeredWindow : public orv::INativeWindow {
public:
    LayeredWindow()
    {
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
        gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
        GtkWidget* overlay = gtk_overlay_new();
        gtk_container_add(GTK_CONTAINER(overlay), gtk_drawing_area_new());
        layer = gtk_fixed_new();
        gtk_overlay_add_overlay(GTK_OVERLAY(overlay), layer);
        gtk_container_add(GTK_CONTAINER(window), overlay);
        // Publishes the layer on the window object under the shared key, so it can be reached from
        // the window alone. NativeHandle returns that same window.
        g_object_set_data(G_OBJECT(window), orv::kNativeLayerKey, layer);
        gtk_widget_show_all(window);
    }
    ~LayeredWindow() override { gtk_widget_destroy(window); }

    void Show(bool) override {}
    void Hide() override {}
    void Minimize() override {}
    void Maximize(const RECT&) override {}
    void Restore(const RECT&) override {}
    void SetBounds(const RECT&) override {}
    void SetLayered(bool) override {}
    void PresentPixels(const orv::PixelView&) override {}
    void BeginMoveLoop() override {}
    void BeginResizeLoop(int) override {}
    void SetGeometryHints(const orv::GeometryHints&) override {}
    void SetCursor(orv::CursorShape) override {}
    void SetTitle(const std::wstring&) override {}
    void SetIcon(const std::vector<orv::IconImage>&) override {}
    void ShowTooltip(const std::wstring&, POINT) override {}
    void Raise() override {}
    void Focus() override {}
    void SetKeepAbove(bool) override {}
    RECT GetWorkArea() override { return {}; }
    void* NativeHandle() override { return window; }

    GtkWidget* window;
    GtkWidget* layer;
};

} // namespace

TEST(NativeLayer, ChildFollowsItsPlaceAndMovesBetweenWindows)
{
    LayeredWindow first, second;
    GtkWidget* widget = gtk_drawing_area_new();
    auto child = orv::CreateGtkNativeChild(widget);

    // The rectangle holds edges, not a size: 330 - 10 gives width 320 and 220 - 20 gives height
    // 200.
    child->Place(&first, RECT { 10, 20, 330, 220 }, true);
    // GTK assigns allocations during layout, which runs from the main loop, so the values are
    // polled rather than read at once.
    ASSERT_TRUE(gtktest::RunUntil([&] {
        GtkAllocation a;
        gtk_widget_get_allocation(widget, &a);
        return a.x == 10 && a.y == 20 && a.width == 320 && a.height == 200;
    }));
    EXPECT_EQ(gtk_widget_get_parent(widget), first.layer);
    EXPECT_TRUE(gtk_widget_get_visible(widget));

    child->Place(&first, RECT { 0, 0, 50, 40 }, false);
    EXPECT_FALSE(gtk_widget_get_visible(widget));

    child->Place(&second, RECT { 5, 5, 105, 55 }, true);
    EXPECT_EQ(gtk_widget_get_parent(widget), second.layer);
    ASSERT_TRUE(gtktest::RunUntil([&] {
        GtkAllocation a;
        gtk_widget_get_allocation(widget, &a);
        return a.x == 5 && a.y == 5 && a.width == 100 && a.height == 50;
    }));

    // Off screen: out of every window, and still alive for a later place.
    child->Place(nullptr, RECT {}, false);
    EXPECT_EQ(gtk_widget_get_parent(widget), nullptr);
    child->Place(&first, RECT { 1, 1, 11, 11 }, true);
    EXPECT_EQ(gtk_widget_get_parent(widget), first.layer);

    // Once the widget is gone, placing does nothing.
    gtk_widget_destroy(widget);
    // The raw widget pointer is not read from here on, because the destroy call may have freed it.
    child->Place(&second, RECT { 0, 0, 10, 10 }, true);
    child.reset();
}
