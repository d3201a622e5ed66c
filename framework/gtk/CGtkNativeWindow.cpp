#include "framework/gtk/CGtkNativeWindow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <malloc.h>

#include "framework/core/Text.h"
#include "framework/draw/AlphaShape.h"
#include "framework/gtk/CGtkNativeChild.h"
#include "framework/window/DragGeometry.h"

#include <gdk/gdkx.h>
#undef CursorShape  // X11's, not the framework's

// A GtkFixed that asks for no size of its own: the window's size is the
// framework's, whatever native children it holds.
struct OrvFixed {
    // The parent struct has to come first, here and in the class struct: GObject casts a pointer
    // to either one to its GtkFixed counterpart.
    GtkFixed parent;
};
struct OrvFixedClass {
    GtkFixedClass parent_class;
};
G_DEFINE_TYPE(OrvFixed, orv_fixed, GTK_TYPE_FIXED)

static void orv_fixed_get_preferred_size(GtkWidget*, gint* minimum, gint* natural)
{
    *minimum = 0;
    *natural = 0;
}

static void orv_fixed_class_init(OrvFixedClass* klass)
{
    GtkWidgetClass* widget = GTK_WIDGET_CLASS(klass);
    // Width and height queries have the same signature, so one function serves both. With a
    // minimum of 0 a wide web view cannot stop the window from being made smaller.
    widget->get_preferred_width = orv_fixed_get_preferred_size;
    widget->get_preferred_height = orv_fixed_get_preferred_size;
}

static void orv_fixed_init(OrvFixed*) {}

