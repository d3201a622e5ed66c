#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdint>

#include "framework/gtk/CGtkNativeChild.h"
#include "tests/gtk/GtkTestSupport.h"

using namespace orv::gtktest;

namespace {

// A top-level with a container holding one child at (20, 10), 50 x 40, as a
// window holds the page's view; what the window itself would paint is read
// back from an image of its size.
class NativeChildPaint : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_decorated(GTK_WINDOW(m_window), FALSE);
        gtk_window_resize(GTK_WINDOW(m_window), 100, 80);
        m_fixed = gtk_fixed_new();
        gtk_container_add(GTK_CONTAINER(m_window), m_fixed);
        m_child = gtk_event_box_new();
        gtk_widget_set_size_request(m_child, 50, 40);
        gtk_fixed_put(GTK_FIXED(m_fixed), m_child, 20, 10);
        gtk_widget_show_all(m_window);
        ASSERT_TRUE(PumpUntil([&] {
            GtkAllocation a;
            gtk_widget_get_allocation(m_child, &a);
            return gtk_widget_get_mapped(m_child) && a.x == 20 && a.y == 10 && a.width == 50;
        }, 10000));
        m_image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 80);
    }

    void TearDown() override
    {
        cairo_surface_destroy(m_image);
        gtk_widget_destroy(m_window);
    }

    // Paints the image opaque where the window's paint is left to do, inside clip.
    bool Paint(const GdkRectangle& clip)
    {
        cairo_t* cr = cairo_create(m_image);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr, 0, 0, 0, 0);
        cairo_paint(cr);
        gdk_cairo_rectangle(cr, &clip);
        cairo_clip(cr);
        const bool left = orv::gtk::ClipOutNativeChildren(m_fixed, cr);
        if (left) {
            cairo_set_source_rgb(cr, 1, 0, 0);
            cairo_paint(cr);
        }
        cairo_destroy(cr);
        cairo_surface_flush(m_image);
        return left;
    }

    bool Painted(int x, int y)
    {
        const auto* row = cairo_image_surface_get_data(m_image) + y * cairo_image_surface_get_stride(m_image);
        return reinterpret_cast<const std::uint32_t*>(row)[x] != 0;
    }

    GtkWidget* m_window { nullptr };
    GtkWidget* m_fixed { nullptr };
    GtkWidget* m_child { nullptr };
    cairo_surface_t* m_image { nullptr };
};

TEST_F(NativeChildPaint, TheWindowPaintsOnlyAroundAVisibleChild)
{
    ASSERT_TRUE(Paint({0, 0, 100, 80}));
    struct Case { int x, y; bool painted; };
    const Case cases[] = {
        {5, 5, true}, {19, 30, true}, {70, 30, true}, {40, 50, true}, {99, 79, true},  // around it
        {20, 10, false}, {45, 30, false}, {69, 49, false},                              // under it
    };
    for (const Case& c : cases) EXPECT_EQ(Painted(c.x, c.y), c.painted) << c.x << "," << c.y;
}

TEST_F(NativeChildPaint, AClipInsideTheChildLeavesNothingToPaint)
{
    EXPECT_FALSE(Paint({30, 20, 10, 10}));
    EXPECT_FALSE(Painted(35, 25));
    // Reaching past the child's edge, the part outside it is still painted.
    EXPECT_TRUE(Paint({60, 20, 20, 10}));
    EXPECT_FALSE(Painted(65, 25));
    EXPECT_TRUE(Painted(75, 25));
}

TEST_F(NativeChildPaint, AHiddenChildLeavesItsAreaToTheWindow)
{
    gtk_widget_hide(m_child);
    ASSERT_TRUE(PumpUntil([&] { return !gtk_widget_get_mapped(m_child); }, 10000));
    ASSERT_TRUE(Paint({0, 0, 100, 80}));
    EXPECT_TRUE(Painted(45, 30));
    EXPECT_TRUE(Painted(5, 5));
}

}