namespace orv::gtk {

namespace {

// A bounds report that differs from what we asked for is a stale one while
// the request is this recent.
constexpr gint64 kSettleUs = 400 * 1000;
constexpr guint kSettleMs = 500;

std::string Utf8(const std::wstring& text) { return WideToUtf8(text); }

// These are the CSS cursor names that gdk_cursor_new_from_name takes. Arrow, and a value outside
// the list, end as "default".
const char* CursorName(CursorShape shape)
{
    switch (shape) {
    case CursorShape::Hand: return "pointer";
    case CursorShape::SizeWE: return "ew-resize";
    case CursorShape::SizeNS: return "ns-resize";
    case CursorShape::SizeNWSE: return "nwse-resize";
    case CursorShape::SizeNESW: return "nesw-resize";
    case CursorShape::IBeam: return "text";
    case CursorShape::Wait: return "wait";
    case CursorShape::Arrow: break;
    }
    return "default";
}

// Gives the caller a reference to release, or null when the bytes do not decode.
GdkPixbuf* DecodePng(std::span<const unsigned char> png)
{
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (!loader) return nullptr;
    GdkPixbuf* pixbuf = nullptr;
    if (gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr) && gdk_pixbuf_loader_close(loader, nullptr)) {
        pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
        // The loader owns its pixbuf and drops it with its own last reference below, so the
        // picture needs one of its own to outlive it.
        if (pixbuf) g_object_ref(pixbuf);
    } else {
        gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
    return pixbuf;
}

} // namespace

CGtkNativeWindow::CGtkNativeWindow(const NativeWindowParams& params, INativeWindowDelegate* delegate)
    : m_delegate(delegate), m_layered(params.layered), m_requested(params.rect), m_reported(params.rect)
{
    m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(m_window);
    gtk_window_set_decorated(window, FALSE);
    gtk_widget_set_app_paintable(m_window, TRUE);
    gtk_window_set_title(window, Utf8(params.title).c_str());
    gtk_window_set_skip_taskbar_hint(window, !params.taskbar);
    gtk_window_set_skip_pager_hint(window, !params.taskbar);
    if (auto* owner = static_cast<CGtkNativeWindow*>(params.owner)) gtk_window_set_transient_for(window, owner->Window());
    ApplyVisual();

    m_fixed = GTK_WIDGET(g_object_new(orv_fixed_get_type(), nullptr));
    gtk_container_add(GTK_CONTAINER(m_window), m_fixed);
    gtk_widget_show(m_fixed);

    gtk_widget_add_events(m_window, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                        GDK_LEAVE_NOTIFY_MASK | GDK_ENTER_NOTIFY_MASK | GDK_KEY_PRESS_MASK |
                                        GDK_KEY_RELEASE_MASK | GDK_FOCUS_CHANGE_MASK | GDK_STRUCTURE_MASK);
    g_signal_connect(m_window, "draw", G_CALLBACK(OnDraw), this);
    g_signal_connect(m_window, "button-press-event", G_CALLBACK(OnButtonPress), this);
    g_signal_connect(m_window, "button-release-event", G_CALLBACK(OnButtonRelease), this);
    g_signal_connect(m_window, "motion-notify-event", G_CALLBACK(OnMotion), this);
    g_signal_connect(m_window, "leave-notify-event", G_CALLBACK(OnLeave), this);
    g_signal_connect(m_window, "key-press-event", G_CALLBACK(OnKey), this);
    g_signal_connect(m_window, "key-release-event", G_CALLBACK(OnKey), this);
    g_signal_connect(m_window, "configure-event", G_CALLBACK(OnConfigure), this);
    g_signal_connect(m_window, "window-state-event", G_CALLBACK(OnWindowState), this);
    g_signal_connect(m_window, "delete-event", G_CALLBACK(OnDelete), this);
    g_signal_connect(m_window, "focus-in-event", G_CALLBACK(OnFocusIn), this);
    g_signal_connect(m_window, "focus-out-event", G_CALLBACK(OnFocusOut), this);
    g_signal_connect(m_window, "grab-broken-event", G_CALLBACK(OnGrabBroken), this);
    g_signal_connect(m_window, "realize", G_CALLBACK(OnRealize), this);
    g_signal_connect(m_window, "map-event", G_CALLBACK(OnMapped), this);
    g_signal_connect(m_window, "notify::scale-factor", G_CALLBACK(OnScaleFactor), this);

    m_compositedHandler = g_signal_connect(gtk_widget_get_screen(m_window), "composited-changed",
                                           G_CALLBACK(OnCompositedChanged), this);

    gtk_window_move(window, params.rect.left, params.rect.top);
    gtk_window_resize(window, std::max<LONG>(1, params.rect.Width()), std::max<LONG>(1, params.rect.Height()));
}

CGtkNativeWindow* CGtkNativeWindow::s_focused = nullptr;

CGtkNativeWindow::~CGtkNativeWindow()
{
    if (s_focused == this) s_focused = nullptr;
    if (m_settleSource) g_source_remove(m_settleSource);
    if (m_loop.active) EndOwnLoop();
    g_signal_handler_disconnect(gtk_widget_get_screen(m_window), m_compositedHandler);
    g_signal_handlers_disconnect_by_data(m_window, this);
    if (m_tip) gtk_widget_destroy(m_tip);
    gtk_widget_destroy(m_window);
    if (m_surface) cairo_surface_destroy(m_surface);
}

// Only a layered window needs an alpha channel. On a screen without an RGBA visual it gets the
// system one as well.
void CGtkNativeWindow::ApplyVisual()
{
    GdkScreen* screen = gtk_widget_get_screen(m_window);
    GdkVisual* visual = m_layered ? gdk_screen_get_rgba_visual(screen) : nullptr;
    if (!visual) visual = gdk_screen_get_system_visual(screen);
    gtk_widget_set_visual(m_window, visual);
}

void CGtkNativeWindow::Show(bool activate)
{
    m_visible = true;
    gtk_window_set_focus_on_map(Window(), activate);
    // A window not on screen yet is only mapped by a present, and the X
    // server refuses the focus to it until then; a window manager need not
    // focus it on map either (openbox leaves an owned pop-up unfocused). It
    // asks again once it is mapped.
    if (activate) m_focusOnMap = !gtk_widget_get_mapped(m_window) || !WindowManaged();
    if (activate) gtk_window_present(Window());
    else gtk_widget_show(m_window);
}

bool CGtkNativeWindow::ScreenManaged(GdkScreen* screen)
{
    return !GDK_IS_X11_SCREEN(screen) ||
           gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_ACTIVE_WINDOW"));
}

void CGtkNativeWindow::TakeFocusUnmanaged() { FocusUnmanaged(m_window); }

void CGtkNativeWindow::FocusUnmanaged(GtkWidget* window)
{
    // The present's time is that of the player's last event, older than the
    // X server's last change of the focus once a window of ours was hidden:
    // the server would ignore it. Nobody else manages the focus here.
    if (GdkWindow* gdkWindow = gtk_widget_get_window(window)) gdk_window_focus(gdkWindow, GDK_CURRENT_TIME);
}

gboolean CGtkNativeWindow::OnMapped(GtkWidget*, GdkEvent*, gpointer self)
{
    auto* w = static_cast<CGtkNativeWindow*>(self);
    if (!std::exchange(w->m_focusOnMap, false) || !w->m_visible || w->m_iconified) return FALSE;
    if (w->WindowManaged()) gtk_window_present(w->Window());
    else w->TakeFocusUnmanaged();
    return FALSE;
}

void CGtkNativeWindow::Hide()
{
    m_visible = false;
    m_focusOnMap = false;
    ShowTooltip(L"", {});
    gtk_widget_hide(m_window);
}

void CGtkNativeWindow::Minimize()
{
    m_iconified = true;
    m_focusOnMap = false;
    ShowTooltip(L"", {});
    gtk_window_iconify(Window());
}

void CGtkNativeWindow::Maximize(const RECT& screen)
{
    m_iconified = false;
    m_maximized = true;
    gtk_window_deiconify(Window());
    // Our own placement works without a window manager; the state tells one
    // that is there. A window manager that maximises places the window
    // itself: a placement of ours first would be the place it keeps for the
    // restore.
    if (DesktopMaximizes()) {
        // The sizing limits would otherwise bind the window manager too, and a maximum size could
        // keep it from filling the screen.
        if (m_hinted) {
            gtk_window_set_geometry_hints(Window(), nullptr, nullptr, GdkWindowHints(0));
            m_hinted = false;
        }
        // No move is sent here. Recording the rectangle in both means that a desktop which picks
        // exactly this place causes no bounds report.
        m_requested = screen;
        m_reported = screen;
    } else {
        SetBounds(screen);
    }
    gtk_window_maximize(Window());
}

void CGtkNativeWindow::Restore(const RECT& screen)
{
    m_iconified = false;
    m_maximized = false;
    gtk_window_deiconify(Window());
    gtk_window_unmaximize(Window());
    // Comes last, so that the given rectangle is the final request and not the place a window
    // manager saved before maximising.
    SetBounds(screen);
}

void CGtkNativeWindow::SetBounds(const RECT& screen)
{
    if (m_hinted) {
        // The user's sizing limits must not bend the program's own placement.
        gtk_window_set_geometry_hints(Window(), nullptr, nullptr, GdkWindowHints(0));
        m_hinted = false;
    }
    // The caller already knows this rectangle, so it counts as reported: ReportGeometry stays
    // silent when the window lands there and speaks only when it lands elsewhere.
    m_reported = screen;
    PlaceAt(screen);
}

// Sends a placement and starts the wait for its outcome. An empty rectangle still asks for 1 by 1,
// as GTK takes no size of 0.
void CGtkNativeWindow::PlaceAt(const RECT& screen)
{
    m_requested = screen;
    m_inFlight = true;
    gtk_window_move(Window(), screen.left, screen.top);
    gtk_window_resize(Window(), std::max<LONG>(1, screen.Width()), std::max<LONG>(1, screen.Height()));
    // Each placement starts the wait again. With a second one 200 ms after the first, OnSettle
    // runs 500 ms after the second, and reports that still belong to the first are not taken for
    // the user's doing.
    if (m_settleSource) g_source_remove(m_settleSource);
    m_settleSource = g_timeout_add(kSettleMs, OnSettle, this);
}

void CGtkNativeWindow::SetLayered(bool layered)
{
    if (layered == m_layered) return;
    m_layered = layered;
    if (!gtk_widget_get_realized(m_window)) {
        ApplyVisual();
        return;
    }
    // The visual is fixed once the window exists on the server: make it again.
    bool visible = gtk_widget_get_visible(m_window);
    // Hidden through GTK directly and not through Hide, so m_visible keeps its value and the
    // tooltip is left alone.
    if (visible) gtk_widget_hide(m_window);
    gtk_widget_unrealize(m_window);
    ApplyVisual();
    // The new server window knows nothing of the old one's place, so the position is given again
    // before it is shown.
    gtk_window_move(Window(), m_requested.left, m_requested.top);
    // The need for a cut depends on m_layered: a window that is no longer layered loses its shape
    // here.
    UpdateShape();
    if (visible) gtk_widget_show(m_window);
}

// Copies the caller's pixels, which may be freed afterwards. The bytes go over unchanged, so they
// must already be in cairo's ARGB32 layout with premultiplied colour. A picture of the same size
// reuses the surface.
void CGtkNativeWindow::PresentPixels(const PixelView& pixels)
{
    int w = std::max(0, pixels.width), h = std::max(0, pixels.height);
    // A surface the caller lent is never written to.
    if (!m_surface || m_surfaceLent || cairo_image_surface_get_width(m_surface) != w ||
        cairo_image_surface_get_height(m_surface) != h) {
        if (m_surface) cairo_surface_destroy(m_surface);
        m_surfaceLent = false;
        m_surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, w), std::max(1, h));
    }
    // Cairo requires a flush before its pixels are touched directly, and the mark_dirty below once
    // they have been.
    cairo_surface_flush(m_surface);
    unsigned char* dst = cairo_image_surface_get_data(m_surface);
    int dstStride = cairo_image_surface_get_stride(m_surface);
    // Rows are copied one by one because the two strides may differ. A picture 100 wide needs 400
    // bytes a row; with a smaller stride nothing is copied, as reading would run past the row.
    if (dst && pixels.data && pixels.stride >= w * 4)
        for (int y = 0; y < h; ++y)
            std::memcpy(dst + std::size_t(y) * std::size_t(dstStride),
                        pixels.data + std::size_t(y) * std::size_t(pixels.stride), std::size_t(w) * 4);
    cairo_surface_mark_dirty(m_surface);
    UpdateShape();
    gtk_widget_queue_draw(m_window);
}

// A surface with a device scale (a picture composed at device pixels) is
// shown as it is: its scale makes it cover the client area, not GTK's.
void CGtkNativeWindow::PresentSurface(cairo_surface_t* surface)
{
    cairo_surface_flush(surface);
    // The new surface is referenced before the old one is let go. When the same surface is
    // presented again, the one reference already held is enough.
    if (surface != m_surface) {
        cairo_surface_reference(surface);
        if (m_surface) cairo_surface_destroy(m_surface);
        m_surface = surface;
    }
    // Makes the next PresentPixels create a surface of its own instead of writing into the
    // caller's.
    m_surfaceLent = true;
    UpdateShape();
    gtk_widget_queue_draw(m_window);
}

// The area is in window units, not device pixels. A partial update only makes sense when the
// window already shows this very surface; otherwise the rest would be out of date, so the whole
// picture is presented.
void CGtkNativeWindow::PresentSurfaceArea(cairo_surface_t* surface, const RECT& area)
{
    if (surface != m_surface || !m_surfaceLent) {
        PresentSurface(surface);
        return;
    }
    cairo_surface_flush(surface);
    UpdateShape(&area);
    // Only the area is drawn again; the window keeps the rest of what it shows.
    if (!area.IsEmpty()) gtk_widget_queue_draw_area(m_window, area.left, area.top, area.Width(), area.Height());
}

void CGtkNativeWindow::ForgetPicture()
{
    if (!m_surface) return;
    // Gives up this window's reference only: a lent surface lives on while its owner holds one.
    // Until the next present OnDraw paints the plain background, or clear when layered.
    cairo_surface_destroy(m_surface);
    m_surface = nullptr;
    m_surfaceLent = false;
    // A hidden window's pictures are whole windows' worth of pixels: what the
    // caller frees with this one goes back to the system once this turn of
    // the loop is over, instead of staying in the heap.
    g_idle_add_full(
        G_PRIORITY_LOW, [](gpointer) -> gboolean {
            malloc_trim(0);
            return G_SOURCE_REMOVE;
        },
        nullptr, nullptr);
}

// Without a changed area the whole picture is scanned. With one, only its rows are, provided
// m_shapeRuns still describes the rest, which m_shaped tells.
void CGtkNativeWindow::UpdateShape(const RECT* changed)
{
    // With a compositor the desktop blends the picture's alpha; without one
    // the clear pixels would show black, so the window is cut to the art.
    bool cut = m_layered && m_surface && !gdk_screen_is_composited(gtk_widget_get_screen(m_window));
    if (!cut) {
        if (m_shaped) {
            // A null region gives the window back its full rectangle. The runs are cleared with
            // it, so a later cut starts from a full scan.
            gtk_widget_shape_combine_region(m_window, nullptr);
            gtk_widget_input_shape_combine_region(m_window, nullptr);
            m_shaped = false;
            m_shapeRuns.clear();
        }
        return;
    }
    // A picture composed at device pixels (scale 2) is cut in the window's
    // units: a unit is in the shape when any of its device pixels is.
    double scaleX = 1, scaleY = 1;
    cairo_surface_get_device_scale(m_surface, &scaleX, &scaleY);
    const int sx = std::max(1, int(scaleX)), sy = std::max(1, int(scaleY));
    const unsigned char* data = cairo_image_surface_get_data(m_surface);
    const int width = cairo_image_surface_get_width(m_surface), height = cairo_image_surface_get_height(m_surface);
    const int stride = cairo_image_surface_get_stride(m_surface);
    // One pass over the alpha (over the changed rows alone when the rest is
    // known); the server's shape changes only when the outline did (a hover
    // or a text does not move it).
    if (changed && m_shaped) {
        // The rows are scaled to device pixels: at scale 2, window rows 10 to 20 are picture rows
        // 20 to 40. A false result means that the outline stayed as it was, and the server is not
        // asked for anything.
        if (!orv::UpdateOpaqueRuns(m_shapeRuns, data, width, height, stride, int(changed->top) * sy,
                                   int(changed->bottom) * sy))
            return;
    } else {
        std::vector<RECT> runs = orv::OpaqueRuns(data, width, height, stride);
        if (m_shaped && runs == m_shapeRuns) return;
        m_shapeRuns = std::move(runs);
    }
    std::vector<cairo_rectangle_int_t> rects;
    rects.reserve(m_shapeRuns.size());
    for (const RECT& r : m_shapeRuns) {
        // Left and top round down, right and bottom round up. At scale 2 a run from pixel 3 to 7
        // becomes units 1 to 4, a width of 3, which covers both half-filled units at its ends.
        const int left = r.left / sx, top = r.top / sy;
        const int right = (r.right + sx - 1) / sx, bottom = (r.bottom + sy - 1) / sy;
        rects.push_back({left, top, right - left, bottom - top});
    }
    cairo_region_t* region = cairo_region_create_rectangles(rects.data(), int(rects.size()));
    gtk_widget_shape_combine_region(m_window, region);
    // The same region for input lets clicks on the parts cut away go to whatever lies below.
    gtk_widget_input_shape_combine_region(m_window, region);
    cairo_region_destroy(region);
    m_shaped = true;
}

void CGtkNativeWindow::OnCompositedChanged(GdkScreen*, gpointer self)
{
    auto* w = static_cast<CGtkNativeWindow*>(self);
    // A compositor has started or stopped: the first removes the cut, the second needs one made
    // from the full picture.
    w->UpdateShape();
    gtk_widget_queue_draw(w->m_window);
}

void CGtkNativeWindow::SetBackground(COLORREF colour)
{
    m_background = {GetRValue(colour) / 255.0, GetGValue(colour) / 255.0, GetBValue(colour) / 255.0, 1};
    gtk_widget_queue_draw(m_window);
}

gboolean CGtkNativeWindow::OnDraw(GtkWidget* widget, cairo_t* cr, gpointer self)
{
    auto* w = static_cast<CGtkNativeWindow*>(self);
    // GTK clips to what was invalidated: a present of an area draws only it.
    cairo_save(cr);
    // The clip set here must not outlast our own painting: GTK hands the same cairo context to the
    // native children after this handler, and it would cut them away. Hence the save above and a
    // restore on both ways out.
    if (!ClipOutNativeChildren(w->m_fixed, cr)) {
        cairo_restore(cr);
        return FALSE;
    }
    // Replaces pixels instead of blending over them, so that clear parts of a layered picture
    // really become clear.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    if (w->m_surface) {
        // Nothing is below the picture: each pixel is written once.
        double scaleX = 1, scaleY = 1;
        cairo_surface_get_device_scale(w->m_surface, &scaleX, &scaleY);
        // The size in window units: a picture 1600 pixels wide at scale 2 covers 800, and a window
        // 900 wide leaves a strip of 100 to fill below.
        const double pictureW = cairo_image_surface_get_width(w->m_surface) / std::max(1.0, scaleX);
        const double pictureH = cairo_image_surface_get_height(w->m_surface) / std::max(1.0, scaleY);
        cairo_set_source_surface(cr, w->m_surface, 0, 0);
        cairo_rectangle(cr, 0, 0, pictureW, pictureH);
        cairo_fill(cr);
        // Where the last picture does not reach (the window just grew), the
        // background until the next paint, not black; clear when layered.
        const double widgetW = gtk_widget_get_allocated_width(widget), widgetH = gtk_widget_get_allocated_height(widget);
        if (widgetW > pictureW || widgetH > pictureH) {
            if (w->m_layered) cairo_set_source_rgba(cr, 0, 0, 0, 0);
            else gdk_cairo_set_source_rgba(cr, &w->m_background);
            // With the even-odd rule the picture's rectangle, lying inside the outer one, is
            // counted twice and left out, so only the strip around it is filled. The larger of
            // both sizes keeps the outer rectangle around the picture even when the window grew in
            // one direction and shrank in the other.
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            cairo_rectangle(cr, 0, 0, std::max(widgetW, pictureW), std::max(widgetH, pictureH));
            cairo_rectangle(cr, 0, 0, pictureW, pictureH);
            cairo_fill(cr);
        }
    } else {
        if (w->m_layered) cairo_set_source_rgba(cr, 0, 0, 0, 0);
        else gdk_cairo_set_source_rgba(cr, &w->m_background);
        cairo_paint(cr);
    }
    cairo_restore(cr);
    return FALSE;  // native children draw over it
}

// Limits what the user can size the window to. A maximum below the minimum is raised to it: 300
// and 200 give 300 for both. The limits hold until SetBounds, or a Maximize left to the desktop,
// takes them off, and must be set again after that.
void CGtkNativeWindow::SetGeometryHints(const GeometryHints& hints)
{
    GdkGeometry geometry{};
    geometry.min_width = std::max<LONG>(1, hints.minTrack.cx);
    geometry.min_height = std::max<LONG>(1, hints.minTrack.cy);
    geometry.max_width = std::max<LONG>(geometry.min_width, hints.maxTrack.cx);
    geometry.max_height = std::max<LONG>(geometry.min_height, hints.maxTrack.cy);
    m_hints = {{geometry.min_width, geometry.min_height}, {geometry.max_width, geometry.max_height}};
    gtk_window_set_geometry_hints(Window(), nullptr, &geometry, GdkWindowHints(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
    m_hinted = true;
}

void CGtkNativeWindow::SetCursor(CursorShape shape)
{
    m_cursor = shape;
    ApplyCursor();
}

void CGtkNativeWindow::ApplyCursor()
{
    GdkWindow* gdkWindow = gtk_widget_get_window(m_window);
    // Before the window is realized there is nothing to set the cursor on; m_cursor keeps the
    // shape and OnRealize applies it, also after SetLayered has made the window anew.
    if (!gdkWindow) return;
    GdkCursor* cursor = gdk_cursor_new_from_name(gtk_widget_get_display(m_window), CursorName(m_cursor));
    gdk_window_set_cursor(gdkWindow, cursor);
    if (cursor) g_object_unref(cursor);
}

void CGtkNativeWindow::OnRealize(GtkWidget*, gpointer self) { static_cast<CGtkNativeWindow*>(self)->ApplyCursor(); }

// Unrealised, GTK answers with the screen's first monitor's factor.
int CGtkNativeWindow::GetScaleFactor() { return std::max(1, gtk_widget_get_scale_factor(m_window)); }

void CGtkNativeWindow::OnScaleFactor(GObject*, GParamSpec*, gpointer self)
{
    static_cast<CGtkNativeWindow*>(self)->m_delegate->OnNativeScaleChanged();
}

void CGtkNativeWindow::SetTitle(const std::wstring& title) { gtk_window_set_title(Window(), Utf8(title).c_str()); }

// An image that does not decode is left out. GTK takes its own references to the pictures, so the
// list is freed here together with ours.
void CGtkNativeWindow::SetIcon(const std::vector<IconImage>& images)
{
    GList* list = nullptr;
    for (const auto& image : images)
        if (GdkPixbuf* pixbuf = DecodePng(image.png)) list = g_list_append(list, pixbuf);
    gtk_window_set_icon_list(Window(), list);
    g_list_free_full(list, g_object_unref);
}

void CGtkNativeWindow::ShowTooltip(const std::wstring& text, POINT screen)
{
    if (text.empty()) {
        if (m_tip) gtk_widget_hide(m_tip);
        return;
    }
    // Built at the first text and then reused; an empty text only hides it.
    if (!m_tip) {
        m_tip = gtk_window_new(GTK_WINDOW_POPUP);
        gtk_window_set_type_hint(GTK_WINDOW(m_tip), GDK_WINDOW_TYPE_HINT_TOOLTIP);
        gtk_window_set_transient_for(GTK_WINDOW(m_tip), Window());
        gtk_style_context_add_class(gtk_widget_get_style_context(m_tip), GTK_STYLE_CLASS_TOOLTIP);
        m_tipLabel = gtk_label_new("");
        gtk_widget_set_margin_start(m_tipLabel, 6);
        gtk_widget_set_margin_end(m_tipLabel, 6);
        gtk_widget_set_margin_top(m_tipLabel, 4);
        gtk_widget_set_margin_bottom(m_tipLabel, 4);
        gtk_container_add(GTK_CONTAINER(m_tip), m_tipLabel);
        gtk_widget_show(m_tipLabel);
    }
    gtk_label_set_text(GTK_LABEL(m_tipLabel), Utf8(text).c_str());
    // GTK raises 1 by 1 to what the label needs. Without this the popup would keep the size of an
    // earlier, longer text.
    gtk_window_resize(GTK_WINDOW(m_tip), 1, 1);
    gtk_window_move(GTK_WINDOW(m_tip), screen.x, screen.y);
    gtk_widget_show(m_tip);
}

void CGtkNativeWindow::Raise()
{
    if (GdkWindow* gdkWindow = gtk_widget_get_window(m_window)) gdk_window_raise(gdkWindow);
}

void CGtkNativeWindow::Focus()
{
    if (!m_visible) return;
    if (WindowManaged()) {
        gtk_window_present_with_time(Window(), FocusTime());
        return;
    }
    gtk_window_present(Window());
    m_focusOnMap = true;
    TakeFocusUnmanaged();
}

guint32 CGtkNativeWindow::FocusTime() const
{
    // Handed on from another window of ours that has the focus (the login
    // art to its page), the request carries the time of now. The player's
    // last event can be older than the window manager's own change of the
    // focus a moment ago (when a box closes it focuses the art, and the
    // release of the key that closed it lands there), and the X server
    // ignores a focus set before its last change. Else the player's last
    // event, so that the client never takes the focus from another program.
    GdkWindow* own = gtk_widget_get_window(m_window);
    if (!own || !GDK_IS_X11_WINDOW(own) || !s_focused || s_focused == this) return GDK_CURRENT_TIME;
    // The server's time comes back as a property change of this window.
    gdk_window_set_events(own, GdkEventMask(gdk_window_get_events(own) | GDK_PROPERTY_CHANGE_MASK));
    return gdk_x11_get_server_time(own);
}

void CGtkNativeWindow::SetKeepAbove(bool above) { gtk_window_set_keep_above(Window(), above); }

RECT CGtkNativeWindow::GetWorkArea()
{
    GdkDisplay* display = gtk_widget_get_display(m_window);
    GdkWindow* gdkWindow = gtk_widget_get_window(m_window);
    GdkMonitor* monitor = nullptr;
    if (gdkWindow) monitor = gdk_display_get_monitor_at_window(display, gdkWindow);
    // A window without a place on the server yet is judged by the middle of its requested
    // rectangle: 100 to 500 asks for the monitor at 300. The result is empty when no monitor is
    // found.
    if (!monitor)
        monitor = gdk_display_get_monitor_at_point(display, (m_requested.left + m_requested.right) / 2,
                                                   (m_requested.top + m_requested.bottom) / 2);
    if (!monitor) return {};
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    return {area.x, area.y, area.x + area.width, area.y + area.height};
}

RECT CGtkNativeWindow::CurrentGeometry() const
{
    GdkWindow* gdkWindow = gtk_widget_get_window(m_window);
    if (!gdkWindow) return m_reported;
    int x = 0, y = 0;
    gdk_window_get_origin(gdkWindow, &x, &y);
    return {x, y, x + gdk_window_get_width(gdkWindow), y + gdk_window_get_height(gdkWindow)};
}

void CGtkNativeWindow::ReportGeometry(const RECT& actual)
{
    if (actual == m_reported) return;
    // Stored before the call, so that a SetBounds the delegate makes in answer is not overwritten
    // afterwards.
    m_reported = actual;
    m_delegate->OnNativeBoundsChanged(actual);
}

gboolean CGtkNativeWindow::OnConfigure(GtkWidget*, GdkEventConfigure* event, gpointer self)
{
    auto* w = static_cast<CGtkNativeWindow*>(self);
    // What is reported while the window is minimised is not a place the framework should remember.
    if (!w->OwnEvent(event->window) || w->m_iconified) return FALSE;
    RECT actual = w->CurrentGeometry();
    actual.right = actual.left + event->width;
    actual.bottom = actual.top + event->height;
    if (w->m_inFlight) {
        // The request has arrived, and later differences are real ones. Say 640 by 480 was asked
        // for, then 800 by 600: a late report of the first is dropped, the second clears the flag,
        // and a resize by the user after that reaches the delegate.
        if (actual == w->m_requested) {
            w->m_inFlight = false;
            return FALSE;
        }
        return FALSE;  // an earlier request being carried out; OnSettle catches up
    }
    w->ReportGeometry(actual);
    return FALSE;
}

gboolean CGtkNativeWindow::OnSettle(gpointer self)
{
    auto* w = static_cast<CGtkNativeWindow*>(self);
    // Cleared first: this source ends on return, and the delegate may call SetBounds from within
    // the report, which would otherwise remove a source that is just ending or have its new id
    // wiped.
    w->m_settleSource = 0;
    if (w->m_inFlight) {
        w->m_inFlight = false;
        // The desktop placed the window otherwise than asked: that is where it is.
        if (gtk_widget_get_mapped(w->m_window) && !w->m_iconified) w->ReportGeometry(w->CurrentGeometry());
    }
    return G_SOURCE_REMOVE;
}

gboolean CGtkNativeWindow::OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self)
{
    auto* w = static_cast<CGtkNativeWindow*>(self);
    if (!(event->changed_mask & (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_MAXIMIZED))) return FALSE;
    bool iconified = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    bool maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    // Equal flags mean that the desktop confirms what Minimize, Maximize or Restore asked for.
    if (iconified == w->m_iconified && maximized == w->m_maximized) return FALSE;
    w->m_iconified = iconified;
    w->m_maximized = maximized;
    w->m_delegate->OnNativeStateChanged(iconified, maximized);
    return FALSE;
}

gboolean CGtkNativeWindow::OnDelete(GtkWidget*, GdkEvent*, gpointer self)
{
    // The program decides what closing means; the window stays.
    static_cast<CGtkNativeWindow*>(self)->m_delegate->OnNativeCloseRequest();
    // TRUE stops GTK's default answer, which would destroy the window.
    return TRUE;
}

} // namespace orv::gtk
